// Byte strings of the tests: written as hex text, printed as hex text.
#ifndef ICV_TESTS_SUPPORT_BYTE_TEXT_H
#define ICV_TESTS_SUPPORT_BYTE_TEXT_H

#include <string>
#include <string_view>

// Any run of bytes: input, output, expectations.
using bytes = std::string;

// "00 41 D8 00" -> the four bytes; spaces and '|' are ignored. Aborts on
// text that is not hex, so a typo in a table cannot pass as an empty string.
bytes hex(std::string_view text);

// Bytes as "41 88 A3", "(none)" when empty, for failure messages.
std::string hex_of(std::string_view b);

// "IL--" or "NI--" and two upper-case hex digits for every byte of `b`, the
// text the hex replacement writes for a character of those bytes.
std::string hex_replacement(std::string_view prefix, std::string_view b);

#endif
