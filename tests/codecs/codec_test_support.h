// Helpers shared by the codec tests: the death-test pattern of a failed
// invariant and a sentinel value.
#ifndef ICV_TESTS_CODEC_TEST_SUPPORT_H
#define ICV_TESTS_CODEC_TEST_SUPPORT_H

#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "guarded_buffer.h"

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

#endif
