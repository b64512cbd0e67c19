// The fast paths' generated lookup tables against the codec's own search:
// every code point for the encoding tables (flat for the BMP, two levels
// above), every lead and trail byte for the decoding one, with zero exactly
// where the general pass must decide.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "encodings/BIG5-HKSCS2008.h"
#include "encodings/encoding_common.h"
#include "pairs/big5hkscs2008_fast_tables.h"

namespace
{

constexpr int32_t FORWARD_LAST = (int32_t)std::size(unicode_big5hk2008_tab) - 1;

bool begins_composition(uint32_t cp)
{
    return std::any_of(std::begin(unicode_comp_hk_tab), std::end(unicode_comp_hk_tab),
                       [cp](const comp_row &row) { return row.seq[0] == cp; });
}

TEST(FastTables, EveryCodePointGivesTheCodecsSearchResult)
{
    size_t mapped = 0;
    for (uint32_t cp = 0; cp <= 0x10FFFF; cp++) {
        uint32_t want = 0;
        if (cp == 0 || cp == 0xFEFF || begins_composition(cp))
            want = 0; // left to the general pass
        else if (cp < 0x80)
            want = cp;
        else if (const code_pair *row = find_code_pair(unicode_big5hk2008_tab, FORWARD_LAST, cp))
            want = row->value;
        // The flat table for the BMP, the two levels above it.
        const uint32_t entry = cp < FAST_ENCODE_BMP_LEN ? big5hk2008_fast_encode_bmp[cp]
                                                        : fast_encode_supplementary(cp);
        ASSERT_EQ(entry, want) << std::hex << "U+" << cp;
        ASSERT_EQ(fast_encode_lookup(cp), want) << std::hex << "U+" << cp;
        // What the packing of codes relies on: a low byte never zero, a high
        // byte zero exactly for one-byte codes.
        if (want != 0) {
            ASSERT_TRUE((want & 0xFF) != 0 && (want > 0xFF) == (want >= 0x80))
                << std::hex << "U+" << cp << " code " << want;
        }
        mapped += want >= 0x100;
    }
    // Every key once (eight box-drawing keys have two rows, U+FFFD seven) less
    // the two composition letters.
    EXPECT_EQ(mapped, 18470u - 8 - 6 - 2);
}

TEST(FastTables, EveryLeadAndTrailGivesTheCodecsCodePoint)
{
    size_t mapped = 0;
    for (unsigned lead = 0x80; lead <= 0xFF; lead++) {
        for (unsigned trail = 0; trail <= 0xFF; trail++) {
            const uint32_t code = lead << 8 | trail;
            uint32_t want = 0;
            uint32_t ucs4[1];
            size_t len = 0;
            if (is_big5hk_lead((unsigned char)lead) && is_big5hk_trail((unsigned char)trail) &&
                big5hk2008_inc_to_ucs4(ucs4, &len, code) > 0 && ucs4[0] < ICV_PINC_BASE)
                want = ucs4[0];
            ASSERT_EQ(fast_decode_lookup(lead, trail), want) << std::hex << "code " << code;
            mapped += want != 0;
        }
    }
    // Every code of the data once, less the four that stand for two code points.
    EXPECT_EQ(mapped, (size_t)big5hk2008_unicode_tab_rows - 4);
}

} // namespace
