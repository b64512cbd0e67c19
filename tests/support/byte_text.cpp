/*
 * Converts between hex text and raw bytes, strictly when reading, since a bad digit or an unpaired
 * one aborts the test program.
 */
#include "byte_text.h"

#include <cstdio>
#include <cstdlib>

namespace
{

const char DIGITS[] = "0123456789ABCDEF";

int digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

[[noreturn]] void bad_text(std::string_view text)
{
    std::fprintf(stderr, "bad hex text in a test: \"%.*s\"\n", (int)text.size(), text.data());
    std::abort();
}

} // namespace

bytes hex(std::string_view text)
{
    bytes b;
    // The first digit of a pair while it waits for the second, or -1 between pairs. Separators
    // leave it alone, so "4 1" reads as the single byte 0x41.
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == '|')
            continue;
        const int d = digit_value(c);
        if (d < 0)
            bad_text(text);
        if (high < 0) {
            high = d;
        } else {
            b.push_back((char)(high * 16 + d));
            high = -1;
        }
    }
    // An odd number of digits leaves one waiting, as in "41 8".
    if (high >= 0)
        bad_text(text);
    return b;
}

std::string hex_of(std::string_view b)
{
    std::string s;
    // Unsigned, so that bytes from 0x80 up do not become negative indexes into DIGITS.
    for (unsigned char c : b) {
        if (!s.empty())
            s += ' ';
        s += DIGITS[c >> 4];
        s += DIGITS[c & 15];
    }
    return s.empty() ? "(none)" : s;
}

std::string hex_replacement(std::string_view prefix, std::string_view b)
{
    std::string s;
    for (unsigned char c : b) {
        s += prefix;
        s += DIGITS[c >> 4];
        s += DIGITS[c & 15];
    }
    return s;
}
