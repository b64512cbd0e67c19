// Build-time generator of the fast paths' lookup data between the Unicode
// forms and Big5-HKSCS:2008 (the layout is in pairs/big5hkscs2008_fast_tables.h).
//
//   gen_fast_tables <fast_encoding_tables.cpp> <fast_decoding_tables.cpp>
//
// It is linked with the codec and its generated tables (made from
// data/BIG5-HKSCS2008.txt), and asks the codec's own functions for every
// code point and every lead/trail pair, so each entry is what the codec's
// search returns, repeated keys included. What the general pass treats
// specially is written as zero.

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "encodings/BIG5-HKSCS2008.h"
#include "generator_support.h"
#include "pairs/big5hkscs2008_fast_tables.h"

namespace
{

constexpr const char *tool = "gen_fast_tables";

bool begins_composition(uint32_t cp)
{
    for (const comp_row &row : unicode_comp_hk_tab)
        if (row.seq[0] == cp)
            return true;
    return false;
}

// The code the codec gives a code point, 0 for none or for a character that
// the general pass treats specially: NUL (it may end a string), U+FEFF (no
// character) and the letters that begin a composition sequence.
uint16_t encoding_entry(uint32_t cp)
{
    if (cp == 0 || cp == 0xFEFF || begins_composition(cp))
        return 0;
    uint32_t inc = 0;
    if (ucs4_to_big5hk2008_inc(&inc, &cp, sizeof cp) <= 0)
        return 0;
    if (inc == 0 || inc > 0xFFFF || (inc >= 0x80 && inc < 0x8140) || (inc & 0xFF) == 0)
        generator::fail(tool, "U+" + std::to_string(cp) + " has an inc outside the code ranges");
    return (uint16_t)inc;
}

bool is_composed_code(uint32_t code)
{
    for (const code_pair &row : hkscs2008_pinc_tab)
        if (row.key == code)
            return true;
    return false;
}

// The code point the codec gives a lead/trail pair, 0 for none or for a code
// that stands for two code points.
uint32_t decoding_entry(unsigned lead, unsigned trail)
{
    if (!is_big5hk_lead((unsigned char)lead) || !is_big5hk_trail((unsigned char)trail))
        return 0;
    const uint32_t code = lead << 8 | trail;
    if (is_composed_code(code))
        return 0;
    uint32_t ucs4[1];
    size_t len = 0;
    if (big5hk2008_inc_to_ucs4(ucs4, &len, code) <= 0)
        return 0;
    const uint32_t u = ucs4[0];
    if (u == 0 || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))
        generator::fail(tool, "code " + std::to_string(code) + " decodes to no scalar value");
    return u;
}

void render_values(std::string &s, const std::vector<uint32_t> &values, const char *format,
                   size_t per_line)
{
    char buf[16];
    for (size_t i = 0; i < values.size(); i++) {
        s += i % per_line == 0 ? "    " : " ";
        std::snprintf(buf, sizeof buf, format, (unsigned)values[i]);
        s += buf;
        if (i % per_line == per_line - 1 || i + 1 == values.size())
            s += '\n';
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        generator::fail(tool, "usage: gen_fast_tables <encoding .cpp> <decoding .cpp>");

    // The BMP flat; above it, blocks of the table, each distinct block once
    // (block 0 is empty).
    std::vector<uint32_t> bmp(FAST_ENCODE_BMP_LEN);
    for (uint32_t cp = 0; cp < FAST_ENCODE_BMP_LEN; cp++)
        bmp[cp] = encoding_entry(cp);
    const size_t block_len = (size_t)1 << FAST_ENCODE_SHIFT;
    std::vector<uint32_t> index, blocks(block_len, 0);
    std::map<std::vector<uint32_t>, uint32_t> block_numbers{{std::vector<uint32_t>(block_len), 0}};
    for (size_t first = FAST_ENCODE_BMP_LEN; first < 0x110000; first += block_len) {
        std::vector<uint32_t> block(block_len);
        for (size_t i = 0; i < block_len; i++)
            block[i] = encoding_entry((uint32_t)(first + i));
        auto [it, added] = block_numbers.emplace(block, (uint32_t)block_numbers.size());
        if (added)
            blocks.insert(blocks.end(), block.begin(), block.end());
        index.push_back(it->second);
    }
    if (block_numbers.size() > 0xFFFF)
        generator::fail(tool, "too many blocks for 16-bit block numbers");

    std::vector<uint32_t> decoding;
    for (unsigned lead = 0x80; lead <= 0xFF; lead++)
        for (unsigned trail = 0; trail <= 0xFF; trail++)
            decoding.push_back(decoding_entry(lead, trail));

    const std::string banner =
        "/*\n"
        " * generated file, do not edit; regenerate with tools/gen_fast_tables.cpp\n"
        " * (the build does this) from the codec's tables, which come from\n"
        " * data/BIG5-HKSCS2008.txt. Layout: pairs/big5hkscs2008_fast_tables.h.\n"
        " */\n"
        "#include \"pairs/big5hkscs2008_fast_tables.h\"\n\n";
    std::string enc = banner;
    enc += "extern \"C\" alignas(64) const uint16_t "
           "big5hk2008_fast_encode_bmp[FAST_ENCODE_BMP_LEN] = {\n";
    render_values(enc, bmp, "0x%04X,", 12);
    enc +=
        "};\n\nextern \"C\" const uint16_t big5hk2008_fast_encode_index[FAST_ENCODE_INDEX_LEN] = "
        "{\n";
    render_values(enc, index, "%u,", 16);
    enc += "};\n\nextern \"C\" const uint16_t big5hk2008_fast_encode_blocks[" +
           std::to_string(blocks.size()) + "] = {\n";
    render_values(enc, blocks, "0x%04X,", 12);
    enc += "};\n";
    std::string dec = banner;
    dec += "extern \"C\" alignas(64) const uint32_t "
           "big5hk2008_fast_decode_tab[FAST_DECODE_LEN] = {\n";
    render_values(dec, decoding, "0x%05X,", 10);
    dec += "};\n";
    generator::write_file(tool, argv[1], enc);
    generator::write_file(tool, argv[2], dec);
    return 0;
}
