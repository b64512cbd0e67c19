// Each form of the packing of Big5 codes into bytes against a direct writer:
// every count of codes a block can hold, one- and two-byte codes in every
// mix, and nothing written past the codes' bytes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pairs/fast_pack.h"

namespace
{

constexpr size_t CODES = 128; // whole groups, more than a block

using packer = size_t (*)(const uint16_t *, size_t, unsigned char *);

std::vector<unsigned char> written_directly(const uint16_t *codes, size_t n)
{
    std::vector<unsigned char> bytes;
    for (size_t k = 0; k < n; k++) {
        if (codes[k] > 0xFF)
            bytes.push_back((unsigned char)(codes[k] >> 8));
        bytes.push_back((unsigned char)codes[k]);
    }
    return bytes;
}

void expect_packs_like_direct_writing(packer pack)
{
    std::mt19937 rng(26);
    for (int two_in_ten = 0; two_in_ten <= 10; two_in_ten += 2) {
        for (size_t n = 0; n <= CODES; n++) {
            uint16_t codes[CODES];
            for (uint16_t &c : codes)
                c = (int)(rng() % 10) < two_in_ten ? (uint16_t)((0x8140 + rng() % 0x7EBF) | 0x40)
                                                   : (uint16_t)(1 + rng() % 0x7F);
            const std::vector<unsigned char> want = written_directly(codes, n);
            std::vector<unsigned char> out(2 * n + 64, 0xCC);
            ASSERT_EQ(pack(codes, n, out.data()), want.size()) << n;
            ASSERT_TRUE(std::equal(want.begin(), want.end(), out.begin())) << n;
            for (size_t i = want.size(); i < out.size(); i++)
                ASSERT_EQ(out[i], 0xCC) << "byte " << i << " past the codes of " << n;
        }
    }
}

TEST(FastPack, ScalarFormWritesEachCodeHighByteFirst)
{
    expect_packs_like_direct_writing(pack_codes_scalar);
}

#if defined(__x86_64__)
TEST(FastPack, Avx2FormWritesWhatTheScalarOneWrites)
{
    if (!fast_passes_supported(FAST_PASSES_AVX2))
        GTEST_SKIP() << "no AVX2";
    expect_packs_like_direct_writing(pack_codes_avx2);
}

TEST(FastPack, Avx512FormWritesWhatTheScalarOneWrites)
{
    if (!fast_passes_supported(FAST_PASSES_AVX512))
        GTEST_SKIP() << "no AVX-512 VBMI2";
    expect_packs_like_direct_writing(pack_codes_avx512);
}
#endif

} // namespace
