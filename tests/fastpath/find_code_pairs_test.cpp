// The lockstep search must return exactly the row of the plain search, for
// every key, repeated keys included, in every position of a batch.
#include <gtest/gtest.h>

#include <vector>

#include "encodings/find_code_pairs.h"
#include "icv/generic_iconv.h"

namespace
{

constexpr int32_t LAST = 18470 - 1;

void expect_same_rows(const std::vector<uint32_t> &keys)
{
    std::vector<int32_t> fast(keys.size()), plain(keys.size());
    find_code_pairs(unicode_big5hk2008_tab, LAST, keys.data(), keys.size(), fast.data());
    find_code_pairs_plain(unicode_big5hk2008_tab, LAST, keys.data(), keys.size(), plain.data());
    for (size_t i = 0; i < keys.size(); i++)
        ASSERT_EQ(fast[i], plain[i]) << "key U+" << std::hex << keys[i];
}

TEST(FindCodePairs, EveryUnicodeKeyGivesThePlainSearchRow)
{
    std::vector<uint32_t> keys;
    for (uint32_t k = 0; k <= 0x10FFFF; k++)
        keys.push_back(k);
    // Keys beyond Unicode, pinc values and the top of the range compare unsigned.
    for (uint32_t k : {0x110000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFF0000u, 0xFFFFFFFEu, 0xFFFFFFFFu})
        keys.push_back(k);
    expect_same_rows(keys);
}

TEST(FindCodePairs, RepeatedKeysAndBatchTailsInAnyPosition)
{
    // The nine repeated keys, the first and last rows and misses, in batches
    // of every length up to two full blocks, so every lane and tail is used.
    const std::vector<uint32_t> pool = {0x2550, 0x255E, 0x2561,  0x256A, 0x256D,  0x256E,
                                        0x256F, 0x2570, 0xFFFD,  0x00A2, 0x2F9D4, 0x0080,
                                        0x4E00, 0x02CD, 0x20021, 0x9FCB};
    for (size_t n = 0; n <= 130; n++) {
        std::vector<uint32_t> keys;
        for (size_t i = 0; i < n; i++)
            keys.push_back(pool[(i * 7 + n) % pool.size()]);
        expect_same_rows(keys);
    }
}

TEST(FindCodePairs, TablesOfOtherSizesGiveThePlainSearchRows)
{
    // Sizes around the rows the first rounds read and around the round counts
    // (16,383 rows take 14 rounds, 16,384 and 32,767 take 15, 32,768 take 16);
    // keys at the top of the range; runs of repeated keys of every length.
    struct table_case {
        size_t rows;
        uint32_t first_key;
    };
    const table_case cases[] = {{1, 2},
                                {6, 2},
                                {7, 2},
                                {8, 2},
                                {15, 2},
                                {100, 0},
                                {16383, 5},
                                {16384, 5},
                                {32767, 5},
                                {32768, 5},
                                {40000, 1},
                                {300, 0x7FFFFF00u},
                                {300, 0xFFFFF000u}};
    for (const table_case &c : cases) {
        SCOPED_TRACE(c.rows);
        std::vector<code_pair> tab;
        uint32_t key = c.first_key;
        for (size_t i = 0; i < c.rows; i++) {
            tab.push_back({key, (uint32_t)i});
            if (i % 11 > (i / 11) % 4) // runs of 2 to 5 equal keys, gaps of 2 between keys
                key += 2;
        }
        std::vector<uint32_t> keys;
        for (uint32_t k = c.first_key - 3; k != key + 4; k++)
            keys.push_back(k);
        std::vector<int32_t> fast(keys.size()), plain(keys.size());
        const int32_t last = (int32_t)c.rows - 1;
        find_code_pairs(tab.data(), last, keys.data(), keys.size(), fast.data());
        find_code_pairs_plain(tab.data(), last, keys.data(), keys.size(), plain.data());
        for (size_t i = 0; i < keys.size(); i++)
            ASSERT_EQ(fast[i], plain[i]) << "key " << std::hex << keys[i];
    }
}

TEST(FindCodePairs, RepeatedKeyResultsAreTheSpecifiedRows)
{
    const std::vector<uint32_t> keys = {0x2550, 0x2570, 0xFFFD, 0x2550, 0x2570,
                                        0xFFFD, 0x2550, 0x2570, 0xFFFD};
    std::vector<int32_t> rows(keys.size());
    find_code_pairs(unicode_big5hk2008_tab, LAST, keys.data(), keys.size(), rows.data());
    for (size_t i = 0; i < keys.size(); i += 3) {
        EXPECT_EQ(unicode_big5hk2008_tab[rows[i]].value, 0xF9F9u);
        EXPECT_EQ(unicode_big5hk2008_tab[rows[i + 1]].value, 0xA2A2u);
        EXPECT_EQ(rows[i + 2], 16756);
    }
}

} // namespace
