// Helpers shared by the codec tests: the death-test pattern of a failed
// invariant, a sentinel value and a table of read_char cases.
#ifndef ICV_TESTS_CODEC_TEST_SUPPORT_H
#define ICV_TESTS_CODEC_TEST_SUPPORT_H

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

// One read_char call on `in` and what it gives.
struct read_case {
    std::vector<unsigned char> in;
    int consumed;
    int err;
    uint32_t inc; // UNTOUCHED: not written
};

// Runs each case on a copy of `st` with no error set, reading from a buffer
// that ends at an unreadable page.
inline void expect_reads(const encoding_desc &desc, const generic_iconv_state &st,
                         std::initializer_list<read_case> cases)
{
    for (const read_case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.in));
        guarded_buffer in(c.in.data(), c.in.size());
        generic_iconv_state s = st;
        s._errno = 0;
        uint32_t inc = UNTOUCHED;
        EXPECT_EQ(desc.read_char(&s, in.data(), c.in.size(), &inc), c.consumed);
        EXPECT_EQ(s._errno, c.err);
        EXPECT_EQ(inc, c.inc);
    }
}

#endif
