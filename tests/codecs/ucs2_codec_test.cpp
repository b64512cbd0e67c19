// The UCS-2BE codec through ucs2be_desc: reading, writing, translation, the
// user-data block and the hexadecimal digit test.
#include <errno.h>
#include <stdlib.h>

#include <vector>

#include <gtest/gtest.h>

#include "codec_test_support.h"
#include "encodings/UCS-2.h"
#include "icv/generic_iconv.h"
#include "sweep_sample.h"

namespace
{

// Runs the UCS-2BE codec through its descriptor, then compares the replacement text, the prefixes
// and the hex digit slots of several descriptors. A unit is two bytes, high byte first, and its
// inc is the code point itself, so translation to and from UCS-4 comes down to what is let
// through. Reading and writing each keep a state word in a user-data block of their own, reached
// through the handle. The tests therefore call init_udata before a read or write and free both
// blocks at the end.
const encoding_desc &ucs2 = ucs2be_desc;

// A handle with user data on both sides, as an open conversion has.
class Ucs2Handle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(ucs2.init_udata(&st.from_enc_udata), 1);
        ASSERT_EQ(ucs2.init_udata(&st.to_enc_udata), 1);
    }
    // GoogleTest runs this even when an assertion in SetUp failed. The handle starts zeroed and
    // free accepts null, so a block that was not made does no harm.
    void TearDown() override
    {
        free(st.from_enc_udata);
        free(st.to_enc_udata);
    }
    generic_iconv_state st{};
};

TEST_F(Ucs2Handle, ReadCharCases)
{
    // expect_reads copies the handle for each case, but the copies point to the same user-data
    // blocks, so the state word set up by the first read stays set up for the rest. FF FE is an
    // illegal unit and does not switch the byte order; D7FF and E000 are the legal neighbours of
    // the surrogates.
    expect_reads(ucs2.read_char, st,
                 {
                     {{0x00, 0x41}, 2, 0, 0x41},
                     {{0x00, 0x00}, 2, 0, 0},
                     {{0x00, 0x41, 0x00, 0x42}, 2, 0, 0x41},
                     {{0x4E, 0x00}, 2, 0, 0x4E00},
                     {{0xD7, 0xFF}, 2, 0, 0xD7FF},
                     {{0xE0, 0x00}, 2, 0, 0xE000},
                     {{0xFF, 0xFD}, 2, 0, 0xFFFD},
                     {{0xFE, 0xFF}, 2, 0, ICV_NO_CHAR},
                     {{0xFF, 0xFE}, 2, EILSEQ, UNTOUCHED},
                     {{0xFF, 0xFF}, 2, EILSEQ, UNTOUCHED},
                     {{0xD8, 0x00}, 2, EILSEQ, UNTOUCHED},
                     {{0xDB, 0xFF}, 2, EILSEQ, UNTOUCHED},
                     {{0xDC, 0x00}, 2, EILSEQ, UNTOUCHED},
                     {{0xDF, 0xFF}, 2, EILSEQ, UNTOUCHED},
                     {{0x00}, 0, EINVAL, UNTOUCHED},
                     {{0xFE}, 0, EINVAL, UNTOUCHED},
                 });
}

// Every unit reads by itself: a U+FEFF anywhere is consumed without output.
TEST_F(Ucs2Handle, ByteOrderMarksAnywhereProduceNothing)
{
    const std::vector<unsigned char> in = {0xFE, 0xFF, 0x00, 0x41, 0xFE, 0xFF,
                                           0xFE, 0xFF, 0x00, 0x42, 0xFE, 0xFF};
    std::vector<uint32_t> chars;
    for (size_t pos = 0; pos < in.size();) {
        uint32_t inc = UNTOUCHED;
        int n = ucs2.read_char(&st, in.data() + pos, in.size() - pos, &inc);
        // This also keeps the loop finite, since a count of 0 would leave pos where it is.
        ASSERT_EQ(n, 2);
        ASSERT_EQ(st._errno, 0);
        if (inc != ICV_NO_CHAR)
            chars.push_back(inc);
        pos += (size_t)n;
    }
    EXPECT_EQ(chars, (std::vector<uint32_t>{0x41, 0x42}));
}

// Every unit either reads as itself or is one of the three exceptions.
TEST_F(Ucs2Handle, EveryUnitReadsAsItsCodePoint)
{
    ICV_SWEEP_SAMPLER(sample, 0, 0xFFFF, telling_code_points());
    for (uint32_t u = 0; u <= 0xFFFF; u++) {
        if (!sample.takes(u))
            continue;
        const unsigned char in[2] = {(unsigned char)(u >> 8), (unsigned char)u};
        // An illegal unit in the round before leaves EILSEQ in the shared handle, and the check
        // for 0 below would then fail.
        st._errno = 0;
        uint32_t inc = UNTOUCHED;
        ASSERT_EQ(ucs2.read_char(&st, in, 2, &inc), 2) << std::hex << u;
        // FEFF is not in this group: it raises no error and is told apart by its inc alone.
        bool illegal = (u >= 0xD800 && u <= 0xDFFF) || u >= 0xFFFE;
        if (illegal) {
            ASSERT_EQ(st._errno, EILSEQ) << std::hex << u;
        } else {
            ASSERT_EQ(st._errno, 0) << std::hex << u;
            ASSERT_EQ(inc, u == 0xFEFF ? ICV_NO_CHAR : u) << std::hex << u;
        }
    }
}

TEST_F(Ucs2Handle, OutputCharWritesBigEndianOrReportsE2big)
{
    expect_writes(ucs2.output_char, st,
                  {
                      {0x00E9, 2, 2, 0, {0x00, 0xE9}},
                      {0x4E00, 8, 2, 0, {0x4E, 0x00}},
                      {0x0000, 2, 2, 0, {0x00, 0x00}},
                      {0xFFFD, 2, 2, 0, {0xFF, 0xFD}},
                      {0x00E9, 1, 0, E2BIG, {}},
                      {0x00E9, 0, 0, E2BIG, {}},
                  });
}

TEST(Ucs2Translation, IncToUcs4PassesEveryIncButNoChar)
{
    for (uint32_t inc : {0x0u, 0x41u, 0xFFFDu, 0xFFFF0000u, 0xFFFF0002u, 0xFFFFFFFEu}) {
        uint32_t ucs4[2] = {UNTOUCHED, UNTOUCHED};
        size_t len = 0;
        EXPECT_EQ(ucs2.inc_to_ucs4(ucs4, &len, inc), 4) << std::hex << inc;
        EXPECT_EQ(ucs4[0], inc);
        EXPECT_EQ(ucs4[1], UNTOUCHED);
        EXPECT_EQ(len, 4u);
    }
    uint32_t ucs4 = UNTOUCHED;
    size_t len = 99;
    // The result is -1 and not the 0 that the Big5 codec gives for a code without a mapping, so a
    // caller can tell a consumed mark from a character that cannot be converted.
    EXPECT_EQ(ucs2.inc_to_ucs4(&ucs4, &len, ICV_NO_CHAR), -1);
    EXPECT_EQ(ucs4, UNTOUCHED);
    EXPECT_EQ(len, 99u);
}

// A pinc passes through for an expanding engine to write as its code points.
TEST(Ucs2Translation, Ucs4ToIncTakesBmpCharactersAndPincs)
{
    struct case_ {
        uint32_t u;
        int result;
    };
    // U+FEFF is accepted here, although the reader turns the same unit into ICV_NO_CHAR. 0x10000
    // is the first value that two bytes cannot hold, and 0xFFFFFFFF lies just past the last pinc
    // accepted.
    const case_ cases[] = {
        {0x0000, 4},     {0x0041, 4},     {0xD7FF, 4},   {0xE000, 4},     {0xFEFF, 4},
        {0xFFFD, 4},     {0xD800, 0},     {0xDC00, 0},   {0xDFFF, 0},     {0xFFFE, 0},
        {0xFFFF, 0},     {0x10000, 0},    {0x10FFFF, 0}, {0xFFFF0000, 4}, {0xFFFF0003, 4},
        {0xFFFFFFFE, 4}, {0xFFFFFFFF, 0},
    };
    for (const case_ &c : cases) {
        SCOPED_TRACE(c.u);
        uint32_t inc = UNTOUCHED;
        EXPECT_EQ(ucs2.ucs4_to_inc(&inc, &c.u, 4), c.result);
        EXPECT_EQ(inc, c.result ? c.u : UNTOUCHED);
    }
}

// A string of several values gives its first one; fewer than 4 bytes hold no
// value and are not read.
TEST(Ucs2Translation, Ucs4ToIncOfOtherLengths)
{
    const uint32_t two[2] = {0x41, 0x42};
    uint32_t inc = UNTOUCHED;
    EXPECT_EQ(ucs2.ucs4_to_inc(&inc, two, 8), 4);
    EXPECT_EQ(inc, 0x41u);

    // The 0x41 behind it must not be taken in its place: a refused first value ends the call.
    const uint32_t beyond_bmp_first[2] = {0x10000, 0x41};
    inc = UNTOUCHED;
    EXPECT_EQ(ucs2.ucs4_to_inc(&inc, beyond_bmp_first, 8), 0);
    EXPECT_EQ(inc, UNTOUCHED);

    for (size_t len = 0; len < 4; len++) {
        inc = UNTOUCHED;
        EXPECT_EQ(ucs2.ucs4_to_inc(&inc, two, len), 0) << len;
        EXPECT_EQ(inc, UNTOUCHED);
    }
}

// The state word: cleared at init, set up by the first read or write, cleared
// again (same block) at every re-init; bits beyond the three fields survive.
TEST(Ucs2UserData, LifecycleOfTheStateWord)
{
    generic_iconv_state st{};
    ASSERT_EQ(ucs2.init_udata(&st.from_enc_udata), 1);
    ASSERT_EQ(ucs2.init_udata(&st.to_enc_udata), 1);
    ASSERT_NE(st.from_enc_udata, nullptr);
    ASSERT_NE(st.from_enc_udata, st.to_enc_udata);
    void *const from_block = st.from_enc_udata;
    // These references point into the blocks, so the effect of later calls is seen through them.
    // They stay valid across the re-init because it keeps the block.
    uint32_t &from = static_cast<ucs2_udata *>(st.from_enc_udata)->state;
    uint32_t &to = static_cast<ucs2_udata *>(st.to_enc_udata)->state;
    EXPECT_EQ(from & UCS2_STATE_FIELDS, 0u);
    EXPECT_EQ(to & UCS2_STATE_FIELDS, 0u);

    // A lone byte fails before the set-up.
    const unsigned char lone[1] = {0x00};
    uint32_t inc;
    EXPECT_EQ(ucs2.read_char(&st, lone, 1, &inc), 0);
    EXPECT_EQ(from & UCS2_STATE_FIELDS, 0u);
    st._errno = 0;

    const unsigned char a[2] = {0x00, 0x41};
    ASSERT_EQ(ucs2.read_char(&st, a, 2, &inc), 2);
    EXPECT_EQ(from & UCS2_STATE_FIELDS, UCS2_STATE_SET_UP);
    EXPECT_EQ(to & UCS2_STATE_FIELDS, 0u) << "a read set up the writing side";

    // The writing side is set up even when the write then finds no room.
    unsigned char out[2];
    EXPECT_EQ(ucs2.output_char(&st, 0x41, out, 1), 0);
    EXPECT_EQ(to & UCS2_STATE_FIELDS, UCS2_STATE_SET_UP);
    st._errno = 0;

    // Marks bits outside the three fields, so that the comparison after the re-init shows the
    // clearing is done by mask and not by zeroing the word.
    from |= 0xABCD0000u;
    ASSERT_EQ(ucs2.init_udata(&st.from_enc_udata), 1);
    EXPECT_EQ(st.from_enc_udata, from_block) << "re-init must reuse the block";
    EXPECT_EQ(from, 0xABCD0000u);

    // Set up anew, and still big-endian.
    const unsigned char e9[2] = {0x00, 0xE9};
    ASSERT_EQ(ucs2.read_char(&st, e9, 2, &inc), 2);
    EXPECT_EQ(inc, 0xE9u);
    EXPECT_EQ(from, 0xABCD0000u | UCS2_STATE_SET_UP);

    free(st.from_enc_udata);
    free(st.to_enc_udata);
}

TEST(Ucs2UserData, SetUpHelpersTouchOnlyTheThreeFields)
{
    // FF FE is the byte order mark of little-endian text, the input most likely to sway a codec
    // that guesses.
    const unsigned char ff_fe[2] = {0xFF, 0xFE};
    // The starting words have their low bits clear, set or mixed, so leftovers in the fields must
    // be overwritten and not just added to.
    for (uint32_t before : {0x0u, 0xFFFu, 0xFFFFF000u, 0x12345678u}) {
        uint32_t word = before;
        assign_endianness(&word);
        EXPECT_EQ(word, (before & ~UCS2_STATE_FIELDS) | UCS2_STATE_SET_UP);
        uint32_t detected = word;
        detect_endianness(&detected, ff_fe);
        EXPECT_EQ(detected, word) << "the input must not change the byte order";
        word = before;
        // Starts again from the raw word: this one call must end where assign_endianness followed
        // by detect_endianness did.
        set_endianness(&word, ff_fe);
        EXPECT_EQ(word, (before & ~UCS2_STATE_FIELDS) | UCS2_STATE_SET_UP);
    }
}

// One character value and its digit value, or -1. Some rows have a digit in the low byte alone,
// such as 0x130 with 0x30 and 0x141 with 0x41, so a slot that cuts its argument to a byte fails.
// Others sit just outside the digit ranges, such as '/' and ':' around 0..9.
struct hex_case {
    uint32_t c;
    int value;
};

// Shared by every descriptor: their hex_to_int slots behave identically.
const hex_case HEX_CASES[] = {
    {'0', 0},     {'9', 9},     {'A', 10},        {'F', 15},        {'a', 10},
    {'f', 15},    {'/', -1},    {':', -1},        {'@', -1},        {'G', -1},
    {'`', -1},    {'g', -1},    {0, -1},          {0x130, -1},      {0x141, -1},
    {0xFF10, -1}, {0xFF21, -1}, {0xFFFF0030, -1}, {0xFFFFFFFF, -1},
};

// The replacement character and the two hex prefixes that the engine takes
// from both descriptors, as the codecs write them: ASCII text.
TEST(Descriptors, ReplacementIsAQuestionMarkAndPrefixesAreIlAndNi)
{
    const struct {
        const encoding_desc *desc;
        std::vector<unsigned char> question_mark, ni, il;
    } rows[] = {
        {&ucs2be_desc,
         {0x00, '?'},
         {0, 'N', 0, 'I', 0, '-', 0, '-'},
         {0, 'I', 0, 'L', 0, '-', 0, '-'}},
        {&big5hk2008_desc, {'?'}, {'N', 'I', '-', '-'}, {'I', 'L', '-', '-'}},
    };
    for (const auto &r : rows) {
        const encoding_desc &d = *r.desc;
        generic_iconv_state st{};
        // A descriptor may have no init_udata; then to_enc_udata stays null and the free below
        // does nothing.
        if (d.init_udata) {
            ASSERT_EQ(d.init_udata(&st.to_enc_udata), 1);
        }
        // The descriptor holds its text as UCS-4 values with the length in bytes, so a length of 4
        // is one question mark, written as 00 3F in UCS-2BE and as 3F in Big5.
        EXPECT_EQ(written_ucs4(d, st, d.non_id_chars, d.non_id_chars_len), r.question_mark);
        EXPECT_EQ(written_ucs4(d, st, d.non_id_prefix, d.non_id_prefix_len), r.ni);
        EXPECT_EQ(written_ucs4(d, st, d.illegal_prefix, d.illegal_prefix_len), r.il);
        free(st.to_enc_udata);
    }
}

TEST(HexToInt, EveryDescriptorReadsAsciiHexDigits)
{
    for (const encoding_desc *desc : {&ucs2be_desc, &big5hk2008_desc, &utf8_desc, &utf16be_desc,
                                      &utf16le_desc, &utf32be_desc, &utf32le_desc}) {
        for (const hex_case &c : HEX_CASES)
            EXPECT_EQ(desc->hex_to_int(c.c), c.value) << std::hex << c.c;
        for (uint32_t c = '0'; c <= '9'; c++)
            EXPECT_EQ(desc->hex_to_int(c), (int)(c - '0'));
        for (uint32_t c = 0; c < 6; c++) {
            EXPECT_EQ(desc->hex_to_int('A' + c), (int)(10 + c));
            EXPECT_EQ(desc->hex_to_int('a' + c), (int)(10 + c));
        }
    }
}

TEST(Ucs2Invariants, ReadWithoutInputFailsItsAssertion)
{
    const std::string pattern =
        assertion_pattern("read_ucs2_char", "st != NULL && inbuf != NULL && inbytesleft != 0");
    // The handle has no user data, so the assertion must stop the call before the state word is
    // touched. One byte of input is allowed and gives EINVAL, while a length of 0 is a caller's
    // error.
    generic_iconv_state st{};
    const unsigned char in[2] = {0x00, 0x41};
    uint32_t inc;
    EXPECT_DEATH(ucs2.read_char(nullptr, in, 2, &inc), pattern);
    EXPECT_DEATH(ucs2.read_char(&st, nullptr, 2, &inc), pattern);
    EXPECT_DEATH(ucs2.read_char(&st, in, 0, &inc), pattern);
}

} // namespace
