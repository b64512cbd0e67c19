// The Big5-HKSCS:2008 byte codec through big5hk2008_desc: reading, writing,
// the translation to and from UCS-4 over the generated mapping table, the
// pinc values and the codec's invariants.
#include <errno.h>
#include <string.h>

#include <map>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "codec_test_support.h"
#include "encodings/BIG5-HKSCS2008.h"
#include "icv/generic_iconv.h"
#include "sweep_sample.h"

namespace
{

// Drives the Big5-HKSCS:2008 codec through the slots of its descriptor. Bytes become an inc
// through read_char and UCS-4 through inc_to_ucs4; ucs4_to_inc and output_char lead back, and the
// tests check the steps alone and then chained. Four Big5 codes need care throughout, because the
// reader gives them as pinc values that the writer must turn back into bytes. An outcome is judged
// by the return value, the handle's _errno and an output that stays UNTOUCHED when nothing is
// stored.
const encoding_desc &big5hk = big5hk2008_desc;

// The four composed characters: Big5 code and the pinc that stands for it.
const code_pair COMPOSED[] = {
    {0x88A3, 0xFFFF0000},
    {0x88A5, 0xFFFF0001},
    {0x8862, 0xFFFF0002},
    {0x8864, 0xFFFF0003},
};

// Gives the inc expected from read_char for a two-byte code. 0x8862 is found in COMPOSED and
// becomes 0xFFFF0002; its neighbour 0x8863 is not listed and comes back unchanged. The sweeps
// compare against this, so it works from COMPOSED and not from the codec's own tables.
uint32_t pinc_of_code(uint32_t code)
{
    for (const code_pair &c : COMPOSED)
        if (c.key == code)
            return c.value;
    return code;
}

TEST(Big5hk2008PincTables, AreInverseAndOrdered)
{
    // The first table goes from pinc to code in pinc order, the second from code to pinc in code
    // order, where 8862 comes before 88A3. The orders differ, so row i of one is not the inverse
    // of row i of the other, and each row is checked against COMPOSED instead.
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(pinc_hkscs2008_tab[i].key, 0xFFFF0000u + (uint32_t)i);
        EXPECT_EQ(pinc_of_code(pinc_hkscs2008_tab[i].value), pinc_hkscs2008_tab[i].key);
        EXPECT_EQ(pinc_of_code(hkscs2008_pinc_tab[i].key), hkscs2008_pinc_tab[i].value);
        if (i > 0) {
            EXPECT_LT(hkscs2008_pinc_tab[i - 1].key, hkscs2008_pinc_tab[i].key);
        }
    }
}

TEST(Big5hk2008Read, CharCases)
{
    // The consumed count tells a caller how to go on: 0 with EINVAL asks for more input, while a
    // positive count with EILSEQ is the length of the illegal sequence. The two-byte rows sit on
    // the edges of the trail ranges 40..7E and A1..FE.
    expect_reads(big5hk.read_char, generic_iconv_state{},
                 {
                     {{0xA4, 0x40}, 2, 0, 0xA440},
                     {{0x41, 0x42}, 1, 0, 0x41},
                     {{0x41}, 1, 0, 0x41},
                     {{0x00}, 1, 0, 0},
                     {{0x7F}, 1, 0, 0x7F},
                     {{0x81, 0x40}, 2, 0, 0x8140},
                     {{0xA4, 0x7E}, 2, 0, 0xA47E},
                     {{0xA4, 0xA1}, 2, 0, 0xA4A1},
                     {{0xFE, 0xFE}, 2, 0, 0xFEFE},
                     {{0x88, 0x62}, 2, 0, 0xFFFF0002},
                     {{0x88, 0x64}, 2, 0, 0xFFFF0003},
                     {{0x88, 0xA3}, 2, 0, 0xFFFF0000},
                     {{0x88, 0xA5}, 2, 0, 0xFFFF0001},
                     {{0x88, 0x63}, 2, 0, 0x8863},
                     {{0xA4, 0x41}, 2, 0, 0xA441}, // an ASCII-range trail byte
                     // a lead byte cut off by the end of the input
                     {{0xA4}, 0, EINVAL, UNTOUCHED},
                     {{0x81}, 0, EINVAL, UNTOUCHED},
                     {{0xFE}, 0, EINVAL, UNTOUCHED},
                     {{0x80}, 1, EILSEQ, UNTOUCHED},
                     {{0xFF}, 1, EILSEQ, UNTOUCHED},
                     {{0x80, 0x40}, 1, EILSEQ, UNTOUCHED},
                     {{0xFF, 0x40}, 1, EILSEQ, UNTOUCHED},
                     // a lead byte before an ASCII byte is illegal alone: the ASCII byte is
                     // read again as a character
                     {{0xA4, 0x0A}, 1, EILSEQ, UNTOUCHED},
                     {{0xA4, 0x00}, 1, EILSEQ, UNTOUCHED},
                     {{0xA4, 0x22}, 1, EILSEQ, UNTOUCHED},
                     {{0xA4, 0x3C}, 1, EILSEQ, UNTOUCHED},
                     {{0xA4, 0x3F}, 1, EILSEQ, UNTOUCHED},
                     {{0xA4, 0x7F}, 1, EILSEQ, UNTOUCHED},
                     // a bad trail byte from 80 up goes with its lead
                     {{0xA4, 0x80}, 2, EILSEQ, UNTOUCHED},
                     {{0xA4, 0xA0}, 2, EILSEQ, UNTOUCHED},
                     {{0xA4, 0xFF}, 2, EILSEQ, UNTOUCHED},
                     {{0x81, 0x80}, 2, EILSEQ, UNTOUCHED},
                 });
}

// Every first byte and every pair: the byte format, all of it.
TEST(Big5hk2008Read, EveryFirstByteAndPair)
{
    for (unsigned first = 0; first <= 0xFF; first++) {
        for (unsigned second = 0; second <= 0xFF; second++) {
            const unsigned char in[2] = {(unsigned char)first, (unsigned char)second};
            // A fresh handle for each pair, since an illegal pair leaves EILSEQ behind and the
            // reader asserts that _errno is 0 on entry.
            generic_iconv_state st{};
            uint32_t inc = UNTOUCHED;
            int n = big5hk.read_char(&st, in, 2, &inc);
            SCOPED_TRACE(::testing::Message() << std::hex << first << " " << second);
            if (first < 0x80) {
                ASSERT_EQ(n, 1);
                ASSERT_EQ(st._errno, 0);
                ASSERT_EQ(inc, first);
            } else if (first == 0x80 || first == 0xFF) {
                ASSERT_EQ(n, 1);
                ASSERT_EQ(st._errno, EILSEQ);
            } else if ((second >= 0x40 && second <= 0x7E) || (second >= 0xA1 && second <= 0xFE)) {
                ASSERT_EQ(n, 2);
                ASSERT_EQ(st._errno, 0);
                // A well-formed pair reads here even if no character is assigned to it, because
                // the reverse table in this program holds a placeholder row.
                // big5hk2008_decoding_test.cpp links the full table and expects 1 and EILSEQ for
                // such a code when its trail byte is ASCII.
                ASSERT_EQ(inc, pinc_of_code(first << 8 | second));
            } else {
                // The trail bytes that get here are 00..3F, 7F, 80..A0 and FF; those below 80 stay
                // in the input.
                ASSERT_EQ(n, second < 0x80 ? 1 : 2);
                ASSERT_EQ(st._errno, EILSEQ);
                ASSERT_EQ(inc, UNTOUCHED);
            }
        }
    }
}

TEST(Big5hk2008Output, CharCases)
{
    // Room is checked for the whole character, so A440 with room 1 does not leave a lead byte
    // behind. E2BIG with 0 is about the room, while -1 with _errno still 0 is about the inc, and
    // more room would not help.
    expect_writes(big5hk.output_char, generic_iconv_state{},
                  {
                      {0x41, 1, 1, 0, {0x41}},
                      {0x00, 1, 1, 0, {0x00}},
                      {0xA440, 2, 2, 0, {0xA4, 0x40}},
                      {0xA440, 8, 2, 0, {0xA4, 0x40}},
                      {0xFFFF0000, 2, 2, 0, {0x88, 0xA3}},
                      {0xFFFF0001, 2, 2, 0, {0x88, 0xA5}},
                      {0xFFFF0002, 2, 2, 0, {0x88, 0x62}},
                      {0xFFFF0003, 2, 2, 0, {0x88, 0x64}},
                      {0xA440, 1, 0, E2BIG, {}},
                      {0xA440, 0, 0, E2BIG, {}},
                      {0x41, 0, 0, E2BIG, {}},
                      {0xFFFF0002, 1, 0, E2BIG, {}},
                      // A pinc without a Big5 code: nothing is written, nothing reported.
                      {0xFFFF0004, 8, -1, 0, {}},
                      {0xFFFFFFFE, 8, -1, 0, {}},
                      {0xFFFFFFFF, 8, -1, 0, {}},
                  });
}

// What the reader makes of a character, the writer turns back into its bytes.
TEST(Big5hk2008Output, WritesBackEveryCharacterRead)
{
    std::vector<std::vector<unsigned char>> chars;
    for (unsigned b = 0; b < 0x80; b++)
        chars.push_back({(unsigned char)b});
    for (unsigned lead = 0x81; lead <= 0xFE; lead++)
        for (unsigned trail = 0; trail <= 0xFF; trail++)
            if (is_big5hk_trail((unsigned char)trail))
                chars.push_back({(unsigned char)lead, (unsigned char)trail});
    for (const auto &bytes : chars) {
        generic_iconv_state st{};
        uint32_t inc = UNTOUCHED;
        ASSERT_EQ(big5hk.read_char(&st, bytes.data(), bytes.size(), &inc), (int)bytes.size());
        unsigned char out[4];
        // For 88 62 the inc in between is 0xFFFF0002, so the sweep also covers the way from a pinc
        // back to its code.
        ASSERT_EQ(big5hk.output_char(&st, inc, out, sizeof out), (int)bytes.size());
        ASSERT_EQ(std::vector<unsigned char>(out, out + bytes.size()), bytes);
    }
}

struct to_inc_case {
    uint32_t u;
    int result;
    uint32_t inc; // UNTOUCHED: not written
};

TEST(Big5hk2008Ucs4ToInc, Cases)
{
    // U+F325, U+F327, U+F344 and U+F346 give the plain codes of the composed characters, not their
    // pincs; in these rows a pinc comes out where a pinc went in. U+0080 is the first value past
    // the range that maps to itself.
    const to_inc_case cases[] = {
        {0x0000, 4, 0x0000},
        {0x0041, 4, 0x41},
        {0x007F, 4, 0x7F},
        {0x00CA, 4, 0x8866},
        {0x4E00, 4, 0xA440},
        {0xF325, 4, 0x8862},
        {0xF327, 4, 0x8864},
        {0xF344, 4, 0x88A3},
        {0xF346, 4, 0x88A5},
        {0xFFFD, 4, 0xA15A},
        {0x2550, 4, 0xF9F9},
        {0x0080, 0, UNTOUCHED},
        {0x00A1, 0, UNTOUCHED},
        {0x00FF, 0, UNTOUCHED},
        {0xFFFE, 0, UNTOUCHED},
        {0x10FFFF, 0, UNTOUCHED},
        {0xFFFEFFFF, 0, UNTOUCHED},
        // pinc values pass through only when they have a Big5 code.
        {0xFFFF0000, 4, 0xFFFF0000},
        {0xFFFF0001, 4, 0xFFFF0001},
        {0xFFFF0002, 4, 0xFFFF0002},
        {0xFFFF0003, 4, 0xFFFF0003},
        {0xFFFF0004, 0, UNTOUCHED},
        {0xFFFFFFFE, 0, UNTOUCHED},
        {0xFFFFFFFF, 0, UNTOUCHED},
    };
    for (const to_inc_case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "U+" << std::hex << c.u);
        uint32_t inc = UNTOUCHED;
        EXPECT_EQ(big5hk.ucs4_to_inc(&inc, &c.u, 4), c.result);
        EXPECT_EQ(inc, c.inc);
    }
}

// The length is not looked at: one value is taken whatever it says.
TEST(Big5hk2008Ucs4ToInc, TakesOneValueWhateverTheLength)
{
    // The values after the first are decoys: an inc of 0x41 or 0x42 would show that the length had
    // moved the read. The UCS-2 codec differs, as its ucs4_to_inc returns 0 for a length below 4.
    const uint32_t s[3] = {0x4E00, 0x41, 0x42};
    for (size_t len : {0, 4, 8, 12}) {
        uint32_t inc = UNTOUCHED;
        EXPECT_EQ(big5hk.ucs4_to_inc(&inc, s, len), 4) << len;
        EXPECT_EQ(inc, 0xA440u);
    }
}

// Every code point from U+0080 up to the pinc range: it has an inc exactly when
// the table holds it, that inc is the value of one of its rows, and the
// writer and the reader carry it as a two-byte character.
TEST(Big5hk2008Ucs4ToInc, EveryCodePointAgainstTheMappingTable)
{
    // The values of a key are gathered in a set, so if a code point has several rows, whichever of
    // them the codec picks is accepted.
    std::map<uint32_t, std::set<uint32_t>> rows;
    for (const code_pair &row : unicode_big5hk2008_tab)
        rows[row.key].insert(row.value);

    ICV_SWEEP_SAMPLER(sample, 0x80, 0x10FFFF, telling_code_points());
    size_t mapped = 0, rows_taken = 0;
    for (const auto &row : rows)
        rows_taken += sample.takes(row.first);
    for (uint32_t u = 0x80; u <= 0x10FFFF; u++) {
        if (!sample.takes(u))
            continue;
        uint32_t inc = UNTOUCHED;
        int r = big5hk.ucs4_to_inc(&inc, &u, 4);
        auto it = rows.find(u);
        if (it == rows.end()) {
            ASSERT_EQ(r, 0) << "U+" << std::hex << u;
            ASSERT_EQ(inc, UNTOUCHED);
            continue;
        }
        mapped++;
        ASSERT_EQ(r, 4) << "U+" << std::hex << u;
        ASSERT_TRUE(it->second.count(inc)) << "U+" << std::hex << u << " -> " << inc;

        generic_iconv_state st{};
        unsigned char out[4];
        ASSERT_EQ(big5hk.output_char(&st, inc, out, sizeof out), 2) << std::hex << inc;
        uint32_t back = UNTOUCHED;
        ASSERT_EQ(big5hk.read_char(&st, out, 2, &back), 2);
        ASSERT_EQ(st._errno, 0);
        // The way back need not end at the same inc: U+F325 gives 0x8862, which is written as 88
        // 62 and read as 0xFFFF0002.
        ASSERT_EQ(back, pinc_of_code(inc));
    }
    // Shows that the sweep met each key the sampler takes; a taken key below 0x80 would be counted
    // in rows_taken but not visited by the loop.
    EXPECT_EQ(mapped, rows_taken);
}

TEST(Big5hk2008IncToUcs4, Cases)
{
    struct case_ {
        uint32_t inc;
        int result;
        uint32_t u; // UNTOUCHED: not written
    };
    // 0xFFFFFFFE goes through here although ucs4_to_inc refuses it, so this direction does not ask
    // whether a pinc has a Big5 code. 0x0100 has two bytes and no row, which is a missing mapping
    // and not a broken invariant.
    const case_ cases[] = {
        {0x00, 4, 0x00},
        {0x41, 4, 0x41},
        {0x7F, 4, 0x7F},
        {0xFFFF0000, 4, 0xFFFF0000},
        {0xFFFF0003, 4, 0xFFFF0003},
        {0xFFFFFFFE, 4, 0xFFFFFFFE},
        // The reverse table holds only its placeholder row.
        {0xA440, 0, UNTOUCHED},
        {0x8140, 0, UNTOUCHED},
        {0x8862, 0, UNTOUCHED},
        {0x0100, 0, UNTOUCHED},
        {0xA4400000, 0, UNTOUCHED},
    };
    for (const case_ &c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.inc);
        // The second element catches a store beyond the one value, and len starts at 99 to show
        // that a failed lookup leaves it alone.
        uint32_t ucs4[2] = {UNTOUCHED, UNTOUCHED};
        size_t len = 99;
        EXPECT_EQ(big5hk.inc_to_ucs4(ucs4, &len, c.inc), c.result);
        EXPECT_EQ(ucs4[0], c.u);
        EXPECT_EQ(ucs4[1], UNTOUCHED);
        EXPECT_EQ(len, c.result ? 4u : 99u);
    }
}

TEST(Big5hk2008Invariants, IncOfAFormTheCodecNeverMakes)
{
    // The text must match the condition in the codec character for character, so rewording the
    // assertion there means changing it here too.
    const std::string pattern =
        assertion_pattern("big5hk2008_to_ucs4",
                          "mb && (len == 1 && *mb < MSB) || len == 2 || (len == 4 && *mb >= MSB)");
    // 0x80 and 0xFF are single bytes outside ASCII, 0x123456 and 0xA44041 take three bytes, and
    // 0x7F000000 and 0x01020304 take four with an ASCII lead. The condition allows none of these
    // forms.
    for (uint32_t inc : {0x80u, 0xFFu, 0x123456u, 0xA44041u, 0x7F000000u, 0x01020304u}) {
        uint32_t ucs4;
        size_t len;
        EXPECT_DEATH(big5hk.inc_to_ucs4(&ucs4, &len, inc), pattern) << std::hex << inc;
    }
}

TEST(Big5hk2008Invariants, ReadPreconditions)
{
    const std::string pattern =
        assertion_pattern("read_big5hk2008_char",
                          "st != NULL && inbuf != NULL && inbytesleft != 0 && st->_errno == 0");
    // Each call below breaks one part of the condition and keeps the rest valid, so the failure
    // can be traced to that part. The failed handle stands for a caller that reads on without
    // clearing _errno.
    generic_iconv_state st{};
    generic_iconv_state failed{};
    failed._errno = EILSEQ;
    const unsigned char in[2] = {0xA4, 0x40};
    uint32_t inc;
    EXPECT_DEATH(big5hk.read_char(nullptr, in, 2, &inc), pattern);
    EXPECT_DEATH(big5hk.read_char(&st, nullptr, 2, &inc), pattern);
    EXPECT_DEATH(big5hk.read_char(&st, in, 0, &inc), pattern);
    EXPECT_DEATH(big5hk.read_char(&failed, in, 2, &inc), pattern);
}

} // namespace
