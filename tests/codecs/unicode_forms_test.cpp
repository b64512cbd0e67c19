// What the five Unicode descriptors (UTF-8, UTF-16BE/LE, UTF-32BE/LE) have in
// common: their constant slots, the translation to and from UCS-4 with pinc
// values passing through, the writers' limits, U+FEFF and hex-sequence text.
#include <errno.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "codec_test_support.h"
#include "icv/generic_iconv.h"
#include "unicode_codec_test_support.h"

namespace
{

class UnicodeFormTest : public ::testing::TestWithParam<unicode_form>
{
protected:
    const encoding_desc &desc = *GetParam().desc;
    generic_iconv_state st{};
};

INSTANTIATE_TEST_SUITE_P(forms, UnicodeFormTest, ::testing::ValuesIn(UNICODE_FORMS),
                         unicode_form_test_name);

// The two hex prefixes the engine takes from the descriptor, as the codec
// writes them: "NI--" and "IL--" in the form.
TEST_P(UnicodeFormTest, HexPrefixesAreWrittenAsAsciiText)
{
    EXPECT_EQ(written_ucs4(desc, st, desc.non_id_prefix, desc.non_id_prefix_len),
              glibc_converted(utf32be_bytes({'N', 'I', '-', '-'}), GetParam().name, "UTF-32BE"));
    EXPECT_EQ(written_ucs4(desc, st, desc.illegal_prefix, desc.illegal_prefix_len),
              glibc_converted(utf32be_bytes({'I', 'L', '-', '-'}), GetParam().name, "UTF-32BE"));
}

// The replacement U+FFFD is written as the form's own bytes.
TEST_P(UnicodeFormTest, ReplacementCharacterIsUFFFD)
{
    uint32_t inc = UNTOUCHED;
    ASSERT_EQ(desc.ucs4_to_inc(&inc, desc.non_id_chars, 4), 4);
    EXPECT_EQ(write_all(desc, {inc}),
              glibc_converted(utf32be_bytes({0xFFFD}), GetParam().name, "UTF-32BE"));
}

struct translation_case {
    uint32_t value;
    bool has_form; // both ways: the value itself, 4
};

const translation_case TRANSLATION_CASES[] = {
    {0x0000, true},     {0x007F, true},      {0x0080, true},       {0xD7FF, true},
    {0xD800, false},    {0xDBFF, false},     {0xDC00, false},      {0xDFFF, false},
    {0xE000, true},     {0xFEFF, true},      {0xFFFD, true},       {0xFFFE, true},
    {0xFFFF, true},     {0x10000, true},     {0x20021, true},      {0x10FFFF, true},
    {0x110000, false},  {0x7FFFFFFF, false}, {0xFFFEFFFF, false},  {0xFFFF0000, true},
    {0xFFFF0003, true}, {0xFFFFFFFE, true},  {ICV_NO_CHAR, false},
};

// Scalar values and pinc values (0xFFFF0000..0xFFFFFFFE) stand for themselves
// both ways; surrogates, values above U+10FFFF and ICV_NO_CHAR have no form.
TEST_P(UnicodeFormTest, TranslationKeepsScalarValuesAndPincs)
{
    for (const translation_case &c : TRANSLATION_CASES) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.value);
        uint32_t ucs4[2] = {UNTOUCHED, UNTOUCHED};
        size_t len = 99;
        EXPECT_EQ(desc.inc_to_ucs4(ucs4, &len, c.value), c.has_form ? 4 : -1);
        EXPECT_EQ(ucs4[0], c.has_form ? c.value : UNTOUCHED);
        EXPECT_EQ(ucs4[1], UNTOUCHED);
        EXPECT_EQ(len, c.has_form ? 4u : 99u);

        uint32_t inc = UNTOUCHED;
        EXPECT_EQ(desc.ucs4_to_inc(&inc, &c.value, 4), c.has_form ? 4 : 0);
        EXPECT_EQ(inc, c.has_form ? c.value : UNTOUCHED);
    }
}

// A longer string gives its first value; fewer than 4 bytes are not read.
TEST_P(UnicodeFormTest, Ucs4ToIncOfOtherLengths)
{
    const uint32_t two[2] = {0x20021, 0x41};
    uint32_t inc = UNTOUCHED;
    EXPECT_EQ(desc.ucs4_to_inc(&inc, two, 8), 4);
    EXPECT_EQ(inc, 0x20021u);
    for (size_t len = 0; len < 4; len++) {
        inc = UNTOUCHED;
        EXPECT_EQ(desc.ucs4_to_inc(&inc, two, len), 0) << len;
        EXPECT_EQ(inc, UNTOUCHED);
    }
}

// A value with no form is refused without a byte written or _errno set.
TEST_P(UnicodeFormTest, WriterRefusesValuesWithoutAForm)
{
    for (uint32_t v : {0xD800u, 0xDFFFu, 0x110000u, 0xFFFF0000u, ICV_NO_CHAR}) {
        unsigned char out[8];
        memset(out, 0xAA, sizeof out);
        EXPECT_EQ(desc.output_char(&st, v, out, sizeof out), -1) << std::hex << v;
        EXPECT_EQ(st._errno, 0);
        EXPECT_EQ(out[0], 0xAA);
    }
}

// Short of room by any amount: E2BIG, nothing written; exactly enough: written.
TEST_P(UnicodeFormTest, WriterReportsE2bigWhenRoomIsShort)
{
    for (uint32_t u : {0x41u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
        SCOPED_TRACE(::testing::Message() << std::hex << u);
        const std::vector<unsigned char> bytes = write_all(desc, {u});
        for (size_t room = 0; room < bytes.size(); room++) {
            st._errno = 0;
            unsigned char out[8];
            memset(out, 0xAA, sizeof out);
            EXPECT_EQ(desc.output_char(&st, u, out, room), 0) << room;
            EXPECT_EQ(st._errno, E2BIG);
            EXPECT_EQ(out[0], 0xAA);
        }
        st._errno = 0;
        unsigned char out[8];
        EXPECT_EQ(desc.output_char(&st, u, out, bytes.size()), (int)bytes.size());
        EXPECT_EQ(st._errno, 0);
    }
}

// U+FEFF is consumed wherever it stands, first and last included, and
// produces nothing; the writer starts without a byte-order mark.
TEST_P(UnicodeFormTest, UFEFFProducesNothingAnywhere)
{
    const std::vector<unsigned char> in =
        write_all(desc, {0xFEFF, 0x41, 0xFEFF, 0xFEFF, 0x20021, 0xFEFF});
    std::vector<uint32_t> chars;
    for (const read_unit &u : read_units(desc, in)) {
        ASSERT_EQ(u.err, 0) << u;
        if (u.inc != ICV_NO_CHAR)
            chars.push_back(u.inc);
    }
    EXPECT_EQ(chars, (std::vector<uint32_t>{0x41, 0x20021}));
    EXPECT_EQ(write_all(desc, {0x41}),
              glibc_converted(utf32be_bytes({0x41}), GetParam().name, "UTF-32BE"));
}

// Prefixes and digits are compared as code points, so hex text in any form
// reads as the same incs.
TEST_P(UnicodeFormTest, HexSequenceTextReadsAsPrefixAndDigits)
{
    const std::vector<uint32_t> text = {'I', 'L', '-', '-', 'e', 'D', 'N', 'I', '-', '-', '0', 'f'};
    std::vector<uint32_t> incs;
    for (const read_unit &u : read_units(desc, write_all(desc, text)))
        incs.push_back(u.inc);
    ASSERT_EQ(incs, text);
    EXPECT_TRUE(std::equal(desc.illegal_prefix, desc.illegal_prefix + 4, incs.begin()));
    EXPECT_TRUE(std::equal(desc.non_id_prefix, desc.non_id_prefix + 4, incs.begin() + 6));
    EXPECT_EQ(desc.hex_to_int(incs[4]), 14);
    EXPECT_EQ(desc.hex_to_int(incs[5]), 13);
    EXPECT_EQ(desc.hex_to_int(incs[10]), 0);
    EXPECT_EQ(desc.hex_to_int(incs[11]), 15);
}

TEST_P(UnicodeFormTest, ReadWithoutInputFailsItsAssertion)
{
    const std::string pattern =
        assertion_pattern(GetParam().reader, "st != NULL && inbuf != NULL && inbytesleft != 0");
    const unsigned char in[4] = {0, 0, 0, 0x41};
    uint32_t inc;
    EXPECT_DEATH(desc.read_char(nullptr, in, 4, &inc), pattern);
    EXPECT_DEATH(desc.read_char(&st, nullptr, 4, &inc), pattern);
    EXPECT_DEATH(desc.read_char(&st, in, 0, &inc), pattern);
}

} // namespace
