// Build-time generator of the transliteration module's table.
//
//   gen_translit_table <data/BIG5-HKSCS2008-translit.txt> <translit_table.cpp>
//
// Reads the committed data file (one row per line, "U+<code point>" and the
// code points of its transliteration, possibly none; '#' lines and blank
// lines ignored), checks that its code points rise strictly and that it
// holds as many rows as its "# Rows: N" line says, and writes the C++ source
// of translit_index and translit_results (translit/translit_table.h). Which
// transliteration a code point gets is decided by tools/derive_translit.py,
// not here; equal results are stored once.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "generator_support.h"

namespace
{

// Mirrors translit/translit_table.h: the length field of an index value.
constexpr unsigned length_bits = 8;
constexpr std::size_t longest_allowed = (1u << length_bits) - 1;

struct row {
    std::uint32_t key;
    std::vector<std::uint32_t> result;
};

[[noreturn]] void fail(const std::string &message)
{
    generator::fail("gen_translit_table", message);
}

std::optional<row> parse_row(const std::string &line)
{
    std::istringstream fields(line);
    std::string field;
    if (!(fields >> field))
        return std::nullopt;
    auto key = generator::parse_code_point(field);
    if (!key)
        return std::nullopt;
    row r{*key, {}};
    while (fields >> field) {
        auto cp = generator::parse_code_point(field);
        if (!cp)
            return std::nullopt;
        r.result.push_back(*cp);
    }
    return r;
}

std::vector<row> read_rows(const std::filesystem::path &data)
{
    std::ifstream in(data);
    if (!in)
        fail("cannot open " + data.string());
    std::vector<row> rows;
    std::optional<std::size_t> stated;
    const std::string rows_line = "# Rows: ";
    std::string line;
    for (std::size_t number = 1; std::getline(in, line); number++) {
        const std::string where = data.string() + ":" + std::to_string(number) + ": ";
        if (line.rfind(rows_line, 0) == 0) {
            stated = std::stoul(line.substr(rows_line.size()));
            continue;
        }
        if (line.empty() || line[0] == '#')
            continue;
        auto r = parse_row(line);
        if (!r)
            fail(where + "malformed row (want \"U+XXXX [U+XXXX...]\"): \"" + line + "\"");
        if (!rows.empty() && r->key <= rows.back().key)
            fail(where + "code point not above the previous row's");
        if (r->result.size() > longest_allowed)
            fail(where + "a result of more than " + std::to_string(longest_allowed) +
                 " code points");
        rows.push_back(std::move(*r));
    }
    if (in.bad())
        fail("error reading " + data.string());
    if (!stated)
        fail(data.string() + ": no \"# Rows: N\" line");
    if (rows.empty())
        fail(data.string() + ": no rows");
    if (rows.size() != *stated)
        fail(data.string() + ": " + std::to_string(rows.size()) + " rows, the file says " +
             std::to_string(*stated));
    return rows;
}

// Appends `values` to `s`, eight to a line.
void render_values(std::string &s, const std::vector<std::uint32_t> &values)
{
    char buf[16];
    for (std::size_t i = 0; i < values.size(); i++) {
        std::snprintf(buf, sizeof buf, "%s0x%05X,", i % 8 == 0 ? "    " : " ",
                      static_cast<unsigned>(values[i]));
        s += buf;
        if (i % 8 == 7 || i + 1 == values.size())
            s += '\n';
    }
}

std::string render(const std::vector<row> &rows, const std::filesystem::path &data,
                   const std::filesystem::path &out)
{
    // Each distinct result once, in order of first use.
    std::map<std::vector<std::uint32_t>, std::size_t> offset_of;
    std::vector<std::uint32_t> results, index;
    std::size_t longest = 0;
    for (const row &r : rows) {
        auto [at, added] = offset_of.try_emplace(r.result, results.size());
        if (added)
            results.insert(results.end(), r.result.begin(), r.result.end());
        index.push_back(r.key);
        index.push_back(static_cast<std::uint32_t>(at->second << length_bits | r.result.size()));
        longest = std::max(longest, r.result.size());
    }
    if (results.size() >= (std::size_t{1} << (32 - length_bits)))
        fail("results too long for the index's offset field");
    if (results.empty())
        results.push_back(0); // every result empty; C++ has no arrays of size 0

    std::string s;
    s += generator::banner("gen_translit_table", data, out,
                           "which tools/derive_translit.py derives from glibc's locale sources");
    s += "#include \"translit/translit_table.h\"\n"
         "\n"
         "#include \"generic_iconv/engine_internal.h\"\n"
         "\n"
         "static_assert(" +
         std::to_string(longest) +
         " <= ICV_TRANSLIT_MAX, \"the engine's array holds the longest result\");\n"
         "\n"
         "extern const uint32_t translit_longest = " +
         std::to_string(longest) +
         ";\n"
         "\n"
         "extern const code_pair translit_index[" +
         std::to_string(rows.size()) + "] = {\n";
    char buf[40];
    for (std::size_t i = 0; i < rows.size(); i++) {
        std::snprintf(buf, sizeof buf, "%s{0x%05X, 0x%08X},", i % 3 == 0 ? "    " : " ",
                      static_cast<unsigned>(index[2 * i]), static_cast<unsigned>(index[2 * i + 1]));
        s += buf;
        if (i % 3 == 2 || i + 1 == rows.size())
            s += '\n';
    }
    s += "};\n"
         "extern const int32_t translit_index_last = " +
         std::to_string(static_cast<long>(rows.size()) - 1) +
         ";\n"
         "\n"
         "extern const uint32_t translit_results[" +
         std::to_string(results.size()) + "] = {\n";
    render_values(s, results);
    s += "};\n";
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        fail("usage: gen_translit_table <data file> <output .cpp>");
    const std::filesystem::path data = argv[1], out = argv[2];
    generator::write_file("gen_translit_table", out, render(read_rows(data), data, out));
    return 0;
}
