// Hex sequences in the input ("IL--41", "NI--ff") written back as the byte
// they stand for, within one call and across calls.
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace
{

ICV_ENGINE_SUITE(HexRestore);

constexpr uint32_t il = CVB_ILLEGAL_FROM_HEX;
constexpr uint32_t ni = CVB_NONID_FROM_HEX;

// The input is in the source's encoding and the output in the target's, except for restored bytes,
// which stand in the output raw.
struct restore_case {
    uint32_t flags;
    bytes in;
    bytes out;
};

// Each input in one call, then the end-of-input call.
void expect_restored(const engine_pair &pair, const restore_case *cases, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        const restore_case &c = cases[i];
        SCOPED_TRACE(::testing::Message()
                     << "flags 0x" << std::hex << c.flags << " input " << hex_of(c.in));
        // A new handle for each case keeps flags and pending text from reaching the next one.
        handle h(pair, c.flags);
        bytes all;
        convert_chunks(h, {c.in}, &all);
        EXPECT_EQ(all, c.out) << hex_of(all);
    }
}

TEST_P(HexRestore, WithinOneCall)
{
    const restore_case cases[] = {
        {il, src().ascii("IL--41"), hex("41")},
        {ni, src().ascii("IL--41"), dst().ascii("IL--41")},
        {ni, src().ascii("NI--41"), hex("41")},
        {il, src().ascii("NI--41"), dst().ascii("NI--41")},
        {il | ni, src().ascii("NI--ff"), hex("FF")},
        {il | ni, src().ascii("IL--Ab"), hex("AB")},
        {il | ni, src().ascii("NI--az"), dst().ascii("NI--az")},
        {il | ni, src().ascii("NI--g1"), dst().ascii("NI--g1")},
        // The byte goes out as it is, not through the target codec.
        {il, src().ascii("IL--80IL--FF"), hex("80 FF")},
        {il, src().ascii("IL--00"), hex("00")},
        {il, src().ascii("AIL--41B"), dst().ascii("A") + hex("41") + dst().ascii("B")},
        {il, src().ascii("ILIL--41"), dst().ascii("IL") + hex("41")},
        {il, src().ascii("IIL--41"), dst().ascii("I") + hex("41")},
        {il, src().ascii("IL-x41"), dst().ascii("IL-x41")},
        {il, src().ascii("IL--4"), dst().ascii("IL--4")}, // completed by the end-of-input call
    };
    expect_restored(pair(), cases, std::size(cases));
}

// Units of other kinds inside or after a sequence.
TEST_P(HexRestore, AroundOtherUnits)
{
    std::vector<restore_case> cases = {
        {il | CVB_ILLEGAL_SUBST, src().ascii("IL") + src().illegal_unit + src().ascii("--41"),
         dst().ascii("IL") + dst().replacement + dst().ascii("--41")},
    };
    // The mark writes nothing, yet it ends the attempt: "IL-" goes out as text, and "-41" has no
    // prefix left to complete.
    if (!src().byte_order_mark.empty())
        cases.push_back({il, src().ascii("IL-") + src().byte_order_mark + src().ascii("-41"),
                         dst().ascii("IL--41")});
    if (const std::optional<uint32_t> nonid = mod().non_identical_char()) {
        const bytes n = src().encode(*nonid);
        // The character is written as hex text made from its source bytes. That text is output,
        // not input, so ni does not turn it back into bytes; just the "NI--03" read from the
        // source becomes the byte 03.
        const bytes n_hex = dst().ascii(hex_replacement("NI--", n));
        cases.push_back(
            {il | CVB_NONID_TO_HEX, src().ascii("NI--03") + n, dst().ascii("NI--03") + n_hex});
        cases.push_back({ni | CVB_NONID_TO_HEX, src().ascii("NI--03") + n, hex("03") + n_hex});
    }
    expect_restored(pair(), cases.data(), cases.size());
}

TEST_P(HexRestore, IllegalUnitInsideSequenceIsReportedWhereItStands)
{
    handle h(pair(), il);
    // The call stops with IL written and consumed, so the input pointer stands at the illegal unit
    // and nothing is left pending.
    call_outcome r = convert(h, src().ascii("IL") + src().illegal_unit + src().ascii("--41"), 64);
    EXPECT_EQ(r.out, dst().ascii("IL"));
    EXPECT_EQ(r.err, EILSEQ);
    EXPECT_EQ(r.consumed, src().ascii("IL").size());
    EXPECT_EQ(r.restore_buf_len, 0u);
}

TEST_P(HexRestore, MarksRestoredByte)
{
    handle h(pair(), il);
    EXPECT_EQ(h->hex_restored, 0);
    // An attempt that breaks off does not count: the field stays 0 until a byte has really been
    // restored.
    convert(h, src().ascii("IL-x41"), 64);
    EXPECT_EQ(h->hex_restored, 0);
    convert(h, src().ascii("IL--41"), 64);
    EXPECT_EQ(h->hex_restored, 1);
}

// Each chunk is one call; the expected output is the total of all calls, the end-of-input call
// included.
struct cross_case {
    const char *name;
    uint32_t flags;
    std::vector<bytes> chunks;
    bytes out;
};

TEST_P(HexRestore, AcrossCalls)
{
    std::vector<cross_case> cases = {
        {"pending then rest", il, {src().ascii("IL"), src().ascii("--41")}, hex("41")},
        {"pending then end of input", il, {src().ascii("IL")}, dst().ascii("IL")},
        {"five pending then digit", il, {src().ascii("IL--4"), src().ascii("1")}, hex("41")},
        {"one at a time",
         il,
         {src().ascii("I"), src().ascii("L"), src().ascii("-"), src().ascii("-"), src().ascii("4"),
          src().ascii("1")},
         hex("41")},
        {"pending then mismatch",
         il,
         {src().ascii("IL-"), src().ascii("xB")},
         dst().ascii("IL-xB")},
        // The first I of the new call breaks the pending sequence and then
        // begins one of its own.
        {"pending then new sequence",
         il,
         {src().ascii("IL"), src().ascii("IL--41")},
         dst().ascii("IL") + hex("41")},
        {"pending then new sequence later",
         il,
         {src().ascii("IL"), src().ascii("XIL--41")},
         dst().ascii("ILX") + hex("41")},
        {"sequence then pending", il, {src().ascii("IL--41IL"), src().ascii("--42")}, hex("41 42")},
        {"empty call between", il, {src().ascii("IL"), bytes(), src().ascii("--41")}, hex("41")},
    };
    if (!src().byte_order_mark.empty()) // a character that writes nothing breaks the sequence
        cases.push_back({"byte-order mark alone between",
                         il,
                         {src().ascii("IL"), src().byte_order_mark, src().ascii("--41")},
                         dst().ascii("IL--41")});
    for (const cross_case &c : cases) {
        SCOPED_TRACE(c.name);
        handle h(pair(), c.flags);
        bytes all;
        std::vector<call_outcome> calls = convert_chunks(h, c.chunks, &all);
        EXPECT_EQ(calls.size(), c.chunks.size() + 1) << "a call failed";
        EXPECT_EQ(all, c.out) << hex_of(all);
    }
}

TEST_P(HexRestore, PendingCharactersAreConsumedAndWriteNothing)
{
    handle h(pair(), il);
    call_outcome r = convert(h, src().ascii("AIL"), 16);
    EXPECT_EQ(r.out, dst().ascii("A"));
    EXPECT_EQ(r.result, 0u);
    // A successful conversion clears errno from the sentinel to 0, unlike a successful control
    // request, which leaves it alone.
    EXPECT_EQ(r.err, 0);
    // The held IL counts as consumed although just A was written, so the caller must not pass it
    // again.
    EXPECT_EQ(r.consumed, src().ascii("AIL").size());
    EXPECT_EQ(r.restore_buf_len, 2u);
    EXPECT_EQ(r.comp_buf_len, 0u);
}

// A unit cut short by the end of a call may still go on the sequence: the
// text before it waits, and the call reports the cut unit.
TEST_P(HexRestore, CutInsideCharacterIsHeldOver)
{
    handle h(pair(), il);
    call_outcome first = convert(h, src().ascii("IL-") + src().cut_unit, 64);
    EXPECT_EQ(first.out, bytes{});
    EXPECT_EQ(first.err, EINVAL);
    EXPECT_EQ(first.in_left, src().cut_unit.size());
    EXPECT_EQ(first.restore_buf_len, 3u);
    // A caller that ends the input there still gets the text.
    EXPECT_EQ(end_input(h, 16).out, dst().ascii("IL-"));
}

// Input cut at byte `at` into two calls, the second going on from where the
// first stopped (the rest of a cut unit included), then the end of input.
bytes convert_cut_at(void *cd, const bytes &in, size_t at)
{
    bytes all;
    call_outcome first = convert(cd, in.substr(0, at), 12 * in.size() + 16);
    all += first.out;
    EXPECT_TRUE(first.result != failed || first.err == EINVAL) << "errno " << first.err;
    std::vector<call_outcome> rest = convert_chunks(cd, {in.substr(first.consumed)}, &all);
    EXPECT_NE(rest.front().result, failed) << "errno " << rest.front().err;
    return all;
}

// A false start of a sequence held at the end of a call is text only as far
// as its first character: a sequence that begins inside it is restored, as
// it is within one call, wherever the input is cut (inside a unit as well).
TEST_P(HexRestore, FalseStartHeldOverIsReadAgain)
{
    const restore_case cases[] = {
        {il | ni, src().ascii("NIL--41"), dst().ascii("N") + hex("41")},
        {il, src().ascii("IIL--41"), dst().ascii("I") + hex("41")},
        {il, src().ascii("ILIL--41"), dst().ascii("IL") + hex("41")},
        {il, src().ascii("IL-IL--41"), dst().ascii("IL-") + hex("41")},
        {il | ni, src().ascii("NI-NI--41"), dst().ascii("NI-") + hex("41")},
        {il, src().ascii("IL--4IL--41"), dst().ascii("IL--4") + hex("41")},
        {il | ni, src().ascii("NINIL--4x"), dst().ascii("NINIL--4x")},
    };
    expect_restored(pair(), cases, std::size(cases)); // one call
    for (const restore_case &c : cases) {
        for (size_t at = 1; at < c.in.size(); at++) {
            SCOPED_TRACE(::testing::Message() << "flags 0x" << std::hex << c.flags << " input "
                                              << hex_of(c.in) << std::dec << " cut at " << at);
            handle h(pair(), c.flags);
            const bytes all = convert_cut_at(h, c.in, at);
            EXPECT_EQ(all, c.out) << hex_of(all);
        }
    }
}

// Held text that fills the output exactly stops the call before the
// sequence after it, which the next call restores.
TEST_P(HexRestore, HeldTextFillingTheOutputLeavesTheSequenceForTheNextCall)
{
    handle h(pair(), il | ni);
    convert(h, src().ascii("NI"), 16);
    call_outcome full = convert(h, src().ascii("L--41"), dst().ascii("N").size());
    EXPECT_EQ(full.out, dst().ascii("N"));
    EXPECT_EQ(full.err, E2BIG);
    EXPECT_EQ(full.consumed, 0u);
    EXPECT_EQ(full.restore_buf_len, 1u);
    call_outcome rest = convert(h, src().ascii("L--41"), 16);
    EXPECT_EQ(rest.out, hex("41"));
    EXPECT_EQ(rest.result, 0u);
    EXPECT_EQ(rest.restore_buf_len, 0u);
}

TEST_P(HexRestore, CarriedTextWithoutRoomStaysPending)
{
    handle h(pair(), il);
    convert(h, src().ascii("IL"), 16);
    // One byte short of the carried text: none of it goes out.
    call_outcome small = convert(h, src().ascii("AB"), dst().ascii("IL").size() - 1);
    EXPECT_EQ(small.result, failed);
    EXPECT_EQ(small.err, E2BIG);
    EXPECT_EQ(small.out, bytes{});
    // None of the new input is taken either, so the caller can pass the same AB again with more
    // room.
    EXPECT_EQ(small.consumed, 0u);
    EXPECT_EQ(small.restore_buf_len, 2u);
    call_outcome retry = convert(h, src().ascii("AB"), dst().ascii("ILAB").size());
    EXPECT_EQ(retry.out, dst().ascii("ILAB"));
    EXPECT_EQ(retry.restore_buf_len, 0u);
}

TEST_P(HexRestore, RestoredByteNeedsOnlyOneByteOfRoom)
{
    handle h(pair(), il);
    call_outcome first = convert(h, src().ascii("AIL--41"), dst().ascii("A").size());
    EXPECT_EQ(first.out, dst().ascii("A"));
    EXPECT_EQ(first.err, E2BIG);
    // When the byte has no room, the whole sequence stays unread instead of being held in the
    // handle. The caller therefore passes "IL--41" again from its first letter.
    EXPECT_EQ(first.consumed, src().ascii("A").size());
    call_outcome second = convert(h, src().ascii("IL--41"), 1);
    EXPECT_EQ(second.out, hex("41"));
    EXPECT_EQ(second.result, 0u);
}

TEST_P(HexRestore, PendingTextIsWrittenFirstOnceFlagsAreCleared)
{
    handle h(pair(), il);
    convert(h, src().ascii("IL"), 16);
    int none = 0;
    ASSERT_EQ(_icv_iconvctl(h, CVCTL_SET_FLAGS, &none), 0);
    // The held IL is still owed to the output, ahead of the new input, even with the hex flags
    // gone. It needs more than one byte, so this call writes nothing and keeps both characters.
    call_outcome small = convert(h, src().ascii("ABC"), 1);
    EXPECT_EQ(small.err, E2BIG);
    EXPECT_EQ(small.out, bytes{});
    EXPECT_EQ(small.restore_buf_len, 2u);
    call_outcome r = convert(h, src().ascii("ABC"), dst().ascii("ILABC").size());
    EXPECT_EQ(r.out, dst().ascii("ILABC"));
    EXPECT_EQ(r.restore_buf_len, 0u);
    // Nothing is left to flush, so IL is not written a second time.
    EXPECT_EQ(end_input(h, 16).out, bytes{});
}

TEST_P(HexRestore, WaitingLetterIsResolvedBeforeASequence)
{
    ICV_COMPOSING_SOURCE_ONLY();
    handle h(pair(), il);
    bytes all;
    convert_chunks(h, {src().encode(0x00CA), src().ascii("IL--41")}, &all);
    EXPECT_EQ(all, hex("88 66 41")) << hex_of(all);
}

TEST_P(HexRestore, LetterAfterPendingTextComposes)
{
    ICV_COMPOSING_SOURCE_ONLY();
    handle h(pair(), il);
    bytes all;
    // U+00CA breaks the pending sequence, so IL is written, and then waits itself: the restore
    // count falls to 0 and the composition count becomes 1. The mark U+0304 then joins it, giving
    // 88 62 instead of the 88 66 of the letter alone.
    std::vector<call_outcome> calls =
        convert_chunks(h, {src().ascii("IL"), src().encode(0x00CA), src().encode(0x0304)}, &all);
    EXPECT_EQ(calls[1].restore_buf_len, 0u);
    EXPECT_EQ(calls[1].comp_buf_len, 1u);
    EXPECT_EQ(all, dst().ascii("IL") + hex("88 62")) << hex_of(all);
}

} // namespace
