// The Big5-HKSCS:2008 codec linked with the full reverse table, as in a
// module that reads Big5: every code through the reader and
// big5hk2008_inc_to_ucs4, against the reference worked out from the data file.
#include <errno.h>
#include <stdint.h>

#include <vector>

#include <gtest/gtest.h>

#include "codec_test_support.h"
#include "encodings/BIG5-HKSCS2008.h"
#include "icv/generic_iconv.h"
#include "decoding_reference.h"

namespace
{

const encoding_desc &big5hk = big5hk2008_desc;

// The UCS-4 value of an inc: 4 and the value, or 0 with nothing written.
struct decoded {
    int result;
    uint32_t u;
};

decoded inc_to_ucs4(uint32_t inc)
{
    uint32_t ucs4[2] = {UNTOUCHED, UNTOUCHED};
    size_t len = 99;
    const int r = big5hk.inc_to_ucs4(ucs4, &len, inc);
    EXPECT_EQ(ucs4[1], UNTOUCHED);
    EXPECT_EQ(len, r ? 4u : 99u);
    return {r, ucs4[0]};
}

// Every lead and trail pair, as a two-byte inc and as the reader's inc: a code
// of the data gives its code point (a composed code its pinc, both ways), any
// other code no mapping. The reader reads a code without a character whose
// trail byte is ASCII as its lead byte alone, illegal, so that the ASCII byte
// is read again; with a trail byte of A1..FE it reads the code.
TEST(Big5hk2008Decoding, EveryCodeAgainstTheReference)
{
    const decoding_map &reference = decoding_reference();
    size_t mapped = 0, lead_alone = 0;
    for (unsigned lead = 0x81; lead <= 0xFE; lead++) {
        for (unsigned trail = 0x40; trail <= 0xFE; trail++) {
            if (!is_big5hk_trail((unsigned char)trail))
                continue;
            const uint32_t code = lead << 8 | trail;
            SCOPED_TRACE(::testing::Message() << std::hex << "0x" << code);
            const unsigned char bytes[2] = {(unsigned char)lead, (unsigned char)trail};
            auto it = reference.find(code);
            const decoded want = it == reference.end()
                                     ? decoded{0, UNTOUCHED}
                                     : decoded{4, decoded_inc_value(code, it->second)};
            mapped += it != reference.end();

            generic_iconv_state st{};
            uint32_t inc = UNTOUCHED;
            const int n = big5hk.read_char(&st, bytes, 2, &inc);
            if (it == reference.end() && trail < 0x80) {
                lead_alone++;
                ASSERT_EQ(n, 1);
                ASSERT_EQ(st._errno, EILSEQ);
                ASSERT_EQ(inc, UNTOUCHED);
                inc = code; // the mapping still has no row for it
            } else {
                ASSERT_EQ(n, 2);
                ASSERT_EQ(st._errno, 0);
            }
            for (uint32_t form : {code, inc}) {
                const decoded got = inc_to_ucs4(form);
                ASSERT_EQ(got.result, want.result) << std::hex << "inc 0x" << form;
                ASSERT_EQ(got.u, want.u) << std::hex << "inc 0x" << form;
            }
        }
    }
    EXPECT_EQ(mapped, reference.size());
    // 6 * 63 codes of the user-defined area (leads 81..86), 51 unassigned ones.
    EXPECT_EQ(lead_alone, 429u);
}

// ASCII needs no table, and of four bytes only the first two count.
TEST(Big5hk2008Decoding, AsciiAndFourByteForms)
{
    EXPECT_EQ(inc_to_ucs4(0x41).u, 0x41u);
    EXPECT_EQ(inc_to_ucs4(0x00).u, 0x00u);
    const decoded four = inc_to_ucs4(0x9C710000);
    EXPECT_EQ(four.result, 4);
    EXPECT_EQ(four.u, 0x20021u);
}

} // namespace
