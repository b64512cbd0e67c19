// The UTF-8 codec through utf8_desc: where an ill-formed unit ends (maximal
// subparts), the bytes of the boundary values, and every pair of first and
// second bytes against the table of well-formed sequences.
#include <errno.h>

#include <vector>

#include <gtest/gtest.h>

#include "codec_test_support.h"
#include "icv/generic_iconv.h"
#include "unicode_codec_test_support.h"

namespace
{

const encoding_desc &utf8 = utf8_desc;

struct units_case {
    std::vector<unsigned char> in;
    std::vector<read_unit> units;
};

TEST(Utf8Reader, IllFormedInputIsCutIntoMaximalSubparts)
{
    const units_case cases[] = {
        // The vectors of the Unicode Standard's examples.
        {{0x61, 0xF1, 0x80, 0x80, 0xE1, 0x80, 0xC2, 0x62, 0x80, 0x63, 0x80, 0xBF, 0x64},
         {chr(0x61, 1), illegal(3), illegal(2), illegal(1), chr(0x62, 1), illegal(1), chr(0x63, 1),
          illegal(1), illegal(1), chr(0x64, 1)}},
        {{0xC0, 0xAF, 0xE0, 0x80, 0xBF, 0xF0, 0x81, 0x82, 0x41},
         {illegal(1), illegal(1), illegal(1), illegal(1), illegal(1), illegal(1), illegal(1),
          illegal(1), chr(0x41, 1)}},
        {{0xED, 0xA0, 0x80, 0xED, 0xBF, 0xBF, 0xED, 0xAF, 0x41},
         {illegal(1), illegal(1), illegal(1), illegal(1), illegal(1), illegal(1), illegal(1),
          illegal(1), chr(0x41, 1)}},
        {{0xF4, 0x91, 0x92, 0x93, 0xFF, 0x41, 0x80, 0xBF, 0x42},
         {illegal(1), illegal(1), illegal(1), illegal(1), illegal(1), chr(0x41, 1), illegal(1),
          illegal(1), chr(0x42, 1)}},
        {{0xE1, 0x80, 0xE2, 0xF0, 0x91, 0x92, 0xF1, 0xBF, 0x41},
         {illegal(2), illegal(1), illegal(3), illegal(2), chr(0x41, 1)}},
        // Overlong forms of "/" and of U+07FF, U+FFFF.
        {{0xC1, 0xBF, 0xE0, 0x9F, 0xBF, 0xF0, 0x8F, 0xBF, 0xBF},
         {illegal(1), illegal(1), illegal(1), illegal(1), illegal(1), illegal(1), illegal(1),
          illegal(1), illegal(1)}},
        // Above U+10FFFF, and bytes that never occur.
        {{0xF4, 0x90, 0x80, 0x80, 0xF5, 0x80, 0xF8, 0xFE},
         {illegal(1), illegal(1), illegal(1), illegal(1), illegal(1), illegal(1), illegal(1),
          illegal(1)}},
        // A good prefix ended by a byte that starts something else, which is read again.
        {{0xC3, 0x41, 0xE4, 0xB8, 0xC3, 0xA9, 0xF0, 0xA0, 0x80, 0xF0, 0xA0, 0x80, 0xA1},
         {illegal(1), chr(0x41, 1), illegal(2), chr(0xE9, 2), illegal(3), chr(0x20021, 4)}},
        // The last well-formed values beside the ill-formed ones.
        {{0xED, 0x9F, 0xBF, 0xEE, 0x80, 0x80, 0xF4, 0x8F, 0xBF, 0xBF},
         {chr(0xD7FF, 3), chr(0xE000, 3), chr(0x10FFFF, 4)}},
        // U+FFFE and U+FFFF are characters, U+FEFF is none.
        {{0xEF, 0xBF, 0xBE, 0xEF, 0xBF, 0xBF, 0xEF, 0xBB, 0xBF},
         {chr(0xFFFE, 3), chr(0xFFFF, 3), chr(ICV_NO_CHAR, 3)}},
        // A well-formed prefix at the end is cut, whatever came before it.
        {{0x41, 0xF0, 0xA0, 0x80}, {chr(0x41, 1), CUT}},
        {{0x80, 0xE1}, {illegal(1), CUT}},
        {{0xF4, 0x8F}, {CUT}},
        // ... but an ill-formed one is illegal even at the end.
        {{0xF4, 0x90}, {illegal(1), illegal(1)}},
        {{0xE0, 0x80}, {illegal(1), illegal(1)}},
    };
    for (const units_case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.in));
        EXPECT_EQ(read_units(utf8, c.in), c.units);
    }
}

struct bytes_case {
    uint32_t u;
    std::vector<unsigned char> bytes;
};

TEST(Utf8Codec, BoundaryValuesReadAndWriteAsTheirBytes)
{
    const bytes_case cases[] = {
        {0x0000, {0x00}},
        {0x007F, {0x7F}},
        {0x0080, {0xC2, 0x80}},
        {0x07FF, {0xDF, 0xBF}},
        {0x0800, {0xE0, 0xA0, 0x80}},
        {0x0FFF, {0xE0, 0xBF, 0xBF}},
        {0x1000, {0xE1, 0x80, 0x80}},
        {0xD7FF, {0xED, 0x9F, 0xBF}},
        {0xE000, {0xEE, 0x80, 0x80}},
        {0xFFFD, {0xEF, 0xBF, 0xBD}},
        {0xFFFF, {0xEF, 0xBF, 0xBF}},
        {0x10000, {0xF0, 0x90, 0x80, 0x80}},
        {0x3FFFF, {0xF0, 0xBF, 0xBF, 0xBF}},
        {0x40000, {0xF1, 0x80, 0x80, 0x80}},
        {0x100000, {0xF4, 0x80, 0x80, 0x80}},
        {0x10FFFF, {0xF4, 0x8F, 0xBF, 0xBF}},
    };
    generic_iconv_state st{};
    for (const bytes_case &c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.u);
        EXPECT_EQ(read_units(utf8, c.bytes),
                  (std::vector<read_unit>{chr(c.u, (int)c.bytes.size())}));
        unsigned char out[4];
        ASSERT_EQ(utf8.output_char(&st, c.u, out, sizeof out), (int)c.bytes.size());
        EXPECT_EQ(std::vector<unsigned char>(out, out + c.bytes.size()), c.bytes);
    }
}

// The rows of the well-formed table: first bytes, the second byte's range,
// the length. Every later byte is 80..BF.
struct well_formed_row {
    unsigned first_lo, first_hi, second_lo, second_hi;
    int length;
};
const well_formed_row WELL_FORMED[] = {
    {0x00, 0x7F, 0, 0, 1},       {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3},
    {0xE1, 0xEC, 0x80, 0xBF, 3}, {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3},
    {0xF0, 0xF0, 0x90, 0xBF, 4}, {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
};

// Every first byte with every second byte, completed by 80s: a character of
// the row's length, or an illegal first byte alone.
TEST(Utf8Reader, EveryFirstAndSecondByteFollowsTheTable)
{
    generic_iconv_state st{};
    for (unsigned b0 = 0; b0 < 256; b0++) {
        const well_formed_row *row = nullptr;
        for (const well_formed_row &r : WELL_FORMED)
            if (b0 >= r.first_lo && b0 <= r.first_hi)
                row = &r;
        for (unsigned b1 = 0; b1 < 256; b1++) {
            const unsigned char in[4] = {(unsigned char)b0, (unsigned char)b1, 0x80, 0x80};
            const bool well_formed =
                row && (row->length == 1 || (b1 >= row->second_lo && b1 <= row->second_hi));
            st._errno = 0;
            uint32_t inc = UNTOUCHED;
            const int n = utf8.read_char(&st, in, sizeof in, &inc);
            if (well_formed) {
                ASSERT_EQ(n, row->length) << std::hex << b0 << " " << b1;
                ASSERT_EQ(st._errno, 0) << std::hex << b0 << " " << b1;
            } else {
                ASSERT_EQ(n, 1) << std::hex << b0 << " " << b1;
                ASSERT_EQ(st._errno, EILSEQ) << std::hex << b0 << " " << b1;
            }
        }
    }
}

} // namespace
