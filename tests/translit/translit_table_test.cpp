// The generated transliteration table against the data file it comes from,
// and against the mapping table that decided which results it may hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "encodings/encoding_common.h"
#include "icv/big5hkscs2008.h"
#include "icv/generic_iconv.h"
#include "translit/translit_table.h"

namespace
{

using result = std::vector<uint32_t>;

// The rows of the data file, and the count its "# Rows:" line states.
struct data_file {
    std::map<uint32_t, result> rows;
    // Stays -1 if the file cannot be read or has no such line, so the count check fails.
    long stated_rows = -1;
};

uint32_t code_point(const std::string &field)
{
    return static_cast<uint32_t>(std::stoul(field.substr(2), nullptr, 16));
}

data_file read_data_file()
{
    data_file d;
    std::ifstream in(ICV_TRANSLIT_DATA);
    std::string line;
    while (std::getline(in, line)) {
        // Must come before the skip below, since this line starts with '#' too.
        if (line.rfind("# Rows: ", 0) == 0)
            d.stated_rows = std::stol(line.substr(8));
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string field;
        fields >> field;
        // Creates the row even when no results follow, so a character to be left out gets an empty
        // result. A repeated key would extend the same row and leave fewer rows than stated.
        result &r = d.rows[code_point(field)];
        while (fields >> field)
            r.push_back(code_point(field));
    }
    return d;
}

result table_result(const code_pair &row)
{
    // The value packs the start index above the length. If the length took 3 bits, 0x53 would mean
    // 3 code points from index 10.
    const uint32_t *first = translit_results + (row.value >> TRANSLIT_LENGTH_BITS);
    return result(first, first + (row.value & TRANSLIT_LENGTH_MASK));
}

bool big5_has(uint32_t cp)
{
    // ASCII is answered without the table. The search takes the index of the last row, hence the
    // size less one.
    return cp < 0x80 ||
           find_code_pair(unicode_big5hk2008_tab, std::size(unicode_big5hk2008_tab) - 1, cp);
}

TEST(TranslitTable, HoldsTheDataFileRowForRow)
{
    const data_file d = read_data_file();
    ASSERT_EQ(d.stated_rows, 7992);
    ASSERT_EQ(d.rows.size(), 7992u);
    ASSERT_EQ(translit_index_last, 7991);

    std::map<uint32_t, result> table;
    size_t longest = 0, empty = 0;
    for (int32_t i = 0; i <= translit_index_last; i++) {
        const code_pair &row = translit_index[i];
        if (i > 0) {
            EXPECT_LT(translit_index[i - 1].key, row.key) << "row " << i;
        }
        table[row.key] = table_result(row);
        longest = std::max(longest, table[row.key].size());
        empty += table[row.key].empty();
    }
    EXPECT_EQ(table, d.rows);
    EXPECT_EQ(longest, 7u);
    EXPECT_EQ(translit_longest, longest);
    EXPECT_EQ(empty, 801u);
}

TEST(TranslitTable, ResultsAreWhatBig5HkscsRepresentsForWhatItDoesNot)
{
    for (int32_t i = 0; i <= translit_index_last; i++) {
        const code_pair &row = translit_index[i];
        EXPECT_FALSE(big5_has(row.key)) << std::hex << "U+" << row.key << " needs no row";
        for (uint32_t cp : table_result(row))
            EXPECT_TRUE(big5_has(cp)) << std::hex << "U+" << row.key << " gives U+" << cp;
    }
}

} // namespace
