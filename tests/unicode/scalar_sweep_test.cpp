// Every Unicode scalar value through each module gives what the mapping data
// file says: its Big5-HKSCS:2008 code, itself for ASCII, nothing for U+FEFF,
// and "?", counted as non-identical, for a value without a row.
#include <stdint.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "unicode_module_support.h"

namespace
{

// Keys with more than one row: the rows in the data file's order, and the
// code the lookup gives (the first row that its binary search probes).
struct repeated_key {
    uint32_t key;
    std::vector<uint32_t> rows;
    uint32_t code;
};

const repeated_key REPEATED_KEYS[] = {
    {0x2550, {0xF9F9, 0xA2A4}, 0xF9F9},
    {0x255E, {0xA2A5, 0xF9E9}, 0xA2A5},
    {0x2561, {0xF9EB, 0xA2A7}, 0xA2A7},
    {0x256A, {0xA2A6, 0xF9EA}, 0xA2A6},
    {0x256D, {0xF9FA, 0xA27E}, 0xF9FA},
    {0x256E, {0xA2A1, 0xF9FB}, 0xF9FB},
    {0x256F, {0xF9FD, 0xA2A3}, 0xA2A3},
    {0x2570, {0xF9FC, 0xA2A2}, 0xA2A2},
    {0xFFFD, {0xA1C5, 0xA1C3, 0xA2CC, 0xA2CE, 0xA1FE, 0xA240, 0xA15A}, 0xA15A},
};

// The Big5 code of every scalar value by the data file, 0 for none.
std::vector<uint32_t> codes_from_data_file()
{
    std::ifstream in(ICV_BIG5HK_DATA_FILE);
    if (!in)
        throw std::runtime_error("cannot open " ICV_BIG5HK_DATA_FILE);
    std::map<uint32_t, std::vector<uint32_t>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        unsigned key, code;
        if (std::sscanf(line.c_str(), "U+%X 0x%X", &key, &code) != 2 || key > 0x10FFFF)
            throw std::runtime_error("not a row: " + line);
        rows[key].push_back(code);
    }
    std::vector<uint32_t> codes(0x110000, 0);
    size_t repeated = 0;
    for (const auto &[key, values] : rows) {
        if (values.size() == 1) {
            codes[key] = values[0];
            continue;
        }
        auto r = std::find_if(std::begin(REPEATED_KEYS), std::end(REPEATED_KEYS),
                              [&](const repeated_key &k) { return k.key == key; });
        if (r == std::end(REPEATED_KEYS) || r->rows != values)
            throw std::runtime_error("repeated key not in the expected order: " +
                                     std::to_string(key));
        codes[key] = r->code;
        repeated++;
    }
    if (repeated != std::size(REPEATED_KEYS))
        throw std::runtime_error("a repeated key lost its second row");
    return codes;
}

const std::vector<uint32_t> &table_codes()
{
    static const std::vector<uint32_t> codes = codes_from_data_file();
    return codes;
}

using ScalarSweep = unicode_module_test;
INSTANTIATE_FOR_UNICODE_MODULES(ScalarSweep);

// All scalar values in ascending order in one call: the output is each
// value's own result in turn (no two neighbours compose), so a difference is
// traced back to the value whose output it falls in.
TEST_P(ScalarSweep, EveryScalarValueGivesTheTableResult)
{
    const std::vector<uint32_t> &codes = table_codes();
    std::vector<uint32_t> scalars;
    bytes in, want;
    std::vector<size_t> want_at; // where each value's output starts
    size_t non_identical = 0;
    for (uint32_t u = 0; u <= 0x10FFFF; u++) {
        if (u >= 0xD800 && u <= 0xDFFF)
            continue;
        scalars.push_back(u);
        want_at.push_back(want.size());
        append_scalar(form(), u, in);
        if (u < 0x80) {
            want.push_back((unsigned char)u);
        } else if (codes[u] != 0) {
            want.push_back((unsigned char)(codes[u] >> 8));
            want.push_back((unsigned char)codes[u]);
        } else if (u != 0xFEFF) {
            want.push_back('?');
            non_identical++;
        }
    }

    call_result r = call(open(), in, want.size() + 64);
    EXPECT_EQ(r.err, 0);
    EXPECT_EQ(r.consumed, in.size());
    EXPECT_EQ(r.result, non_identical);
    if (r.out != want) {
        auto diff = std::mismatch(want.begin(), want.end(), r.out.begin(), r.out.end());
        size_t at = (size_t)(diff.first - want.begin());
        size_t i =
            (size_t)(std::upper_bound(want_at.begin(), want_at.end(), at) - want_at.begin()) - 1;
        ADD_FAILURE() << "output differs from byte " << at << " on, in the output of U+" << std::hex
                      << std::uppercase << scalars[i];
    }
}

// A value alone in a call: its bytes and the count of the call.
struct alone_case {
    uint32_t u;
    const char *out;
    size_t count;
};

const alone_case ALONE_CASES[] = {
    {0x20021, "9C 71", 0}, // the first plane-2 row
    {0x2ADFF, "87 DC", 0}, // the one row beyond extension B
    {0x2F9D4, "8F F0", 0}, // the last row
    {0x00CA, "88 66", 0},  // a letter that may compose, written at the end
    {0xFEFF, "", 0},       // no character wherever it stands
    {0xFFFE, "3F", 1},     // noncharacters: well-formed, non-identical
    {0xFFFF, "3F", 1},     //
    {0x1F600, "3F", 1},    // a plane-1 character without a row
    {0x10FFFF, "3F", 1},   // the last scalar value
    {0x0304, "3F", 1},     // a mark without its letter
};

TEST_P(ScalarSweep, AValueAloneGivesItsBytesAndCount)
{
    for (const alone_case &c : ALONE_CASES) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << std::uppercase << c.u);
        void *cd = open();
        bytes in = encode(form(), {c.u});
        call_result r = call(cd, in);
        call_result end = end_of_input(cd);
        EXPECT_EQ(r.result, c.count);
        EXPECT_EQ(r.consumed, in.size());
        EXPECT_EQ(r.out + end.out, hex_bytes(c.out));
        EXPECT_EQ(end.result, 0u);
    }
}

} // namespace
