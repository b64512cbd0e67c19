// What decoding gives every Big5-HKSCS:2008 code, worked out here from the
// data file and the decoding rules, independently of the generated tables, so
// that the tests of the reverse table and of the decoding codec check those
// tables against it.
//
// The rules: a code decodes to the key of its row in the data file, except
// that the four composed codes decode to their two code points, and the seven
// codes keyed by U+FFFD to what plain Big5 gives them. Codes without a row
// decode to nothing.
#ifndef ICV_TESTS_SUPPORT_DECODING_REFERENCE_H
#define ICV_TESTS_SUPPORT_DECODING_REFERENCE_H

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// A code that stands for a letter with a combining mark, the pinc the codec
// carries it as, and the two code points it decodes to.
struct composed_code {
    uint32_t code, pinc, base, mark;
};

inline constexpr composed_code COMPOSED_CODES[] = {
    {0x8862, 0xFFFF0002, 0x00CA, 0x0304},
    {0x8864, 0xFFFF0003, 0x00CA, 0x030C},
    {0x88A3, 0xFFFF0000, 0x00EA, 0x0304},
    {0x88A5, 0xFFFF0001, 0x00EA, 0x030C},
};

struct code_and_char {
    uint32_t code, ucs4;
};

// The codes that the data file keys by U+FFFD, as plain Big5 decodes them.
inline constexpr code_and_char PLAIN_BIG5_CODES[] = {
    {0xA1C3, 0xFFE3}, {0xA1C5, 0x02CD}, {0xA1FE, 0xFF0F}, {0xA240, 0xFF3C},
    {0xA2CC, 0x5341}, {0xA2CE, 0x5345}, {0xA15A, 0x2574},
};

// Big5 code -> the code points it decodes to (two for a composed code).
using decoding_map = std::map<uint32_t, std::vector<uint32_t>>;

inline decoding_map read_decoding_reference(const std::string &data_file)
{
    std::ifstream in(data_file);
    if (!in)
        throw std::runtime_error("cannot open " + data_file);
    decoding_map decoded;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        unsigned key, code;
        if (std::sscanf(line.c_str(), "U+%X 0x%X", &key, &code) != 2)
            throw std::runtime_error(data_file + ": no row: " + line);
        if (!decoded.emplace(code, std::vector<uint32_t>{key}).second)
            throw std::runtime_error(data_file + ": a second row for " + line);
    }
    for (const composed_code &c : COMPOSED_CODES)
        decoded.at(c.code) = {c.base, c.mark};
    for (const code_and_char &c : PLAIN_BIG5_CODES) {
        if (decoded.at(c.code) != std::vector<uint32_t>{0xFFFD})
            throw std::runtime_error(data_file + ": a plain Big5 code not keyed by U+FFFD");
        decoded.at(c.code) = {c.ucs4};
    }
    return decoded;
}

inline const decoding_map &decoding_reference()
{
    static const decoding_map reference = read_decoding_reference(ICV_BIG5HK_DATA_FILE);
    return reference;
}

// What the codec gives for a code: its one code point, or the pinc of a
// composed code, whose expansion is the engine's.
inline uint32_t decoded_inc_value(uint32_t code, const std::vector<uint32_t> &chars)
{
    for (const composed_code &c : COMPOSED_CODES)
        if (c.code == code)
            return c.pinc;
    return chars.at(0);
}

#endif
