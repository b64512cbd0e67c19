// Illegal and non-identical characters: which flag decides, the replacement
// character, hex strings, counting, and NUL and cut-short characters of a
// string conversion.
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace
{

ICV_ENGINE_SUITE(IllegalCharacters);
ICV_ENGINE_SUITE(NonIdenticalCharacters);
ICV_ENGINE_SUITE(Replacement);

struct flag_case {
    uint32_t flags;
    bytes in;
    bytes out;
    size_t result;
    int err;
};

void run_flag_cases(const engine_pair &pair, const flag_case *cases, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        const flag_case &c = cases[i];
        SCOPED_TRACE(::testing::Message()
                     << "flags 0x" << std::hex << c.flags << " input " << hex_of(c.in));
        handle h(pair, c.flags);
        call_outcome r = convert(h, c.in, 64);
        EXPECT_EQ(r.out, c.out) << hex_of(r.out);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.consumed, c.err ? 0 : c.in.size());
    }
}

TEST_P(IllegalCharacters, FlagsInOrderOfPrecedence)
{
    ICV_UCS2_SOURCE_ONLY();
    const bytes d800 = hex("D8 00");
    const uint32_t drop = CVB_ILLEGAL_DROP, subst = CVB_ILLEGAL_SUBST, to_hex = CVB_ILLEGAL_TO_HEX;
    const flag_case cases[] = {
        {0, d800, {}, failed, EILSEQ},
        {drop, d800, {}, 0, 0},
        {subst, d800, hex("3F"), 0, 0},
        {to_hex, d800, bytes("IL--D8IL--00"), 0, 0},
        {drop | subst, d800, {}, 0, 0},
        {drop | to_hex, d800, {}, 0, 0},
        {subst | to_hex, d800, hex("3F"), 0, 0},
        {drop | subst | to_hex, d800, {}, 0, 0},
        // The bytes as they stand in the input, digits in upper case.
        {to_hex, hex("FF FE"), bytes("IL--FFIL--FE"), 0, 0},
        {to_hex, hex("FF FF"), bytes("IL--FFIL--FF"), 0, 0},
        {to_hex, hex("DB EA"), bytes("IL--DBIL--EA"), 0, 0},
        // The non-identical flags do not handle illegal characters.
        {CVB_NONID_DROP | CVB_NONID_TO_HEX | CVB_TRANSLIT, d800, {}, failed, EILSEQ},
        {CVB_STR_SKIP_NUL, d800, {}, failed, EILSEQ},
        // Illegal characters are not counted.
        {subst, hex("00 41 D8 00 00 42 DC 00"), hex("41 3F 42 3F"), 0, 0},
    };
    run_flag_cases(pair(), cases, std::size(cases));
}

TEST_P(NonIdenticalCharacters, FlagsInOrderOfPrecedence)
{
    ICV_UCS2_SOURCE_ONLY();
    const bytes mark = hex("03 04");
    const uint32_t drop = CVB_NONID_DROP, to_hex = CVB_NONID_TO_HEX;
    const flag_case cases[] = {
        {0, mark, hex("3F"), 1, 0},
        {drop, mark, {}, 1, 0},
        {to_hex, mark, bytes("NI--03NI--04"), 1, 0},
        {drop | to_hex, mark, {}, 1, 0},
        {to_hex | CVB_TRANSLIT, mark, bytes("NI--03NI--04"), 1, 0},
        {drop | to_hex | CVB_TRANSLIT, mark, {}, 1, 0},
        {drop | CVB_TRANSLIT, mark, {}, 1, 0},
        // The illegal flags do not touch non-identical characters.
        {CVB_ILLEGAL_DROP | CVB_ILLEGAL_TO_HEX, mark, hex("3F"), 1, 0},
        {to_hex, hex("00 80 00 FF"), bytes("NI--00NI--80NI--00NI--FF"), 2, 0},
        {drop, hex("03 04 00 41 03 0C"), hex("41"), 2, 0},
        // Each kind by its own flags in one call.
        {CVB_ILLEGAL_TO_HEX | CVB_NONID_DROP, hex("03 04 D8 00 00 41"), bytes("IL--D8IL--00A"), 1,
         0},
    };
    run_flag_cases(pair(), cases, std::size(cases));
}

TEST_P(NonIdenticalCharacters, TransliterationWithoutModuleGivesReplacement)
{
    ICV_UCS2_SOURCE_ONLY();
    handle h(pair(), CVB_TRANSLIT);
    if (h->translit_func != nullptr)
        GTEST_SKIP() << "a transliteration module is installed on this machine";
    call_outcome r = convert(h, hex("00 41 03 04 00 42"), 16);
    EXPECT_EQ(r.out, hex("41 3F 42"));
    EXPECT_EQ(r.result, 1u);
}

TEST_P(Replacement, HexStringDoesNotFitSoCharacterIsNotConsumed)
{
    ICV_UCS2_SOURCE_ONLY();
    struct row {
        uint32_t flags;
        bytes in;
        size_t room;
        bytes out;
        size_t result;
        size_t consumed;
    };
    const row rows[] = {
        {CVB_NONID_TO_HEX, hex("00 41 03 04"), 12, hex("41"), failed, 2},
        {CVB_NONID_TO_HEX, hex("00 41 03 04"), 13, bytes("ANI--03NI--04"), 1, 4},
        {CVB_ILLEGAL_TO_HEX, hex("00 41 D8 00"), 12, hex("41"), failed, 2},
        {CVB_ILLEGAL_TO_HEX, hex("00 41 D8 00"), 13, bytes("AIL--D8IL--00"), 0, 4},
        {CVB_ILLEGAL_SUBST, hex("00 41 D8 00"), 1, hex("41"), failed, 2},
    };
    for (const row &r : rows) {
        SCOPED_TRACE("room " + std::to_string(r.room));
        handle h(pair(), r.flags);
        call_outcome c = convert(h, r.in, r.room);
        EXPECT_EQ(c.out, r.out) << hex_of(c.out);
        EXPECT_EQ(c.result, r.result);
        EXPECT_EQ(c.err, r.result == failed ? E2BIG : 0);
        EXPECT_EQ(c.consumed, r.consumed);
        // Nothing of the replacement is held back: a retry produces it anew.
        if (c.result == failed) {
            call_outcome retry = convert(h, bytes(r.in.begin() + (long)c.consumed, r.in.end()), 12);
            EXPECT_EQ(retry.out.size(), r.flags == CVB_ILLEGAL_SUBST ? 1u : 12u);
            EXPECT_EQ(retry.consumed, 2u);
        }
    }
}

TEST_P(Replacement, SavedBytesStandInForTheInputBytesOnce)
{
    ICV_UCS2_SOURCE_ONLY();
    handle h(pair(), CVB_ILLEGAL_TO_HEX);
    h->saved_bytes[0] = 0x12;
    h->saved_bytes[1] = 0xAB;
    h->saved_bytes_len = 2;
    call_outcome r = convert(h, hex("D8 00 D8 00"), 64);
    // The first commit empties saved_bytes, so the second unit shows its own bytes.
    EXPECT_EQ(r.out, bytes("IL--12IL--ABIL--D8IL--00"));
    EXPECT_EQ(h->saved_bytes_len, 0u);
}

struct string_case {
    const char *name;
    uint32_t flags;
    bytes in;
    bytes out;
    size_t result;
    int err;
    size_t in_left;
};

TEST_P(Replacement, NulAndCutShortCharacterInStringConversion)
{
    ICV_UCS2_SOURCE_ONLY();
    const string_case cases[] = {
        {"NUL ends the conversion", 0, hex("00 41 00 00 00 42"), hex("41"), 0, 0, 4},
        {"NUL skipped", CVB_STR_SKIP_NUL, hex("00 41 00 00 00 42"), hex("41 42"), 0, 0, 0},
        {"NUL first", 0, hex("00 00 00 41"), {}, 0, 0, 4},
        {"NUL after a letter", 0, hex("00 CA 00 00 00 42"), hex("88 66"), 0, 0, 4},
        {"cut short, no flag", 0, hex("00 41 00"), hex("41"), failed, EINVAL, 1},
        {"cut short, replaced", CVB_ILLEGAL_SUBST, hex("00 41 00"), hex("41 3F"), 0, 0, 0},
        {"cut short, dropped", CVB_ILLEGAL_DROP, hex("00 41 00"), hex("41"), 0, 0, 0},
        // A cut-short character has no bytes of its own to show.
        {"cut short, hex", CVB_ILLEGAL_TO_HEX, hex("00 41 00"), hex("41"), 0, 0, 0},
        {"cut short after a letter", CVB_ILLEGAL_SUBST, hex("00 CA 03"), hex("88 66 3F"), 0, 0, 0},
        {"illegal unit", 0, hex("00 41 D8 00 00 42"), hex("41"), failed, EILSEQ, 4},
    };
    for (const string_case &c : cases) {
        SCOPED_TRACE(c.name);
        handle h(pair(), c.flags);
        h->via_iconvstr = 1;
        call_outcome r = convert(h, c.in, 16);
        EXPECT_EQ(r.out, c.out) << hex_of(r.out);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.in_left, c.in_left);
    }
}

TEST_P(Replacement, CutShortOutsideStringConversionWaitsForMore)
{
    ICV_UCS2_SOURCE_ONLY();
    handle h(pair(), CVB_ILLEGAL_SUBST | CVB_ILLEGAL_DROP | CVB_ILLEGAL_TO_HEX);
    call_outcome r = convert(h, hex("00 41 00"), 16);
    EXPECT_EQ(r.out, hex("41"));
    EXPECT_EQ(r.err, EINVAL);
    EXPECT_EQ(r.in_left, 1u);
}

} // namespace
