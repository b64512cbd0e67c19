#include "big5_data_file.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>

namespace
{

[[noreturn]] void bad_file(const std::string &what)
{
    std::fprintf(stderr, "%s: %s\n", ICV_TEST_DATA_FILE, what.c_str());
    std::abort();
}

// Rows are "U+<hex code point> 0x<hex code>"; '#' starts a comment line,
// and the header's "# Rows: <n>" gives their number.
std::vector<big5_row> read_rows()
{
    std::ifstream file(ICV_TEST_DATA_FILE);
    if (!file)
        bad_file("cannot be read");
    std::vector<big5_row> rows;
    long declared = -1;
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("# Rows:", 0) == 0)
            declared = std::stol(line.substr(7));
        if (line.empty() || line[0] == '#')
            continue;
        unsigned long cp = 0, code = 0;
        char tail = 0;
        if (std::sscanf(line.c_str(), "U+%lx 0x%lx %c", &cp, &code, &tail) != 2)
            bad_file("unreadable row \"" + line + "\"");
        rows.push_back({(uint32_t)cp, (uint32_t)code});
    }
    if (declared != (long)rows.size())
        bad_file("the header's row count does not match the rows");
    return rows;
}

// The file keeps the rows of a repeated code point in the order a binary
// search over all rows needs (closed range, midpoint rounded down): the row
// that search meets first gives the code. Keys that occur once need none.
uint32_t code_met_first(const std::vector<big5_row> &rows, uint32_t cp)
{
    size_t lo = 0, hi = rows.size() - 1;
    while (lo <= hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (rows[mid].code_point == cp)
            return rows[mid].code;
        if (rows[mid].code_point < cp)
            lo = mid + 1;
        else if (mid == 0)
            break;
        else
            hi = mid - 1;
    }
    bad_file("a search does not find a repeated key; the rows are not in key order");
}

const std::unordered_map<uint32_t, uint32_t> &forward_map()
{
    static const std::unordered_map<uint32_t, uint32_t> map = [] {
        const std::vector<big5_row> &rows = big5_file_rows();
        std::unordered_map<uint32_t, size_t> count;
        for (const big5_row &r : rows)
            count[r.code_point]++;
        std::unordered_map<uint32_t, uint32_t> m;
        for (const big5_row &r : rows)
            m[r.code_point] =
                count[r.code_point] == 1 ? r.code : code_met_first(rows, r.code_point);
        return m;
    }();
    return map;
}

} // namespace

const std::vector<big5_row> &big5_file_rows()
{
    static const std::vector<big5_row> rows = read_rows();
    return rows;
}

std::optional<uint32_t> big5_code_of(uint32_t code_point)
{
    if (code_point < 0x80)
        return code_point;
    const auto &map = forward_map();
    const auto it = map.find(code_point);
    if (it == map.end())
        return std::nullopt;
    return it->second;
}
