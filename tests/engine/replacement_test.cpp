// Illegal and non-identical characters: which flag decides, the replacement
// character, hex strings, counting, and NUL and cut-short characters of a
// string conversion.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "generic_iconv/engine_internal.h"

namespace
{

// Checks how a call treats illegal units and characters the target lacks. Illegal units fail the
// call unless an illegal flag handles them, and are not counted; characters without a target form
// are replaced by default and counted in the result, even when dropped or shown as hex. Tables of
// flags and expected outcomes go through run_flag_cases, while other tests put saved bytes or the
// string-conversion setting into the handle before calling convert.
ICV_ENGINE_SUITE(IllegalCharacters);
ICV_ENGINE_SUITE(NonIdenticalCharacters);
ICV_ENGINE_SUITE(Replacement);

// A nonzero err also means that run_flag_cases expects nothing consumed, so a failing row must
// start with the character that fails.
struct flag_case {
    uint32_t flags;
    bytes in;
    bytes out;
    size_t result;
    int err;
};

// Each row gets a new handle, so no waiting letter or other state carries over from the row
// before.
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

// The order is drop, then substitute, then hex: with all three set, nothing is written. A handled
// illegal character gives result 0 and errno 0.
TEST_P(IllegalCharacters, FlagsInOrderOfPrecedence)
{
    const bytes il = src().illegal_unit, repl = dst().replacement;
    const bytes il_hex = dst().ascii(hex_replacement("IL--", il));
    const uint32_t drop = CVB_ILLEGAL_DROP, subst = CVB_ILLEGAL_SUBST, to_hex = CVB_ILLEGAL_TO_HEX;
    const flag_case cases[] = {
        {0, il, {}, failed, EILSEQ},
        {drop, il, {}, 0, 0},
        {subst, il, repl, 0, 0},
        {to_hex, il, il_hex, 0, 0},
        {drop | subst, il, {}, 0, 0},
        {drop | to_hex, il, {}, 0, 0},
        {subst | to_hex, il, repl, 0, 0},
        {drop | subst | to_hex, il, {}, 0, 0},
        // The non-identical flags do not handle illegal characters.
        {CVB_NONID_DROP | CVB_NONID_TO_HEX | CVB_TRANSLIT, il, {}, failed, EILSEQ},
        {CVB_STR_SKIP_NUL, il, {}, failed, EILSEQ},
        // Illegal characters are not counted.
        {subst, src().ascii("A") + il + src().ascii("B") + il,
         dst().ascii("A") + repl + dst().ascii("B") + repl, 0, 0},
    };
    run_flag_cases(pair(), cases, std::size(cases));
}

// The hex string shows UCS-2's illegal units as they stand in the input,
// digits in upper case.
TEST_P(IllegalCharacters, Ucs2UnitsShowTheirBytes)
{
    // The expected text is spelled out instead of built with hex_replacement, so these rows do not
    // depend on that helper. They need a target that writes ASCII as single bytes.
    ICV_UCS2_SOURCE_ONLY();
    const uint32_t to_hex = CVB_ILLEGAL_TO_HEX;
    const flag_case cases[] = {
        {to_hex, hex("FF FE"), bytes("IL--FFIL--FE"), 0, 0},
        {to_hex, hex("FF FF"), bytes("IL--FFIL--FF"), 0, 0},
        {to_hex, hex("DB EA"), bytes("IL--DBIL--EA"), 0, 0},
    };
    run_flag_cases(pair(), cases, std::size(cases));
}

// Drop comes before hex, and hex text is still written when CVB_TRANSLIT is also set. The result
// counts characters met, not characters written: the row with an A between two of them gives 2
// although only the A comes out.
TEST_P(NonIdenticalCharacters, FlagsInOrderOfPrecedence)
{
    const std::optional<uint32_t> ni = mod().non_identical_char();
    if (!ni)
        GTEST_SKIP() << "every source character has a form in the target";
    const bytes mark = src().encode(*ni), repl = dst().replacement;
    const bytes ni_hex = dst().ascii(hex_replacement("NI--", mark));
    const bytes il_hex = dst().ascii(hex_replacement("IL--", src().illegal_unit));
    const uint32_t drop = CVB_NONID_DROP, to_hex = CVB_NONID_TO_HEX;
    const flag_case cases[] = {
        {0, mark, repl, 1, 0},
        {drop, mark, {}, 1, 0},
        {to_hex, mark, ni_hex, 1, 0},
        {drop | to_hex, mark, {}, 1, 0},
        {to_hex | CVB_TRANSLIT, mark, ni_hex, 1, 0},
        {drop | to_hex | CVB_TRANSLIT, mark, {}, 1, 0},
        {drop | CVB_TRANSLIT, mark, {}, 1, 0},
        // The illegal flags do not touch non-identical characters.
        {CVB_ILLEGAL_DROP | CVB_ILLEGAL_TO_HEX, mark, repl, 1, 0},
        {to_hex, mark + mark, ni_hex + ni_hex, 2, 0},
        {drop, mark + src().ascii("A") + mark, dst().ascii("A"), 2, 0},
        // Each kind by its own flags in one call.
        {CVB_ILLEGAL_TO_HEX | CVB_NONID_DROP, mark + src().illegal_unit + src().ascii("A"),
         il_hex + dst().ascii("A"), 1, 0},
    };
    run_flag_cases(pair(), cases, std::size(cases));
}

TEST_P(NonIdenticalCharacters, TransliterationWithoutModuleGivesReplacement)
{
    const std::optional<uint32_t> ni = mod().non_identical_char();
    if (!ni)
        GTEST_SKIP() << "every source character has a form in the target";
    handle h(pair(), CVB_TRANSLIT);
    // A module could write something other than the replacement, so the expected bytes hold only
    // when the handle has no transliteration function.
    if (h->translit_func != nullptr)
        GTEST_SKIP() << "a transliteration module is installed on this machine";
    call_outcome r = convert(h, src().ascii("A") + src().encode(*ni) + src().ascii("B"), 64);
    EXPECT_EQ(r.out, dst().ascii("A") + dst().replacement + dst().ascii("B"));
    EXPECT_EQ(r.result, 1u);
}

TEST_P(Replacement, HexStringDoesNotFitSoCharacterIsNotConsumed)
{
    struct row {
        uint32_t flags;
        bytes unit;    // after an "A"
        bytes written; // what the unit gives
        size_t result;
    };
    std::vector<row> rows = {
        {CVB_ILLEGAL_TO_HEX, src().illegal_unit,
         dst().ascii(hex_replacement("IL--", src().illegal_unit)), 0},
        {CVB_ILLEGAL_SUBST, src().illegal_unit, dst().replacement, 0},
    };
    if (const std::optional<uint32_t> ni = mod().non_identical_char())
        rows.push_back({CVB_NONID_TO_HEX, src().encode(*ni),
                        dst().ascii(hex_replacement("NI--", src().encode(*ni))), 1});
    const bytes a_in = src().ascii("A"), a_out = dst().ascii("A");
    for (const row &r : rows) {
        // One byte too little is tried first, then the exact room. With a one-byte target and a
        // one-byte unit the hex text takes 6 bytes: room 6 holds the A and leaves 5 bytes unused,
        // while room 7 takes everything. In the short case the A stays consumed and the unit does
        // not.
        for (size_t short_by : {1, 0}) {
            const size_t room = a_out.size() + r.written.size() - short_by;
            SCOPED_TRACE(::testing::Message()
                         << "flags 0x" << std::hex << r.flags << std::dec << " room " << room);
            handle h(pair(), r.flags);
            const bytes in = a_in + r.unit;
            call_outcome c = convert(h, in, room);
            EXPECT_EQ(c.out, short_by ? a_out : a_out + r.written) << hex_of(c.out);
            EXPECT_EQ(c.result, short_by ? failed : r.result);
            EXPECT_EQ(c.err, short_by ? E2BIG : 0);
            EXPECT_EQ(c.consumed, short_by ? a_in.size() : in.size());
            // Nothing of the replacement is held back: a retry produces it anew.
            if (c.result == failed) {
                // The unit is passed again with room for its replacement alone; if the handle had
                // kept part of the first attempt, the output would not match.
                call_outcome retry = convert(h, r.unit, r.written.size());
                EXPECT_EQ(retry.out, r.written) << hex_of(retry.out);
                EXPECT_EQ(retry.consumed, r.unit.size());
            }
        }
    }
}

TEST_P(Replacement, SavedBytesStandInForTheInputBytesOnce)
{
    handle h(pair(), CVB_ILLEGAL_TO_HEX);
    const unsigned char saved[] = {0x12, 0xAB};
    // The saved bytes take the place of the unit's own in the hex text, whatever the unit's
    // length: 12 AB gives IL--12IL--AB.
    icv_set_saved_bytes(h.st, saved, sizeof saved);
    const bytes il = src().illegal_unit;
    call_outcome r = convert(h, il + il, 128);
    // The first commit empties saved_bytes, so the second unit shows its own bytes.
    EXPECT_EQ(r.out, dst().ascii("IL--12IL--AB" + hex_replacement("IL--", il))) << hex_of(r.out);
    EXPECT_EQ(h->saved_bytes_len, 0u);
}

// Rows give the input left instead of deriving it from err, because a NUL ends the call early with
// result 0 and no error.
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
    const bytes cut = src().cut_unit, repl = dst().replacement;
    const bytes a = src().ascii("A"), a_out = dst().ascii("A");
    const bytes nul_b = src().text({0, 'B'});
    const bytes cap = src().encode(0x00CA), cap_out = dst().text({0x00CA});
    // A NUL that ends the string is not consumed, so with NUL first the whole input is left. A
    // letter waiting for a mark is written within the same call, before the NUL or the cut-short
    // character is dealt with.
    const string_case cases[] = {
        {"NUL ends the conversion", 0, a + nul_b, a_out, 0, 0, nul_b.size()},
        {"NUL skipped", CVB_STR_SKIP_NUL, a + nul_b, dst().ascii("AB"), 0, 0, 0},
        {"NUL first", 0, src().text({0, 'A'}), {}, 0, 0, src().text({0, 'A'}).size()},
        {"NUL after a letter", 0, cap + nul_b, cap_out, 0, 0, nul_b.size()},
        {"cut short, no flag", 0, a + cut, a_out, failed, EINVAL, cut.size()},
        {"cut short, replaced", CVB_ILLEGAL_SUBST, a + cut, a_out + repl, 0, 0, 0},
        {"cut short, dropped", CVB_ILLEGAL_DROP, a + cut, a_out, 0, 0, 0},
        // The hex text of a cut-short character keeps all its bytes.
        {"cut short, hex", CVB_ILLEGAL_TO_HEX, a + cut,
         a_out + dst().ascii(hex_replacement("IL--", cut)), 0, 0, 0},
        {"cut short after a letter", CVB_ILLEGAL_SUBST, cap + cut, cap_out + repl, 0, 0, 0},
        {"illegal unit", 0, a + src().illegal_unit + src().ascii("B"), a_out, failed, EILSEQ,
         src().illegal_unit.size() + src().ascii("B").size()},
    };
    for (const string_case &c : cases) {
        SCOPED_TRACE(c.name);
        handle h(pair(), c.flags);
        // Puts an ordinary call under the rules of a string conversion, where a NUL ends the text
        // and the end of the input is final. It must be set before convert runs.
        h->via_iconvstr = 1;
        call_outcome r = convert(h, c.in, 64);
        EXPECT_EQ(r.out, c.out) << hex_of(r.out);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.in_left, c.in_left);
    }
}

TEST_P(Replacement, CutShortOutsideStringConversionWaitsForMore)
{
    // All three illegal flags are set, yet none applies: neither via_iconvstr nor CVB_LAST_INPUT
    // says that the text has ended, so a later call could still complete the character.
    handle h(pair(), CVB_ILLEGAL_SUBST | CVB_ILLEGAL_DROP | CVB_ILLEGAL_TO_HEX);
    call_outcome r = convert(h, src().ascii("A") + src().cut_unit, 16);
    EXPECT_EQ(r.out, dst().ascii("A"));
    EXPECT_EQ(r.err, EINVAL);
    EXPECT_EQ(r.in_left, src().cut_unit.size());
}

} // namespace
