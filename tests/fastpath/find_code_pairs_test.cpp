// Every kernel of the lockstep search must return exactly the row of the plain
// search, for every key, repeated keys included, in every position of a batch.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "icv/big5hkscs2008.h"
#include "pairs/find_code_pairs.h"
#include "icv/generic_iconv.h"

namespace
{

constexpr int32_t LAST = 18470 - 1;

// Each kernel this CPU runs; the others are skipped.
class FindCodePairs : public ::testing::TestWithParam<find_kernel>
{
protected:
    void SetUp() override
    {
        if (!find_kernel_supported(GetParam()))
            GTEST_SKIP() << "this CPU lacks the instructions of " << find_kernel_name(GetParam());
    }

    void expect_same_rows(const code_pair *tab, int32_t last, const std::vector<uint32_t> &keys)
    {
        std::vector<int32_t> fast(keys.size()), plain(keys.size());
        find_code_pairs_with(GetParam(), tab, last, keys.data(), keys.size(), fast.data());
        find_code_pairs_plain(tab, last, keys.data(), keys.size(), plain.data());
        for (size_t i = 0; i < keys.size(); i++)
            ASSERT_EQ(fast[i], plain[i])
                << "key " << std::hex << keys[i] << " at " << std::dec << i;
    }

    void expect_same_rows(const std::vector<uint32_t> &keys)
    {
        expect_same_rows(unicode_big5hk2008_tab, LAST, keys);
    }
};

TEST_P(FindCodePairs, EveryUnicodeKeyGivesThePlainSearchRow)
{
    std::vector<uint32_t> keys;
    for (uint32_t k = 0; k <= 0x10FFFF; k++)
        keys.push_back(k);
    // Keys beyond Unicode, pinc values and the top of the range compare unsigned.
    for (uint32_t k : {0x110000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFF0000u, 0xFFFFFFFEu, 0xFFFFFFFFu})
        keys.push_back(k);
    expect_same_rows(keys);
}

TEST_P(FindCodePairs, EveryTableKeyInShuffledBatchesOfEveryLength)
{
    // Each row's key, so that every lane meets every path through the table,
    // in batches of 1 to 70 keys (every tail and group count).
    std::vector<uint32_t> keys;
    for (const code_pair &row : unicode_big5hk2008_tab)
        keys.push_back(row.key);
    std::shuffle(keys.begin(), keys.end(), std::mt19937(5));
    std::vector<int32_t> fast(keys.size()), plain(keys.size());
    for (size_t i = 0, n = 1; i < keys.size(); i += n, n = n % 70 + 1) {
        const size_t len = std::min(n, keys.size() - i);
        find_code_pairs_with(GetParam(), unicode_big5hk2008_tab, LAST, &keys[i], len, &fast[i]);
    }
    find_code_pairs_plain(unicode_big5hk2008_tab, LAST, keys.data(), keys.size(), plain.data());
    for (size_t i = 0; i < keys.size(); i++)
        ASSERT_EQ(fast[i], plain[i]) << "key U+" << std::hex << keys[i];
}

TEST_P(FindCodePairs, RepeatedKeysAndBatchTailsInAnyPosition)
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

TEST_P(FindCodePairs, TablesOfOtherSizesGiveThePlainSearchRows)
{
    // Sizes around the rows the first rounds read (7, 63 and 255) and the round counts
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
                                {14, 2},
                                {15, 2},
                                {16, 2},
                                {62, 2},
                                {63, 2},
                                {64, 2},
                                {100, 0},
                                {254, 2},
                                {255, 2},
                                {256, 2},
                                {511, 3},
                                {1000, 0},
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
        expect_same_rows(tab.data(), (int32_t)c.rows - 1, keys);
    }
}

TEST_P(FindCodePairs, RepeatedKeyResultsAreTheSpecifiedRows)
{
    const std::vector<uint32_t> keys = {0x2550, 0x2570, 0xFFFD, 0x2550, 0x2570,
                                        0xFFFD, 0x2550, 0x2570, 0xFFFD};
    std::vector<int32_t> rows(keys.size());
    find_code_pairs_with(GetParam(), unicode_big5hk2008_tab, LAST, keys.data(), keys.size(),
                         rows.data());
    for (size_t i = 0; i < keys.size(); i += 3) {
        EXPECT_EQ(unicode_big5hk2008_tab[rows[i]].value, 0xF9F9u);
        EXPECT_EQ(unicode_big5hk2008_tab[rows[i + 1]].value, 0xA2A2u);
        EXPECT_EQ(rows[i + 2], 16756);
    }
}

INSTANTIATE_TEST_SUITE_P(kernels, FindCodePairs,
                         ::testing::Values(FIND_KERNEL_SCALAR, FIND_KERNEL_AVX2,
                                           FIND_KERNEL_AVX2_GATHER, FIND_KERNEL_AVX512,
                                           FIND_KERNEL_AVX512_GATHER, FIND_KERNEL_AVX512_WIDE),
                         [](const ::testing::TestParamInfo<find_kernel> &info) {
                             return std::string(find_kernel_name(info.param));
                         });

} // namespace
