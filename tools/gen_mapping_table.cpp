// Build-time generator of the Big5-HKSCS:2008 mapping tables.
//
//   gen_mapping_table <data/BIG5-HKSCS2008.txt> <unicode_big5hk2008_tab.cpp>
//   gen_mapping_table --decoding <data/BIG5-HKSCS2008.txt> <big5hk2008_tables_decoding.cpp>
//
// Reads the committed data file (one row per line, "U+<key> 0x<Big5 code>",
// '#' lines and blank lines ignored), checks that it holds the table's rows in
// the order the lookup needs, and writes a C++ source that defines the forward
// table unicode_big5hk2008_tab and a reverse table big5hk2008_unicode_tab with
// its row count big5hk2008_unicode_tab_rows beside it, and the bitmap
// big5hk2008_low_trail_codes of the codes with a trail byte of 40..7E that
// the codec's reader takes as codes. The data file's rows are
// copied as they stand: their order is decided by
// tools/derive_big5hkscs2008_map.py, not here.
//
// The reverse table comes in two variants. By default it is a one-row
// placeholder, for modules that never read Big5. With --decoding it holds every
// Big5 code of the data once, ordered by code: each code decodes to the key of
// its forward row, except for the codes listed under "Decoding decisions".

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "encodings/BIG5-HKSCS2008.h"
#include "encodings/encoding_common.h"
#include "generator_support.h"

namespace
{

using generator::parse_hex;
using generator::short_name;

constexpr std::size_t table_rows = 18470;

using row = code_pair;

// ---------------------------------------------------------------------------
// Decoding decisions: the codes whose reverse row is not simply the key of
// their forward row. `forward_key` is checked against the data file, so that a
// changed data file cannot silently move a decision onto another code.
// ---------------------------------------------------------------------------

struct decoding_decision {
    std::uint32_t code;        // Big5 code
    std::uint32_t forward_key; // the key of its forward row
    std::uint32_t decoded;     // the value of its reverse row
};

// The four codes that stand for a letter with a combining mark decode to their
// pinc, which the engine expands into the two code points. Their forward keys
// are private-use code points that only give them one-code-point rows; decoding
// to those would lose the sequences, which then would not round-trip.
constexpr decoding_decision composed_codes[] = {
    {0x8862, 0xF325, 0xFFFF0002}, // U+00CA U+0304
    {0x8864, 0xF327, 0xFFFF0003}, // U+00CA U+030C
    {0x88A3, 0xF344, 0xFFFF0000}, // U+00EA U+0304
    {0x88A5, 0xF346, 0xFFFF0001}, // U+00EA U+030C
};

// The seven codes the forward table keys by U+FFFD (the charmap has no row for
// them) decode to what plain Big5 gives them. Text holds them, and decoding
// them to U+FFFD would lose characters that every Big5 reader knows.
constexpr decoding_decision replacement_keyed_codes[] = {
    {0xA1C3, 0xFFFD, 0xFFE3}, // fullwidth macron
    {0xA1C5, 0xFFFD, 0x02CD}, // modifier letter low macron
    {0xA1FE, 0xFFFD, 0xFF0F}, // fullwidth solidus, as 0xA241
    {0xA240, 0xFFFD, 0xFF3C}, // fullwidth reverse solidus, as 0xA242
    {0xA2CC, 0xFFFD, 0x5341}, // the hanzi of 0xA451
    {0xA2CE, 0xFFFD, 0x5345}, // the hanzi of 0xA4CA
    {0xA15A, 0xFFFD, 0x2574}, // box drawings light left
};

// Eight box-drawing code points have two codes each. The code that the forward
// search does not return decodes to the same code point all the same: both
// codes are in use for that character, and a code that decodes to nothing
// would turn valid text into errors. Listed so that the generator can check
// that these are exactly the duplicates the data file holds.
constexpr decoding_decision box_drawing_duplicates[] = {
    {0xA27E, 0x256D, 0x256D}, {0xA2A1, 0x256E, 0x256E}, {0xA2A4, 0x2550, 0x2550},
    {0xF9E9, 0x255E, 0x255E}, {0xF9EA, 0x256A, 0x256A}, {0xF9EB, 0x2561, 0x2561},
    {0xF9FC, 0x2570, 0x2570}, {0xF9FD, 0x256F, 0x256F},
};

// "U+XXXX 0xXXXX": a Unicode scalar value (4 to 6 digits) and a two-byte code.
std::optional<row> parse_row(const std::string &line)
{
    std::istringstream fields(line);
    std::string key, value, rest;
    if (!(fields >> key >> value) || (fields >> rest))
        return std::nullopt;
    if (key.rfind("U+", 0) != 0 || value.rfind("0x", 0) != 0)
        return std::nullopt;
    auto k = parse_hex(std::string_view(key).substr(2), 4, 6);
    auto v = parse_hex(std::string_view(value).substr(2), 4, 4);
    if (!k || !v || *k > 0x10FFFF || (*k >= 0xD800 && *k <= 0xDFFF) || *v < 0x100)
        return std::nullopt;
    return row{*k, *v};
}

[[noreturn]] void fail(const std::string &message)
{
    generator::fail("gen_mapping_table", message);
}

std::vector<row> read_rows(const std::filesystem::path &data)
{
    std::ifstream in(data);
    if (!in)
        fail("cannot open " + data.string());
    std::vector<row> rows;
    std::string line;
    for (std::size_t number = 1; std::getline(in, line); number++) {
        if (line.empty() || line[0] == '#')
            continue;
        auto r = parse_row(line);
        if (!r)
            fail(data.string() + ":" + std::to_string(number) +
                 ": malformed row (want \"U+XXXX 0xXXXX\"): \"" + line + "\"");
        if (!rows.empty() && r->key < rows.back().key)
            fail(data.string() + ":" + std::to_string(number) +
                 ": key below the previous row's; rows must be in non-decreasing key order");
        rows.push_back(*r);
    }
    if (in.bad())
        fail("error reading " + data.string());
    if (rows.size() != table_rows)
        fail(data.string() + ": " + std::to_string(rows.size()) + " rows, want " +
             std::to_string(table_rows));
    return rows;
}

std::string hex(std::uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(v));
    return buf;
}

template <std::size_t N>
void apply_decisions(std::map<std::uint32_t, std::uint32_t> &decoded,
                     const decoding_decision (&decisions)[N])
{
    for (const decoding_decision &d : decisions) {
        auto it = decoded.find(d.code);
        if (it == decoded.end() || it->second != d.forward_key)
            fail("decoding decision for " + hex(d.code) + ": the data file does not key it by U+" +
                 hex(d.forward_key).substr(2));
        it->second = d.decoded;
    }
}

// The codes whose decoded code point encodes to another code or to none: the
// forward search, as the codec runs it, does not lead back to them. A pinc is
// left out, since composition turns its sequence back into its code.
std::set<std::uint32_t> decode_only_codes(const std::vector<row> &forward,
                                          const std::vector<row> &reverse)
{
    std::set<std::uint32_t> codes;
    const auto last = static_cast<std::int32_t>(forward.size()) - 1;
    for (const row &r : reverse) {
        if (r.value >= ICV_PINC_BASE)
            continue;
        const code_pair *hit = find_code_pair(forward.data(), last, r.value);
        if (hit == nullptr || hit->value != r.key)
            codes.insert(r.key);
    }
    return codes;
}

// Big5 -> UCS-4 for every code of the data, ordered by code.
std::vector<row> reverse_rows(const std::vector<row> &forward)
{
    std::map<std::uint32_t, std::uint32_t> decoded;
    for (const row &r : forward)
        if (!decoded.emplace(r.value, r.key).second)
            fail(hex(r.value) + " is the value of two rows");
    apply_decisions(decoded, composed_codes);
    apply_decisions(decoded, replacement_keyed_codes);
    apply_decisions(decoded, box_drawing_duplicates);

    std::vector<row> reverse;
    for (const auto &[code, value] : decoded)
        reverse.push_back(row{code, value});

    std::set<std::uint32_t> expected;
    for (const decoding_decision &d : replacement_keyed_codes)
        expected.insert(d.code);
    for (const decoding_decision &d : box_drawing_duplicates)
        expected.insert(d.code);
    const std::set<std::uint32_t> found = decode_only_codes(forward, reverse);
    if (found != expected) {
        std::string list;
        for (std::uint32_t code : found)
            list += " " + hex(code);
        fail("the codes that decode to a code point encoding elsewhere are" + list +
             "; the decisions list others");
    }
    return reverse;
}

// Four rows a line; `format` prints a row's key and value (code points with
// five digits, Big5 codes with four).
void render_rows(std::string &s, const std::vector<row> &rows, const char *format)
{
    char buf[48];
    for (std::size_t i = 0; i < rows.size(); i++) {
        s += i % 4 == 0 ? "    " : " ";
        std::snprintf(buf, sizeof buf, format, static_cast<unsigned>(rows[i].key),
                      static_cast<unsigned>(rows[i].value));
        s += buf;
        if (i % 4 == 3 || i + 1 == rows.size())
            s += '\n';
    }
}

// The bitmap of the codes with a trail byte of 40..7E that the reader takes
// as codes: those of `reverse`, or every one beside the placeholder (empty).
void render_low_trail_codes(std::string &s, const std::vector<row> &reverse)
{
    std::vector<std::uint32_t> words((BIG5HK_LOW_TRAIL_PAIRS + 31) / 32, 0);
    for (unsigned bit = 0; reverse.empty() && bit < BIG5HK_LOW_TRAIL_PAIRS; bit++)
        words[bit / 32] |= 1u << bit % 32;
    for (const row &r : reverse) {
        const unsigned lead = r.key >> 8, trail = r.key & 0xFF;
        if (trail >= 0x40 && trail <= 0x7E) {
            const unsigned bit = low_trail_code_bit(static_cast<unsigned char>(lead),
                                                    static_cast<unsigned char>(trail));
            words[bit / 32] |= 1u << bit % 32;
        }
    }
    s += reverse.empty()
             ? "\n/* Lead byte and trail byte 40..7E: every pair is read as a code. */\n"
             : "\n/* Lead byte and trail byte 40..7E: the pairs with a row. */\n";
    s += "extern \"C\" const uint32_t big5hk2008_low_trail_codes[" + std::to_string(words.size()) +
         "] = {\n";
    char buf[16];
    for (std::size_t i = 0; i < words.size(); i++) {
        s += i % 8 == 0 ? "    " : " ";
        std::snprintf(buf, sizeof buf, "0x%08X,", static_cast<unsigned>(words[i]));
        s += buf;
        if (i % 8 == 7 || i + 1 == words.size())
            s += '\n';
    }
    s += "};\n";
}

// The source file. `reverse` empty: the placeholder reverse table.
std::string render(const std::vector<row> &forward, const std::vector<row> &reverse,
                   const std::filesystem::path &data, const std::filesystem::path &out)
{
    const std::string command = std::string("gen_mapping_table ") +
                                (reverse.empty() ? "" : "--decoding ") + short_name(data) + " " +
                                short_name(out);
    std::string s;
    s += "/*\n"
         " * generated file, do not edit; regenerate with tools/gen_mapping_table.cpp:\n"
         " *   " +
         command +
         "\n"
         " * (the build does this). The rows come from " +
         short_name(data) +
         ",\n"
         " * which tools/derive_big5hkscs2008_map.py derives from the glibc charmap.\n";
    if (!reverse.empty())
        s += " * The codes that decode otherwise than to their forward key are listed,\n"
             " * with the reasons, in the generator.\n";
    s += " */\n"
         "#include \"encodings/BIG5-HKSCS2008.h\"\n"
         "\n"
         "/* UCS-4 -> Big5-HKSCS:2008, ordered by key for find_code_pair. */\n"
         "extern \"C\" ICV_EXPORT const code_pair unicode_big5hk2008_tab[" +
         std::to_string(forward.size()) + "] = {\n";
    render_rows(s, forward, "{0x%05X, 0x%04X},");
    s += "};\n\n";
    if (reverse.empty()) {
        s += "/* Big5 -> UCS-4: a placeholder row; no two-byte code has the key 0. */\n"
             "extern \"C\" ICV_EXPORT const code_pair big5hk2008_unicode_tab[1] = {{0, 0}};\n";
    } else {
        s += "/* Big5-HKSCS:2008 -> UCS-4 (a pinc for the four composed codes), every code\n"
             " * once, ordered by code for find_code_pair. */\n"
             "extern \"C\" ICV_EXPORT const code_pair big5hk2008_unicode_tab[" +
             std::to_string(reverse.size()) + "] = {\n";
        render_rows(s, reverse, "{0x%04X, 0x%05X},");
        s += "};\n";
    }
    s += "extern \"C\" const int32_t big5hk2008_unicode_tab_rows = " +
         std::to_string(reverse.empty() ? 1 : reverse.size()) + ";\n";
    render_low_trail_codes(s, reverse);
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    const bool decoding = argc == 4 && std::string_view(argv[1]) == "--decoding";
    if (argc != 3 && !decoding)
        fail("usage: gen_mapping_table [--decoding] <data file> <output .cpp>");
    const std::filesystem::path data = argv[argc - 2], out = argv[argc - 1];
    const std::vector<row> forward = read_rows(data);
    const std::string text =
        render(forward, decoding ? reverse_rows(forward) : std::vector<row>{}, data, out);
    generator::write_file("gen_mapping_table", out, text);
    return 0;
}
