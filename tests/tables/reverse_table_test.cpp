// Contents of the full big5hk2008_unicode_tab, the reverse table that modules
// reading Big5 link, read through find_code_pair and checked against the
// reference worked out from the data file.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <set>
#include <vector>

#include "decoding_reference.h"
#include "encodings/BIG5-HKSCS2008.h"
#include "encodings/encoding_common.h"
#include "icv/generic_iconv.h"

namespace
{

const int32_t reverse_last = big5hk2008_unicode_tab_rows - 1;

const code_pair *decode(uint32_t code)
{
    return find_code_pair(big5hk2008_unicode_tab, reverse_last, code);
}

TEST(ReverseTable, HoldsEveryCodeOfTheDataOnceInCodeOrder)
{
    const decoding_map &reference = decoding_reference();
    ASSERT_EQ(reference.size(), 18470u);
    ASSERT_EQ(big5hk2008_unicode_tab_rows, 18470);
    auto expected = reference.begin();
    for (int32_t i = 0; i <= reverse_last; i++, expected++) {
        const code_pair &row = big5hk2008_unicode_tab[i];
        ASSERT_EQ(row.key, expected->first) << "row " << i;
        ASSERT_EQ(row.value, decoded_inc_value(expected->first, expected->second))
            << std::hex << "0x" << row.key;
        ASSERT_EQ(decode(row.key), &row) << std::hex << "0x" << row.key;
    }
}

// The codes are those of the data (checked above); what they decode to:
TEST(ReverseTable, RowsByDecodedValue)
{
    const struct {
        uint32_t first, last;
        std::size_t rows;
        const char *what;
    } cases[] = {
        {0x0000, 0x007F, 0, "ASCII"},
        {0x0080, 0xFFFF, 16753, "the Basic Multilingual Plane"},
        {0xE000, 0xF8FF, 0, "private use"},
        {0xFFFD, 0xFFFD, 0, "U+FFFD"},
        {0x10000, 0x1FFFF, 0, "plane 1"},
        {0x20000, 0x2FFFF, 1713, "plane 2"},
        {0x30000, 0xFFFEFFFF, 0, "above plane 2"},
        {ICV_PINC_BASE, 0xFFFFFFFF, 4, "pinc values"},
    };
    for (const auto &c : cases) {
        std::size_t n = 0;
        for (int32_t i = 0; i <= reverse_last; i++)
            n += big5hk2008_unicode_tab[i].value >= c.first &&
                 big5hk2008_unicode_tab[i].value <= c.last;
        EXPECT_EQ(n, c.rows) << c.what;
    }
}

TEST(ReverseTable, DecisionsAndTellingRows)
{
    std::vector<code_pair> cases = {
        // of two codes for one box-drawing character, the one encoding does not give
        {0xA27E, 0x256D},
        {0xA2A1, 0x256E},
        {0xA2A4, 0x2550},
        {0xF9E9, 0x255E},
        {0xF9EA, 0x256A},
        {0xF9EB, 0x2561},
        {0xF9FC, 0x2570},
        {0xF9FD, 0x256F},
        {0xF9F9, 0x2550}, // and the one it gives
        // plane 2, compared as full 32-bit values
        {0x9C71, 0x20021},
        {0x87DC, 0x2ADFF},
        {0x8FF0, 0x2F9D4},
        {0x8740, 0x43F0}, // the first row
        {0xFEFE, 0x79D4}, // the last row
        {0xA140, 0x3000},
        {0xA440, 0x4E00},
        {0x87DF, 0x9FCB},
    };
    for (const composed_code &c : COMPOSED_CODES)
        cases.push_back({c.code, c.pinc});
    for (const code_and_char &c : PLAIN_BIG5_CODES)
        cases.push_back({c.code, c.ucs4});
    for (const code_pair &c : cases) {
        const code_pair *row = decode(c.key);
        ASSERT_NE(row, nullptr) << std::hex << "0x" << c.key;
        EXPECT_EQ(row->value, c.value) << std::hex << "0x" << c.key;
    }
}

// The bitmap of the reader: a lead byte and a trail byte of 40..7E are a code
// exactly where the table has a row; the bits past the last pair are clear.
TEST(ReverseTable, LowTrailBitmapHoldsTheCodesWithARow)
{
    size_t set = 0;
    for (unsigned lead = 0x81; lead <= 0xFE; lead++)
        for (unsigned trail = 0x40; trail <= 0x7E; trail++) {
            const unsigned bit = low_trail_code_bit((unsigned char)lead, (unsigned char)trail);
            const bool in_bitmap = (big5hk2008_low_trail_codes[bit / 32] >> bit % 32 & 1) != 0;
            ASSERT_EQ(in_bitmap, decode(lead << 8 | trail) != nullptr)
                << std::hex << "0x" << (lead << 8 | trail);
            set += in_bitmap;
        }
    EXPECT_EQ(set, BIG5HK_LOW_TRAIL_PAIRS - 429);
    for (unsigned bit = BIG5HK_LOW_TRAIL_PAIRS; bit < sizeof big5hk2008_low_trail_codes * 8; bit++)
        ASSERT_EQ(big5hk2008_low_trail_codes[bit / 32] >> bit % 32 & 1, 0u) << "bit " << bit;
}

TEST(ReverseTable, CodesWithoutARow)
{
    for (uint32_t code : {0x0000u, 0x0041u, 0x8140u, 0x86FEu, 0xA3C0u, 0xA3FEu, 0xC8A0u, 0xFEFFu,
                          0xFFFFu, 0xFFFF0002u})
        EXPECT_EQ(decode(code), nullptr) << std::hex << "0x" << code;
}

// Encoding what a code decodes to leads back to it, but for fifteen codes:
// their code points encode to another code, or to none.
TEST(ReverseTable, EveryCodeRoundTripsButTheDecodeOnlyOnes)
{
    const int32_t forward_last = static_cast<int32_t>(std::size(unicode_big5hk2008_tab)) - 1;
    std::set<uint32_t> decode_only;
    for (int32_t i = 0; i <= reverse_last; i++) {
        const code_pair &row = big5hk2008_unicode_tab[i];
        if (row.value >= ICV_PINC_BASE)
            continue; // composition gives the code back
        const code_pair *encoded = find_code_pair(unicode_big5hk2008_tab, forward_last, row.value);
        if (encoded == nullptr || encoded->value != row.key)
            decode_only.insert(row.key);
    }
    EXPECT_EQ(decode_only,
              (std::set<uint32_t>{0xA15A, 0xA1C3, 0xA1C5, 0xA1FE, 0xA240, 0xA27E, 0xA2A1, 0xA2A4,
                                  0xA2CC, 0xA2CE, 0xF9E9, 0xF9EA, 0xF9EB, 0xF9FC, 0xF9FD}));
}

} // namespace
