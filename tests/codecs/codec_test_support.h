// Helpers shared by the codec tests: the death-test pattern of a failed
// invariant, a sentinel value, the bytes a codec writes for UCS-4 values,
// and the loops over tables of read and write cases.
#ifndef ICV_TESTS_CODEC_TEST_SUPPORT_H
#define ICV_TESTS_CODEC_TEST_SUPPORT_H

#include <errno.h>
#include <string.h>

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "guarded_buffer.h"
#include "icv/generic_iconv.h"

// The assertion report of `func` for the condition `text`, as a regex.
inline std::string assertion_pattern(const std::string &func, const std::string &text)
{
    std::string raw = func + ": Assertion `" + text + "' failed";
    std::string re;
    for (char c : raw) {
        if (strchr("\\^$.|?*+()[]{}", c))
            re += '\\';
        re += c;
    }
    return re;
}

// A sentinel that no codec operation stores, to tell "untouched" from "written".
inline constexpr uint32_t UNTOUCHED = 0x5A5A5A5Au;

// The bytes the codec writes for `len` bytes of UCS-4 values (a descriptor's
// replacement or hex prefix), each value through ucs4_to_inc and
// output_char as the engine writes them; fails the test when one is not
// written.
inline std::vector<unsigned char> written_ucs4(const encoding_desc &desc, generic_iconv_state &st,
                                               const uint32_t *ucs4, size_t len)
{
    std::vector<unsigned char> out;
    for (size_t i = 0; i < len / 4; i++) {
        uint32_t inc = UNTOUCHED;
        EXPECT_EQ(desc.ucs4_to_inc(&inc, ucs4 + i, 4), 4) << std::hex << ucs4[i];
        unsigned char b[8];
        const int n = desc.output_char(&st, inc, b, sizeof b);
        EXPECT_GT(n, 0) << std::hex << ucs4[i];
        if (n > 0)
            out.insert(out.end(), b, b + n);
    }
    return out;
}

// One call of a read slot (read_char, read_wchar) on `in` and what it gives.
struct read_case {
    std::vector<unsigned char> in;
    int consumed;
    int err;
    uint32_t inc; // UNTOUCHED: not written
};

// Runs each case on a copy of `st` with no error set, reading from a buffer
// that ends at an unreadable page.
inline void expect_reads(icv_read_fn read, const generic_iconv_state &st,
                         std::initializer_list<read_case> cases)
{
    for (const read_case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.in));
        guarded_buffer in(c.in.data(), c.in.size());
        generic_iconv_state s = st;
        s._errno = 0;
        uint32_t inc = UNTOUCHED;
        EXPECT_EQ(read(&s, in.data(), c.in.size(), &inc), c.consumed);
        EXPECT_EQ(s._errno, c.err);
        EXPECT_EQ(inc, c.inc);
    }
}

// One call of a write slot (output_char, output_wchar) with `room` bytes of
// output and what it gives.
struct write_case {
    uint32_t inc;
    size_t room;
    int written;
    int err;
    std::vector<unsigned char> out;
};

// Runs each case on a copy of `st` with no error set; the byte after the
// expected output and errno (a codec reports in the handle) must stay as
// they were.
inline void expect_writes(icv_write_fn write, const generic_iconv_state &st,
                          std::initializer_list<write_case> cases)
{
    for (const write_case &c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.inc << " room " << c.room);
        generic_iconv_state s = st;
        s._errno = 0;
        unsigned char out[8];
        memset(out, 0xAA, sizeof out);
        errno = EDOM;
        EXPECT_EQ(write(&s, c.inc, out, c.room), c.written);
        EXPECT_EQ(s._errno, c.err);
        EXPECT_EQ(errno, EDOM);
        EXPECT_EQ(std::vector<unsigned char>(out, out + c.out.size()), c.out);
        EXPECT_EQ(out[c.out.size()], 0xAA) << "wrote past its character";
    }
}

#endif
