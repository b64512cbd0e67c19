// Driving a conversion through iconv(3), or through a module alone, call by
// call, as the gconv tests compare them. glibc_converted() (glibc_iconv.h)
// gives what glibc's own converters make of a text.
#ifndef ICV_TESTS_GCONV_ICONV_CALLS_H
#define ICV_TESTS_GCONV_ICONV_CALLS_H

#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gconv_test_support.h"
#include "glibc_iconv.h"
#include "icv/host.h"

namespace gconv_test
{

// The modules that glibc's internal form, UCS-4 in the host's byte order, goes
// through, and that form's name among glibc's charsets.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define ICV_TEST_UCS4 "UTF-32LE"
#else
#define ICV_TEST_UCS4 "UTF-32BE"
#endif
inline constexpr const char *ucs4_encoding_module =
    ICV_TEST_MODULE_DIR "/" ICV_TEST_UCS4 "%BIG5-HKSCS2008.so";
inline constexpr const char *ucs4_decoding_module =
    ICV_TEST_MODULE_DIR "/BIG5-HKSCS2008%" ICV_TEST_UCS4 ".so";
inline constexpr const char *ucs4_name = ICV_TEST_UCS4;

using conv_fn = std::function<size_t(char **, size_t *, char **, size_t *)>;

// A descriptor of glibc's iconv, by default from UCS-2BE to BIG5-HKSCS2008
// (through the adapter), driven call by call.
struct glibc_cd : glibc_descriptor {
    explicit glibc_cd(const char *tocode = "BIG5-HKSCS2008", const char *fromcode = "UCS-2BE")
        : glibc_descriptor(tocode, fromcode), cd(get())
    {
    }
    const iconv_t cd;
    conv_fn fn() const
    {
        iconv_t c = cd;
        return [c](char **in, size_t *il, char **out, size_t *ol) {
            return iconv(c, in, il, out, ol);
        };
    }
};

// A module driven alone, by default the UCS-2BE one with glibc's convention.
struct module_cd {
    icvh_t cd;
    explicit module_cd(const char *path = ICV_TEST_MODULE_PATH, int flags = CVB_NONID_STOP)
        : cd(icvh_open_module(icvh_module_load(path), flags))
    {
    }
    ~module_cd() { icvh_close(cd); }
    module_cd(const module_cd &) = delete;
    module_cd &operator=(const module_cd &) = delete;
    conv_fn fn() const
    {
        icvh_t c = cd;
        return [c](char **in, size_t *il, char **out, size_t *ol) {
            return icvh_iconv(c, in, il, out, ol);
        };
    }
};

struct call_record {
    size_t result;
    int err;
    size_t consumed;
    std::string written;
    bool operator==(const call_record &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const call_record &r)
{
    return os << "{result " << static_cast<long long>(r.result) << ", errno " << r.err
              << ", consumed " << r.consumed << ", written [" << hex(r.written) << "]}";
}

// One call with the `in_len` bytes at `in`, or the end-of-input call when `in` is null.
inline call_record call(const conv_fn &conv, const char *in, size_t in_len, size_t room)
{
    std::string out(room, '\0');
    char *o = out.data();
    size_t ol = room;
    char *i = const_cast<char *>(in);
    size_t il = in_len;
    errno = 0;
    const size_t r = in ? conv(&i, &il, &o, &ol) : conv(nullptr, nullptr, &o, &ol);
    return {r, r == static_cast<size_t>(-1) ? errno : 0, in ? static_cast<size_t>(i - in) : 0,
            out.substr(0, room - ol)};
}

inline call_record convert(const conv_fn &conv, const std::string &in, size_t room = 256)
{
    return call(conv, in.data(), in.size(), room);
}

inline call_record flush(const conv_fn &conv, size_t room = 256)
{
    return call(conv, nullptr, 0, room);
}

/*
 * Converts `input` as an iconv(3) caller does: it hands over `in_piece` more
 * bytes after each call that used what it had (or stopped at a cut-off
 * unit), repeats after E2BIG (with twice the room when nothing fitted), steps
 * over the `unit` bytes an EILSEQ stopped at, and ends the input with the end-of-input
 * call. Every call is recorded.
 */
inline std::vector<call_record> drive(const conv_fn &conv, const std::string &input,
                                      size_t in_piece, size_t out_room, size_t unit = 2)
{
    std::vector<call_record> calls;
    size_t pos = 0;
    size_t avail = std::min(in_piece, input.size());
    size_t room = out_room;
    const size_t max_calls = 4 * input.size() + 64;
    for (;;) {
        if (calls.size() > max_calls) {
            ADD_FAILURE() << "no progress at input byte " << pos;
            return calls;
        }
        const call_record r = call(conv, input.data() + pos, avail - pos, room);
        calls.push_back(r);
        pos += r.consumed;
        if (r.err == EILSEQ) {
            if (avail - pos < unit)
                return calls;
            pos += unit;
            continue;
        }
        if (r.err == E2BIG) {
            room = r.consumed == 0 && r.written.empty() ? 2 * room : out_room;
            continue;
        }
        room = out_room;
        if (avail == input.size()) {
            if (r.err == EINVAL)
                return calls; // the input ends inside a unit
            break;
        }
        avail = std::min(avail + in_piece, input.size());
    }
    for (;;) {
        const call_record r = flush(conv, room);
        calls.push_back(r);
        if (r.err != E2BIG || calls.size() > max_calls)
            return calls;
        room *= 2;
    }
}

// UCS-4 in the host's byte order.
inline std::string ucs4(const std::vector<uint32_t> &code_points)
{
    return std::string(reinterpret_cast<const char *>(code_points.data()),
                       code_points.size() * sizeof(uint32_t));
}

inline std::string output_of(const std::vector<call_record> &calls)
{
    std::string out;
    for (const call_record &r : calls)
        out += r.written;
    return out;
}

} // namespace gconv_test

#endif
