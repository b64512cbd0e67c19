// Helpers shared by the tests of the Unicode codecs: the five descriptors with
// glibc's names for them, a whole input read unit by unit, and glibc's iconv
// as an independent encoder to compare with.
#ifndef ICV_TESTS_UNICODE_CODEC_TEST_SUPPORT_H
#define ICV_TESTS_UNICODE_CODEC_TEST_SUPPORT_H

#include <errno.h>

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec_test_support.h"
#include "glibc_iconv.h"
#include "icv/generic_iconv.h"

struct unicode_form {
    const char *name; // as glibc's iconv knows it
    const encoding_desc *desc;
    const char *reader; // the function an assertion failure names
};

inline const unicode_form UNICODE_FORMS[] = {
    {"UTF-8", &utf8_desc, "read_utf8_char"},        {"UTF-16BE", &utf16be_desc, "read_utf16_char"},
    {"UTF-16LE", &utf16le_desc, "read_utf16_char"}, {"UTF-32BE", &utf32be_desc, "read_utf32_char"},
    {"UTF-32LE", &utf32le_desc, "read_utf32_char"},
};

inline std::ostream &operator<<(std::ostream &os, const unicode_form &f)
{
    return os << f.name;
}

// "UTF16BE" for UTF-16BE: a test name of the form.
inline std::string unicode_form_test_name(const ::testing::TestParamInfo<unicode_form> &info)
{
    std::string name = info.param.name;
    name.erase(name.find('-'), 1);
    return name;
}

// What one read_char call gave: the consumed count, _errno, and the inc
// (UNTOUCHED when none was stored).
struct read_unit {
    int len;
    int err;
    uint32_t inc;
    bool operator==(const read_unit &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const read_unit &u)
{
    if (u.err == EILSEQ)
        return os << "illegal(" << u.len << ")";
    if (u.err == EINVAL)
        return os << "cut(" << u.len << ")";
    return os << "U+" << std::hex << std::uppercase << u.inc << std::dec << "(" << u.len << ")";
}

// A character of len bytes; the inc ICV_NO_CHAR for U+FEFF.
inline read_unit chr(uint32_t inc, int len)
{
    return {len, 0, inc};
}
// An illegal unit of len bytes.
inline read_unit illegal(int len)
{
    return {len, EILSEQ, UNTOUCHED};
}
// A well-formed prefix cut off by the end of the input.
inline const read_unit CUT = {0, EINVAL, UNTOUCHED};

// Reads the whole input from a buffer that ends at an unreadable page, one
// call per unit, moving past illegal units as the engine does when it drops
// them; a cut ends the reading.
inline std::vector<read_unit> read_units(const encoding_desc &desc,
                                         const std::vector<unsigned char> &bytes)
{
    guarded_buffer in(bytes.data(), bytes.size());
    generic_iconv_state st{};
    std::vector<read_unit> units;
    for (size_t pos = 0; pos < bytes.size();) {
        st._errno = 0;
        uint32_t inc = UNTOUCHED;
        int n = desc.read_char(&st, in.data() + pos, bytes.size() - pos, &inc);
        units.push_back({n, st._errno, inc});
        if (n <= 0)
            break;
        pos += (size_t)n;
    }
    return units;
}

// The codec's own bytes for the code points, one output_char call each;
// fails the test when one is not written.
inline std::vector<unsigned char> write_all(const encoding_desc &desc,
                                            const std::vector<uint32_t> &code_points)
{
    generic_iconv_state st{};
    std::vector<unsigned char> out(code_points.size() * 4);
    size_t pos = 0;
    for (uint32_t u : code_points) {
        int n = desc.output_char(&st, u, out.data() + pos, out.size() - pos);
        EXPECT_GT(n, 0) << std::hex << u;
        if (n <= 0)
            break;
        pos += (size_t)n;
    }
    EXPECT_EQ(st._errno, 0);
    out.resize(pos);
    return out;
}

// Code points as UTF-32BE bytes, the input glibc_converted is given.
inline std::vector<unsigned char> utf32be_bytes(const std::vector<uint32_t> &code_points)
{
    std::vector<unsigned char> bytes;
    for (uint32_t u : code_points)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back((unsigned char)(u >> shift));
    return bytes;
}

#endif
