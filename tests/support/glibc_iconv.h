// Conversions through glibc's iconv(3), as a program does them: a
// descriptor closed at the end, the whole input in one call or handed over
// in pieces with little output room, and the end-of-input call after it.
// Bytes go in and come out as std::string, so that tests of any byte type
// can use it.
#ifndef ICV_TESTS_SUPPORT_GLIBC_ICONV_H
#define ICV_TESTS_SUPPORT_GLIBC_ICONV_H

#include <errno.h>
#include <iconv.h>
#include <stddef.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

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
    std::string out;
    int err = 0;         // errno of the call that stopped the conversion, else 0
    size_t consumed = 0; // input bytes converted
};

// Converts `in`, handing over at most `chunk` more input bytes (0: all) and
// `room` bytes of output space (0: ample; else at least what one character
// gives) per call, then ends the input. A character cut by the end of a
// chunk (EINVAL) waits for the next chunk; E2BIG without progress stops the
// conversion. The descriptor is back in its initial state afterwards.
inline iconv_outcome iconv_pieces(iconv_t cd, std::string_view in, size_t chunk = 0,
                                  size_t room = 0)
{
    iconv_outcome o;
    std::string copy(in);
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

// What glibc's own converters make of the whole of `in` (std::string or a
// vector of bytes); fails the test when it does not convert all of it.
template <typename Bytes> Bytes glibc_converted(const Bytes &in, const char *to, const char *from)
{
    glibc_descriptor g(to, from);
    EXPECT_TRUE(g.ok()) << from << " -> " << to;
    if (!g.ok())
        return {};
    const iconv_outcome o =
        iconv_pieces(g.get(), std::string_view((const char *)in.data(), in.size()));
    EXPECT_EQ(o.err, 0) << from << " -> " << to;
    EXPECT_EQ(o.consumed, in.size()) << from << " -> " << to;
    return Bytes(o.out.begin(), o.out.end());
}

#endif
