// The lockstep search must return exactly the row of the plain search, for
// every key, repeated keys included, in every position of a batch.
#include <gtest/gtest.h>

#include <vector>

#include "encodings/find_code_pairs.h"
#include "icv/generic_iconv.h"

namespace {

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
    const std::vector<uint32_t> pool = {0x2550, 0x255E, 0x2561, 0x256A, 0x256D, 0x256E,
                                        0x256F, 0x2570, 0xFFFD, 0x00A2, 0x2F9D4, 0x0080,
                                        0x4E00, 0x02CD, 0x20021, 0x9FCB};
    for (size_t n = 0; n <= 130; n++) {
        std::vector<uint32_t> keys;
        for (size_t i = 0; i < n; i++)
            keys.push_back(pool[(i * 7 + n) % pool.size()]);
        expect_same_rows(keys);
    }
}

TEST(FindCodePairs, RepeatedKeyResultsAreTheSpecifiedRows)
{
    const std::vector<uint32_t> keys = {0x2550, 0x2570, 0xFFFD, 0x2550, 0x2570, 0xFFFD,
                                        0x2550, 0x2570, 0xFFFD};
    std::vector<int32_t> rows(keys.size());
    find_code_pairs(unicode_big5hk2008_tab, LAST, keys.data(), keys.size(), rows.data());
    for (size_t i = 0; i < keys.size(); i += 3) {
        EXPECT_EQ(unicode_big5hk2008_tab[rows[i]].value, 0xF9F9u);
        EXPECT_EQ(unicode_big5hk2008_tab[rows[i + 1]].value, 0xA2A2u);
        EXPECT_EQ(rows[i + 2], 16756);
    }
}

} // namespace
