// Inputs and helpers shared by the tests of the gconv module.
#ifndef ICV_TESTS_GCONV_TEST_SUPPORT_H
#define ICV_TESTS_GCONV_TEST_SUPPORT_H

#include <stdint.h>
#include <stdio.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace gconv_test
{

// Code points that have no UCS-2 form: the module reports EILSEQ for them.
inline bool is_illegal_unit(uint32_t u)
{
    return (u >= 0xD800 && u <= 0xDFFF) || u == 0xFFFE || u == 0xFFFF;
}

inline std::string ucs2be(const std::vector<uint16_t> &units)
{
    std::string s;
    for (uint16_t u : units) {
        s.push_back(static_cast<char>(u >> 8));
        s.push_back(static_cast<char>(u & 0xFF));
    }
    return s;
}

inline std::string ucs2be(std::initializer_list<uint16_t> units)
{
    return ucs2be(std::vector<uint16_t>(units));
}

inline std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s.push_back(static_cast<char>(b));
    return s;
}

// Every BMP code point with a UCS-2 form, in order.
inline std::string every_bmp_char()
{
    std::vector<uint16_t> units;
    for (uint32_t u = 0; u <= 0xFFFF; u++)
        if (!is_illegal_unit(u))
            units.push_back(static_cast<uint16_t>(u));
    return ucs2be(units);
}

// Letters that wait for a mark, composed pairs and broken pairs, repeated:
// the pairs land on every position relative to the converters' buffers.
inline std::string composition_stream(size_t repeats)
{
    const std::vector<uint16_t> pattern = {0x00EA, 0x0304, 0x00CA, 0x030C, 0x00EA, 0x0041,
                                           0x00CA, 0x0304, 0x4E00, 0x00EA, 0x030C, 0x00CA,
                                           0x00CA, 0x0304, 0x0304, 0x00EA, 0x00EA, 0x030C};
    std::vector<uint16_t> units = {0x0041}; // shifts every pair off an even boundary
    for (size_t i = 0; i < repeats; i++)
        units.insert(units.end(), pattern.begin(), pattern.end());
    return ucs2be(units);
}

inline std::string hex(const std::string &s)
{
    std::string out;
    char buf[4];
    for (unsigned char c : s) {
        snprintf(buf, sizeof buf, "%02X ", c);
        out += buf;
    }
    if (!out.empty())
        out.pop_back();
    return out;
}

} // namespace gconv_test

#endif
