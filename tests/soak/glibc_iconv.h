// Conversions through glibc's iconv(3), as a program does them: a
// descriptor closed at the end, the whole input in one call or handed over
// in pieces with little output room, and the end-of-input call after it.
#ifndef ICV_TESTS_SOAK_GLIBC_ICONV_H
#define ICV_TESTS_SOAK_GLIBC_ICONV_H

#include <errno.h>
#include <iconv.h>
#include <stddef.h>

#include <algorithm>
#include <vector>

#include "byte_text.h"

class glibc_descriptor
{
public:
    glibc_descriptor(const char *tocode, const char *fromcode) : cd_(iconv_open(tocode, fromcode))
    {
    }
    ~glibc_descriptor()
    {
        if (ok())
            iconv_close(cd_);
    }
    glibc_descriptor(const glibc_descriptor &) = delete;
    glibc_descriptor &operator=(const glibc_descriptor &) = delete;

    bool ok() const { return cd_ != (iconv_t)-1; }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

struct iconv_outcome {
    bytes out;
    int err = 0;         // errno of the call that stopped the conversion, else 0
    size_t consumed = 0; // input bytes converted
};

// Converts `in`, handing over at most `chunk` more input bytes (0: all) and
// `room` bytes of output space (0: ample; else at least what one character
// gives) per call, then ends the input. A character cut by the end of a
// chunk (EINVAL) waits for the next chunk; E2BIG without progress stops the
// conversion. The descriptor is back in its initial state afterwards.
inline iconv_outcome iconv_pieces(iconv_t cd, const bytes &in, size_t chunk = 0, size_t room = 0)
{
    iconv_outcome o;
    bytes copy = in;
    const size_t n = copy.size();
    const size_t space = room ? room : 8 * n + 64;
    std::vector<char> area(space);
    size_t pos = 0, given = chunk ? std::min(chunk, n) : n;
    for (;;) {
        char *ip = copy.data() + pos, *op = area.data();
        size_t il = given - pos, ol = space;
        const size_t r = iconv(cd, &ip, &il, &op, &ol);
        const int e = errno;
        const bool progress = op != area.data() || given - il != pos;
        o.out.append(area.data(), op);
        pos = given - il;
        if (r == (size_t)-1 && e == E2BIG && progress)
            continue;
        if (r == (size_t)-1 && !(e == EINVAL && given < n)) {
            o.err = e;
            break;
        }
        if (given == n)
            break;
        given = std::min(n, given + (chunk ? chunk : n));
    }
    o.consumed = pos;
    for (int tries = 0; o.err == 0 && tries < 64; tries++) {
        char *op = area.data();
        size_t ol = space;
        const size_t r = iconv(cd, nullptr, nullptr, &op, &ol);
        o.out.append(area.data(), op);
        if (r != (size_t)-1)
            break;
        if (errno != E2BIG || op == area.data())
            o.err = errno;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return o;
}

#endif
