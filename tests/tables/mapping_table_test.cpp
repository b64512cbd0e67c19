// Contents of unicode_big5hk2008_tab and big5hk2008_unicode_tab, read the way
// the codec reads them: through find_code_pair.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include "encodings/BIG5-HKSCS2008.h"
#include "encodings/encoding_common.h"
#include "icv/generic_iconv.h"

namespace
{

constexpr std::size_t forward_rows = std::size(unicode_big5hk2008_tab);
// find_code_pair takes the index of the last row, not the number of rows.
constexpr int32_t forward_last = static_cast<int32_t>(forward_rows) - 1;

const code_pair *lookup(uint32_t key)
{
    return find_code_pair(unicode_big5hk2008_tab, forward_last, key);
}

long row_index(const code_pair *row)
{
    // -1 marks a miss, because 0 is a real row. The pointer must point into the forward table for
    // the subtraction to mean anything.
    return row == nullptr ? -1 : static_cast<long>(row - unicode_big5hk2008_tab);
}

template <class Pred> std::size_t count_rows(Pred pred)
{
    std::size_t n = 0;
    for (const code_pair &row : unicode_big5hk2008_tab)
        n += pred(row) ? 1 : 0;
    return n;
}

std::map<uint32_t, std::size_t> rows_per_key()
{
    std::map<uint32_t, std::size_t> n;
    for (const code_pair &row : unicode_big5hk2008_tab)
        n[row.key]++;
    return n;
}

bool is_two_byte_code(uint32_t v)
{
    // The trail byte has a gap from 0x7F to 0xA0: 0x877E passes, 0x877F does not, 0x87A1 passes
    // again.
    const uint32_t lead = v >> 8, trail = v & 0xFF;
    return v <= 0xFFFF && lead >= 0x87 && lead <= 0xFE &&
           ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE));
}

struct range_case {
    uint32_t first, last;
    std::size_t rows;
};

TEST(MappingTable, RowsByBig5Range)
{
    // Ranges are compared as plain numbers, both ends included. The case 0x877A-0x87DF lies inside
    // 0x8740-0xA0FE; the other counts do not overlap and add up to the 18470 rows checked at the
    // end, so no value lies outside them.
    const range_case cases[] = {
        {0xA140, 0xA3BF, 408},  {0xA3C0, 0xA3FE, 0},    {0xA440, 0xC67E, 5401},
        {0xC940, 0xF9D5, 7652}, {0x8740, 0xA0FE, 3846}, {0xC6A1, 0xC8FE, 359},
        {0xF9D6, 0xF9FE, 41},   {0xFA40, 0xFEFE, 763},  {0x877A, 0x87DF, 68},
        {0x0000, 0x873F, 0},
    };
    for (const range_case &c : cases)
        EXPECT_EQ(
            count_rows([&](const code_pair &r) { return r.value >= c.first && r.value <= c.last; }),
            c.rows)
            << std::hex << "values 0x" << c.first << "-0x" << c.last;
    EXPECT_EQ(forward_rows, 18470u);
}

TEST(MappingTable, RowsByKeyRange)
{
    // Many ranges overlap, so the counts do not add up as a whole. The partition is by plane:
    // 16757 rows up to U+FFFF and 1713 in plane 2 make 18470. Those 1713 are in turn the 1701, 1
    // and 11 rows of the three plane-2 blocks listed.
    const range_case cases[] = {
        {0x0000, 0x007F, 0},      {0x0080, 0x00FF, 30},   {0x0080, 0x04FF, 181},
        {0x1E00, 0x27BF, 189},    {0x2E80, 0x33FF, 302},  {0x3400, 0x4DBF, 574},
        {0x4E00, 0x9FFF, 15352},  {0x9FCC, 0x9FFF, 0},    {0xE000, 0xF8FF, 4},
        {0xF900, 0xFAFF, 3},      {0xFE30, 0xFFFF, 152},  {0x20000, 0x2A6DF, 1701},
        {0x2A700, 0x2B73F, 1},    {0x2F800, 0x2FA1F, 11}, {0x0000, 0xFFFF, 16757},
        {0x10000, 0x1FFFF, 0},    {0x20000, 0x20020, 0},  {0x20000, 0x2FFFF, 1713},
        {0x2F9D5, 0xFFFFFFFF, 0},
    };
    for (const range_case &c : cases)
        EXPECT_EQ(
            count_rows([&](const code_pair &r) { return r.key >= c.first && r.key <= c.last; }),
            c.rows)
            << std::hex << "keys U+" << c.first << "-U+" << c.last;
}

TEST(MappingTable, KeysAreNonDecreasing)
{
    // Equal neighbours are allowed because some keys have several rows; the repeated-key test
    // below says which.
    for (std::size_t i = 1; i < forward_rows; i++)
        ASSERT_LE(unicode_big5hk2008_tab[i - 1].key, unicode_big5hk2008_tab[i].key) << "row " << i;
}

TEST(MappingTable, EveryValueIsADistinctTwoByteCode)
{
    // Unlike keys, values may not repeat, even under different keys: a code belongs to one row.
    std::set<uint32_t> seen;
    for (const code_pair &row : unicode_big5hk2008_tab) {
        EXPECT_TRUE(is_two_byte_code(row.value))
            << std::hex << "U+" << row.key << " 0x" << row.value;
        EXPECT_TRUE(seen.insert(row.value).second) << std::hex << "0x" << row.value << " twice";
    }
}

struct row_case {
    uint32_t key, value;
    long index; // -1: not pinned to a row
};

TEST(MappingTable, TellingRowsAndDepartures)
{
    // The pinned indexes agree with the counts by key range: 16757 rows have keys up to U+FFFF, so
    // the first plane-2 row has index 16757, and the last of 18470 rows has index 18469. Adding or
    // removing a row shifts the indexes after it.
    const row_case cases[] = {
        {0x00A2, 0xA246, 0},      // first row
        {0x2F9D4, 0x8FF0, 18469}, // last row
        {0x20021, 0x9C71, 16757}, // first plane-2 row
        {0x3000, 0xA140, -1},
        {0x4E00, 0xA440, -1},
        {0x9FCB, 0x87DF, -1},
        {0x00CA, 0x8866, -1},
        {0x00EA, 0x88A7, -1},
        {0x2ADFF, 0x87DC, -1},
        // codes that stand for two code points, keyed by private-use code points
        {0xF325, 0x8862, -1},
        {0xF327, 0x8864, -1},
        {0xF344, 0x88A3, -1},
        {0xF346, 0x88A5, -1},
    };
    for (const row_case &c : cases) {
        const code_pair *row = lookup(c.key);
        ASSERT_NE(row, nullptr) << std::hex << "U+" << c.key;
        EXPECT_EQ(row->value, c.value) << std::hex << "U+" << c.key;
        if (c.index >= 0) {
            EXPECT_EQ(row_index(row), c.index) << std::hex << "U+" << c.key;
        }
    }
}

TEST(MappingTable, KeysWithoutARow)
{
    // Several of these sit right beside a stored key: 0x00A1 before the first, 0x20020 before the
    // first of plane 2, 0x2F9D5 after the last. U+02CD, U+2574 and U+FFE3 are characters that
    // plain Big5 codes decode to, but this table keys those codes by U+FFFD.
    for (uint32_t key : {0x0000u, 0x0041u, 0x007Fu, 0x0080u, 0x00A1u, 0x00FFu, 0x02CDu, 0x2574u,
                         0xFFE3u, 0x20020u, 0x2F9D5u, 0xFFFF0000u, 0xFFFFFFFFu})
        EXPECT_EQ(lookup(key), nullptr) << std::hex << "U+" << key;
}

TEST(MappingTable, CodePointsThatKeepOneRow)
{
    const auto per_key = rows_per_key();
    // A second Big5 code also decodes to each of these, such as 0xA2CC to U+5341. The forward
    // table keys that code by U+FFFD, so the character keeps one row and its lookup has one
    // possible answer.
    const row_case cases[] = {
        {0x5341, 0xA451, -1}, {0x5345, 0xA4CA, -1}, {0xFF0F, 0xA241, -1}, {0xFF3C, 0xA242, -1}};
    for (const row_case &c : cases) {
        EXPECT_EQ(per_key.at(c.key), 1u) << std::hex << "U+" << c.key;
        const code_pair *row = lookup(c.key);
        ASSERT_NE(row, nullptr) << std::hex << "U+" << c.key;
        EXPECT_EQ(row->value, c.value) << std::hex << "U+" << c.key;
    }
}

struct repeated_key_case {
    uint32_t key;
    std::vector<uint32_t> stored; // values in stored order
    uint32_t result;              // what find_code_pair hits
    long first_row;               // -1: not pinned to a row
};

TEST(MappingTable, RepeatedKeysInStoredOrderGiveTheirLookupResult)
{
    // No fixed stored position wins: U+255E gives its first row, U+2561 its second. Both the order
    // of the rows and the row that is hit are therefore pinned, and a change to either the table
    // or the search can alter a result. The seven U+FFFD rows fill 16750 to 16756, just before
    // plane 2.
    const repeated_key_case cases[] = {
        {0x2550, {0xF9F9, 0xA2A4}, 0xF9F9, 287},
        {0x255E, {0xA2A5, 0xF9E9}, 0xA2A5, -1},
        {0x2561, {0xF9EB, 0xA2A7}, 0xA2A7, -1},
        {0x256A, {0xA2A6, 0xF9EA}, 0xA2A6, -1},
        {0x256D, {0xF9FA, 0xA27E}, 0xF9FA, -1},
        {0x256E, {0xA2A1, 0xF9FB}, 0xF9FB, -1},
        {0x256F, {0xF9FD, 0xA2A3}, 0xA2A3, -1},
        {0x2570, {0xF9FC, 0xA2A2}, 0xA2A2, 326},
        {0xFFFD, {0xA1C5, 0xA1C3, 0xA2CC, 0xA2CE, 0xA1FE, 0xA240, 0xA15A}, 0xA15A, 16750},
    };
    std::set<uint32_t> expected_keys;
    for (const repeated_key_case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "U+" << c.key);
        expected_keys.insert(c.key);
        const code_pair *hit = lookup(c.key);
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->value, c.result);

        // The run of rows with this key, around the row the search hit.
        long first = row_index(hit);
        // The hit may be anywhere in the run, so this steps back to its start before collecting
        // forwards. It relies on equal keys being adjacent, which the sort order gives. The bound
        // is tested first, so row -1 is never read.
        while (first > 0 && unicode_big5hk2008_tab[first - 1].key == c.key)
            first--;
        std::vector<uint32_t> stored;
        for (long i = first;
             i < static_cast<long>(forward_rows) && unicode_big5hk2008_tab[i].key == c.key; i++)
            stored.push_back(unicode_big5hk2008_tab[i].value);
        // Compares length and order as well as values, so an extra, missing or swapped row fails.
        EXPECT_EQ(stored, c.stored);
        if (c.first_row >= 0) {
            EXPECT_EQ(first, c.first_row);
        }
    }

    // The other direction: the loop above shows that the listed keys repeat as stated, this that
    // no other key does.
    std::set<uint32_t> repeated_keys;
    for (const auto &[key, n] : rows_per_key())
        if (n > 1)
            repeated_keys.insert(key);
    EXPECT_EQ(repeated_keys, expected_keys);
}

// Catches rows out of order even where the keys still look sorted locally.
TEST(MappingTable, EveryKeyOfOneRowIsFoundAtItsRow)
{
    const auto per_key = rows_per_key();
    for (std::size_t i = 0; i < forward_rows; i++) {
        const uint32_t key = unicode_big5hk2008_tab[i].key;
        // Keys with several rows are left out, since a lookup can return only one of them. For the
        // rest, the hit must be the very row the key came from.
        if (per_key.at(key) == 1) {
            ASSERT_EQ(row_index(lookup(key)), static_cast<long>(i)) << std::hex << "U+" << key;
        }
    }
}

TEST(ReverseTable, PlaceholderRowMakesEveryTwoByteLookupMiss)
{
    // One row, so the last index passed to the search below is 0. Its key 0 is below every code
    // tried, the lowest being 0x8140.
    ASSERT_EQ(big5hk2008_unicode_tab_rows, 1);
    EXPECT_EQ(big5hk2008_unicode_tab[0].key, 0u);
    EXPECT_EQ(big5hk2008_unicode_tab[0].value, 0u);
    for (uint32_t lead = 0x81; lead <= 0xFE; lead++)
        for (uint32_t trail = 0x40; trail <= 0xFE; trail++) {
            // Skips the trail bytes 0x7F to 0xA0, leaving 157 for each of the 126 lead bytes. The
            // leads start at 0x81, below the 0x87 where the forward table's codes begin.
            if (trail > 0x7E && trail < 0xA1)
                continue;
            const uint32_t code = lead << 8 | trail;
            ASSERT_EQ(find_code_pair(big5hk2008_unicode_tab, 0, code), nullptr) << std::hex << code;
        }
}

// Beside the placeholder the reader takes every well-formed pair as a code.
TEST(ReverseTable, PlaceholderReadsEveryLowTrailPairAsACode)
{
    for (unsigned bit = 0; bit < sizeof big5hk2008_low_trail_codes * 8; bit++)
        ASSERT_EQ(big5hk2008_low_trail_codes[bit / 32] >> bit % 32 & 1,
                  bit < BIG5HK_LOW_TRAIL_PAIRS ? 1u : 0u)
            << "bit " << bit;
}

} // namespace
