// Build-time generator of unicode_big5hk2008_tab.
//
//   gen_mapping_table <data/BIG5-HKSCS2008.txt> <unicode_big5hk2008_tab.cpp>
//
// Reads the committed data file (one row per line, "U+<key> 0x<Big5 code>",
// '#' lines and blank lines ignored), checks that it holds the table's rows in
// the order the lookup needs, and writes the C++ source that defines the
// forward table and the one-row placeholder of the reverse table. The data
// file's rows are copied as they stand: their order is decided by
// tools/derive_big5hkscs2008_map.py, not here.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "generator_support.h"

namespace
{

constexpr std::size_t table_rows = 18470;

struct row {
    std::uint32_t key;
    std::uint32_t value;
};

// "U+XXXX 0xXXXX": a Unicode scalar value (4 to 6 digits) and a two-byte code.
std::optional<row> parse_row(const std::string &line)
{
    std::istringstream fields(line);
    std::string key, value, rest;
    if (!(fields >> key >> value) || (fields >> rest))
        return std::nullopt;
    if (value.rfind("0x", 0) != 0)
        return std::nullopt;
    auto k = generator::parse_code_point(key);
    auto v = generator::parse_hex(std::string_view(value).substr(2), 4, 4);
    if (!k || !v || *v < 0x100)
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

std::string render(const std::vector<row> &rows, const std::filesystem::path &data,
                   const std::filesystem::path &out)
{
    std::string s;
    s +=
        generator::banner("gen_mapping_table", data, out,
                          "which tools/derive_big5hkscs2008_map.py derives from the glibc charmap");
    s += "#include \"icv/generic_iconv.h\"\n"
         "\n"
         "/* UCS-4 -> Big5-HKSCS:2008, ordered by key for find_code_pair. */\n"
         "extern \"C\" ICV_EXPORT const code_pair unicode_big5hk2008_tab[" +
         std::to_string(table_rows) + "] = {\n";
    char buf[48];
    for (std::size_t i = 0; i < rows.size(); i++) {
        std::snprintf(buf, sizeof buf, "%s{0x%05X, 0x%04X},", i % 4 == 0 ? "    " : " ",
                      static_cast<unsigned>(rows[i].key), static_cast<unsigned>(rows[i].value));
        s += buf;
        if (i % 4 == 3 || i + 1 == rows.size())
            s += '\n';
    }
    s += "};\n"
         "\n"
         "/* Big5 -> UCS-4: a placeholder row; no two-byte code has the key 0. */\n"
         "extern \"C\" ICV_EXPORT const code_pair big5hk2008_unicode_tab[1] = {{0, 0}};\n";
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        fail("usage: gen_mapping_table <data file> <output .cpp>");
    const std::filesystem::path data = argv[1], out = argv[2];
    const std::string text = render(read_rows(data), data, out);

    generator::write_file("gen_mapping_table", out, text);
    return 0;
}
