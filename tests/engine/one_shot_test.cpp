// _icv_iconvstr: a whole string converted by one call, with its own handle.
#include <gtest/gtest.h>

#include <string.h>

#include "engine_fixture.h"

namespace
{

// Hands the module's icv_iconvstr entry a copy of the input and a guarded output buffer through
// convert_string, then compares result, errno and both remaining counts with a table row. Expected
// bytes are built from the source and target forms of the pair under test, so one table serves
// pairs with different unit sizes. The cut-short test also sends the same input through ordinary
// handles, as a single last call and as a stream, and expects the same treatment there.
ICV_ENGINE_SUITE(OneShot);

// in_left and out_left are the counts as the call updated them; out is cut to the length that
// out_left implies.
struct one_shot_outcome {
    bytes out;
    size_t result;
    int err;
    size_t in_left;
    size_t out_left;
};

// Checks on each call that out_left has not grown, the input is unchanged and nothing lands past
// the room. A failed check does not end the helper, so the caller still gets an outcome to
// compare.
one_shot_outcome convert_string(const icvh_entries &module, const bytes &in, size_t room, int flags)
{
    bytes in_copy = in;
    in_copy.reserve(1); // a real pointer even for an empty string
    // The 8 extra bytes are guard space the call is not told about: with room 16 the buffer has 24
    // bytes, and bytes 16 to 23 must still be 0xA5 afterwards.
    bytes out(room + 8, (char)0xA5);
    size_t in_left = in.size(), out_left = room;
    // The call has to overwrite this value: a row expecting err 0 passes only if success itself
    // sets errno to 0.
    errno = errno_sentinel;
    one_shot_outcome r{};
    r.result =
        module.icv_iconvstr((char *)in_copy.data(), &in_left, (char *)out.data(), &out_left, flags);
    r.err = errno;
    r.in_left = in_left;
    r.out_left = out_left;
    EXPECT_LE(out_left, room);
    EXPECT_EQ(in_copy, in) << "the input was changed";
    for (size_t i = room; i < out.size(); i++)
        EXPECT_EQ(out[i], (char)0xA5) << "a byte was written beyond the output room";
    // An out_left above room has already failed a check; clamping it keeps the subtraction from
    // wrapping and makes out empty. With room 16 and out_left 13, the first 3 bytes are kept.
    r.out.assign(out.begin(), out.begin() + (long)(room - (out_left <= room ? out_left : room)));
    return r;
}

// The expected out_left has no field, as it follows from room and the size of out.
struct one_shot_case {
    const char *name;
    bytes in;
    size_t room;
    int flags;
    bytes out;
    size_t result;
    int err; // errno after the call: 0 on success
    size_t in_left;
};

TEST_P(OneShot, Cases)
{
    const bytes a = src().ascii("A"), a_out = dst().ascii("A"), repl = dst().replacement;
    const bytes il = src().illegal_unit, cut = src().cut_unit;
    const bytes nul_b = src().text({0, 'B'}), a_nul_b = a + nul_b;
    const bytes a_il_b = a + il + src().ascii("B");
    // A composing source holds U+00CA back until it sees what follows. The rows that start with
    // cap require it to be written before the NUL, illegal unit or cut-short unit takes effect.
    const bytes cap = src().encode(0x00CA), cap_out = dst().text({0x00CA});
    const bytes cjk_out = dst().text({0x4E00});
    const bytes a_letter = src().text({'A', 0x00EA}), a_letter_out = dst().text({'A', 0x00EA});
    // in_left includes the character that stopped the call: in a two-byte source, A NUL B leaves 4
    // of 6 bytes. Where the two-byte form does not fit, the room is one byte short, and the space
    // left after the A must stay unused rather than take half a character.
    std::vector<one_shot_case> cases = {
        {"NUL ends the string", a_nul_b, 16, 0, a_out, 0, 0, nul_b.size()},
        {"NUL skipped", a_nul_b, 16, 0x1, dst().ascii("AB"), 0, 0, 0},
        {"NUL skipped, other bits ignored", a_nul_b, 16, 0x1 | 0x900, dst().ascii("AB"), 0, 0, 0},
        {"cut short", a + cut, 16, 0, a_out, failed, EINVAL, cut.size()},
        {"cut short, replaced", a + cut, 16, 0x2, a_out + repl, 0, 0, 0},
        {"cut short, dropped", a + cut, 16, 0x100, a_out, 0, 0, 0},
        {"cut short, as hex", a + cut, 64, 0x200, a_out + dst().ascii(hex_replacement("IL--", cut)),
         0, 0, 0},
        {"cut short, dropping comes first", a + cut, 16, 0x302, a_out, 0, 0, 0},
        {"illegal unit", a_il_b, 16, 0, a_out, failed, EILSEQ, a_il_b.size() - a.size()},
        {"illegal unit, replaced", a_il_b, 16, 0x2, a_out + repl + dst().ascii("B"), 0, 0, 0},
        {"illegal unit, dropped before hex", a_il_b, 16, 0x300, dst().ascii("AB"), 0, 0, 0},
        {"illegal unit, as hex", a_il_b, 64, 0x200,
         a_out + dst().ascii(hex_replacement("IL--", il)) + dst().ascii("B"), 0, 0, 0},
        {"hex restore flags ignored", src().ascii("IL--41"), 64, 0x2400, dst().ascii("IL--41"), 0,
         0, 0},
        {"letter written at the end", a_letter, 16, 0, a_letter_out, 0, 0, 0},
        // A composing source has taken the letter in; any other has not.
        {"letter does not fit at the end", a_letter, a_letter_out.size() - 1, 0, a_out, failed,
         E2BIG, mod().composes() ? 0 : a_letter.size() - a.size()},
        {"composed", src().text({0x00EA, 0x0304}), 16, 0, dst().text({0x00EA, 0x0304}), 0, 0, 0},
        {"output too small", src().ascii("AB"), a_out.size(), 0, a_out, failed, E2BIG, a.size()},
        {"two-byte form does not fit", src().text({'A', 0x4E00}), a_out.size() + cjk_out.size() - 1,
         0, a_out, failed, E2BIG, src().text({0x4E00}).size()},
        {"NUL after a letter", cap + nul_b, 16, 0, cap_out, 0, 0, nul_b.size()},
        {"letter before an illegal unit", cap + il, 16, 0, cap_out, failed, EILSEQ, il.size()},
        {"letter before a cut-short unit", cap + cut, 16, 0, cap_out, failed, EINVAL, cut.size()},
        {"letter before a cut-short unit, replaced", cap + cut, 16, 0x2, cap_out + repl, 0, 0, 0},
        {"empty string", {}, 16, 0, {}, 0, 0, 0},
    };
    // Only pairs whose target lacks some source character get these rows. The replacement raises
    // the result to 1, whereas a replaced illegal unit leaves it at 0.
    if (const std::optional<uint32_t> ni = mod().non_identical_char()) {
        const bytes a_ni = a + src().encode(*ni);
        cases.push_back({"non-identical counted", a_ni, 16, 0, a_out + repl, 1, 0, 0});
        cases.push_back(
            {"non-identical, drop bits ignored", a_ni, 16, 0x800, a_out + repl, 1, 0, 0});
    }
    for (const one_shot_case &c : cases) {
        SCOPED_TRACE(c.name);
        one_shot_outcome r = convert_string(entries(), c.in, c.room, c.flags);
        EXPECT_EQ(r.out, c.out) << hex_of(r.out);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.in_left, c.in_left);
        EXPECT_EQ(r.out_left, c.room - c.out.size());
    }
}

// Ways the input can end inside a character, by source form.
std::vector<bytes> cut_endings(const text_form &form)
{
    const std::string_view name = form.name;
    if (name == "UCS-2BE" || name == "UCS-2LE")
        return {hex("00"), hex("4E")};
    if (name == "UTF-8")
        return {hex("C3"), hex("E4"), hex("E4 B8"), hex("F0 9F 98")};
    if (name == "UTF-16BE") // half a unit, a lone high surrogate, one and a half units
        return {hex("4E"), hex("D8 3D"), hex("D8 3D DE")};
    if (name == "UTF-16LE")
        return {hex("00"), hex("3D D8"), hex("3D D8 00")};
    if (name == "UTF-32BE" || name == "UTF-32LE")
        return {hex("00"), hex("00 4E"), hex("00 4E 00")};
    if (name == "BIG5-HKSCS2008") // lead bytes alone
        return {hex("A4"), hex("88"), hex("FE")};
    // A form without a branch must fail here, because an empty list alone would let the caller's
    // loop check nothing and pass.
    ADD_FAILURE() << "no cut endings for " << name;
    return {};
}

// The end of the text cuts a character short: in a one-shot conversion and
// in a call marked as the last, the first illegal flag set takes it and all
// the input left; without one it is EINVAL with the character not consumed.
// The same when an earlier call ended at the cut character, or left a letter
// waiting for a mark.
TEST_P(OneShot, CharacterCutShortByTheEndOfTheText)
{
    const bytes a = src().ascii("A"), a_out = dst().ascii("A"), repl = dst().replacement;
    const bytes cap = src().encode(0x00CA), cap_out = dst().text({0x00CA});
    for (const bytes &cut : cut_endings(src())) {
        const struct {
            int flags;
            bytes written; // for the cut character
        } treatments[] = {
            {0, {}},
            {CVB_ILLEGAL_DROP, {}},
            {CVB_ILLEGAL_SUBST, repl},
            {CVB_ILLEGAL_TO_HEX, dst().ascii(hex_replacement("IL--", cut))},
            {CVB_ILLEGAL_SUBST | CVB_ILLEGAL_TO_HEX, repl},
        };
        for (const auto &t : treatments) {
            SCOPED_TRACE(hex_of(cut) + ", flags " + std::to_string(t.flags));
            // With any illegal flag set, the cut character becomes consumed input instead of an
            // error, so result, errno and in_left all follow from this one value.
            const bool handled = t.flags != 0;
            const size_t result = handled ? 0 : failed;
            const int err = handled ? 0 : EINVAL;
            const size_t in_left = handled ? 0 : cut.size();

            one_shot_outcome s = convert_string(entries(), a + cut, 64, t.flags);
            EXPECT_EQ(s.out, a_out + t.written) << hex_of(s.out);
            EXPECT_EQ(s.result, result);
            EXPECT_EQ(s.err, err);
            EXPECT_EQ(s.in_left, in_left);

            handle whole(pair(), (uint32_t)t.flags | CVB_LAST_INPUT);
            call_outcome w = convert(whole, a + cut, 64);
            EXPECT_EQ(w.out, a_out + t.written) << hex_of(w.out);
            EXPECT_EQ(w.result, result);
            EXPECT_EQ(w.err, err);
            EXPECT_EQ(w.in_left, in_left);

            // A stream's calls: the cut character waits, then comes again as
            // the last input.
            handle stream(pair(), (uint32_t)t.flags);
            // CVB_LAST_INPUT is not set yet, so even with an illegal flag the cut character stays
            // in the input with EINVAL; more bytes could still complete it.
            call_outcome first = convert(stream, a + cut, 64);
            EXPECT_EQ(first.err, EINVAL);
            EXPECT_EQ(first.in_left, cut.size());
            stream->behavior_flags |= CVB_LAST_INPUT;
            call_outcome last = convert(stream, cut, 64);
            EXPECT_EQ(first.out + last.out, a_out + t.written) << hex_of(first.out + last.out);
            EXPECT_EQ(last.err, err);
            EXPECT_EQ(last.in_left, in_left);

            // A letter from an earlier call comes out before the cut character.
            handle letter(pair(), (uint32_t)t.flags);
            // Depending on the source, the letter is written now or kept for a possible mark, so
            // the outputs of the three calls are compared as one sum.
            call_outcome held = convert(letter, cap, 64);
            EXPECT_EQ(held.err, 0);
            letter->behavior_flags |= CVB_LAST_INPUT;
            call_outcome after = convert(letter, cut, 64);
            call_outcome ended = end_input(letter, 64);
            EXPECT_EQ(held.out + after.out + ended.out, cap_out + t.written)
                << hex_of(held.out + after.out + ended.out);
            EXPECT_EQ(after.err, err);
        }
    }
}

TEST_P(OneShot, NullInputConvertsNothing)
{
    unsigned char out[4];
    memset(out, 0xA5, sizeof out);
    // The count claims 6 bytes although the pointer is null, so the zero result has to come from
    // the null pointer and not from an empty input.
    size_t in_left = 6, out_left = sizeof out;
    errno = errno_sentinel;
    EXPECT_EQ(entries().icv_iconvstr(nullptr, &in_left, (char *)out, &out_left, 0), 0u);
    EXPECT_EQ(out_left, sizeof out);
    EXPECT_EQ(out[0], 0xA5);
}

TEST_P(OneShot, FailureNeverLeavesErrnoZero)
{
    // The end-of-input call after an EILSEQ or EINVAL must not hide the code.
    const bytes letter = src().encode(0x00EA);
    // Two inputs start with U+00EA, which a composing source still holds when it meets the bad
    // unit, so output remains to be finished after the error. The third has no letter waiting.
    for (const bytes &in :
         {letter + src().illegal_unit, letter + src().cut_unit, src().illegal_unit}) {
        one_shot_outcome r = convert_string(entries(), in, 16, 0);
        EXPECT_EQ(r.result, failed);
        EXPECT_NE(r.err, 0);
        EXPECT_NE(r.err, errno_sentinel);
    }
}

} // namespace
