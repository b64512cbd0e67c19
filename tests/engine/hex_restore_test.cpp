// Hex sequences in the input ("IL--41", "NI--ff") written back as the byte
// they stand for, within one call and across calls.
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace
{

constexpr uint32_t il = CVB_ILLEGAL_FROM_HEX;
constexpr uint32_t ni = CVB_NONID_FROM_HEX;

struct restore_case {
    uint32_t flags;
    bytes in;
    bytes out;
};

TEST(HexRestore, WithinOneCall)
{
    const restore_case cases[] = {
        {il, ucs2_text("IL--41"), hex("41")},
        {ni, ucs2_text("IL--41"), bytes("IL--41")},
        {ni, ucs2_text("NI--41"), hex("41")},
        {il, ucs2_text("NI--41"), bytes("NI--41")},
        {il | ni, ucs2_text("NI--ff"), hex("FF")},
        {il | ni, ucs2_text("IL--Ab"), hex("AB")},
        {il | ni, ucs2_text("NI--az"), bytes("NI--az")},
        {il | ni, ucs2_text("NI--g1"), bytes("NI--g1")},
        // The byte goes out as it is, not through the target codec.
        {il, ucs2_text("IL--80IL--FF"), hex("80 FF")},
        {il, ucs2_text("IL--00"), hex("00")},
        {il, ucs2_text("AIL--41B"), bytes("AAB")},
        {il, ucs2_text("ILIL--41"), bytes("ILA")},
        {il, ucs2_text("IIL--41"), bytes("IA")},
        {il, ucs2_text("IL-x41"), bytes("IL-x41")},
        {il, ucs2_text("IL--4"), bytes("IL--4")}, // completed by the end-of-input call
        {il, ucs2_text("IL-") + hex("FE FF") + ucs2_text("-41"), bytes("IL--41")},
        {il | CVB_ILLEGAL_SUBST, ucs2_text("IL") + hex("D8 00") + ucs2_text("--41"),
         bytes("IL?--41")},
        {il | CVB_NONID_TO_HEX, ucs2_text("NI--03") + hex("03 04"), bytes("NI--03NI--03NI--04")},
        {ni | CVB_NONID_TO_HEX, ucs2_text("NI--03") + hex("03 04"),
         hex("03") + bytes("NI--03NI--04")},
    };
    for (const restore_case &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "flags 0x" << std::hex << c.flags << " input " << hex_of(c.in));
        handle h(c.flags);
        bytes all;
        std::vector<call_outcome> calls = convert_chunks(h, {c.in}, &all);
        EXPECT_EQ(all, c.out) << hex_of(all);
    }
}

TEST(HexRestore, IllegalUnitInsideSequenceIsReportedWhereItStands)
{
    handle h(il);
    call_outcome r = convert(h, ucs2_text("IL") + hex("D8 00") + ucs2_text("--41"), 64);
    EXPECT_EQ(r.out, bytes("IL"));
    EXPECT_EQ(r.err, EILSEQ);
    EXPECT_EQ(r.consumed, 4u);
    EXPECT_EQ(r.restore_buf_len, 0u);
}

TEST(HexRestore, MarksRestoredByte)
{
    handle h(il);
    EXPECT_EQ(h->hex_restored, 0);
    convert(h, ucs2_text("IL-x41"), 64);
    EXPECT_EQ(h->hex_restored, 0);
    convert(h, ucs2_text("IL--41"), 64);
    EXPECT_EQ(h->hex_restored, 1);
}

struct cross_case {
    const char *name;
    uint32_t flags;
    std::vector<bytes> chunks;
    bytes out;
};

TEST(HexRestore, AcrossCalls)
{
    const cross_case cases[] = {
        {"pending then rest", il, {ucs2_text("IL"), ucs2_text("--41")}, hex("41")},
        {"pending then end of input", il, {ucs2_text("IL")}, bytes("IL")},
        {"five pending then digit", il, {ucs2_text("IL--4"), ucs2_text("1")}, hex("41")},
        {"one at a time",
         il,
         {ucs2_text("I"), ucs2_text("L"), ucs2_text("-"), ucs2_text("-"), ucs2_text("4"),
          ucs2_text("1")},
         hex("41")},
        {"pending then mismatch", il, {ucs2_text("IL-"), ucs2_text("xB")}, bytes("IL-xB")},
        // The first I of the new call breaks the pending sequence and is
        // itself converted without a new attempt.
        {"pending then new sequence",
         il,
         {ucs2_text("IL"), ucs2_text("IL--41")},
         bytes("ILIL--41")},
        {"pending then new sequence later",
         il,
         {ucs2_text("IL"), ucs2_text("XIL--41")},
         bytes("ILXA")},
        {"sequence then pending", il, {ucs2_text("IL--41IL"), ucs2_text("--42")}, bytes("AB")},
        {"byte-order mark alone between",
         il,
         {ucs2_text("IL"), hex("FE FF"), ucs2_text("--41")},
         bytes("IL--41")},
    };
    for (const cross_case &c : cases) {
        SCOPED_TRACE(c.name);
        handle h(c.flags);
        bytes all;
        std::vector<call_outcome> calls = convert_chunks(h, c.chunks, &all);
        EXPECT_EQ(calls.size(), c.chunks.size() + 1) << "a call failed";
        EXPECT_EQ(all, c.out) << hex_of(all);
    }
}

TEST(HexRestore, PendingCharactersAreConsumedAndWriteNothing)
{
    handle h(il);
    call_outcome r = convert(h, ucs2_text("AIL"), 16);
    EXPECT_EQ(r.out, bytes("A"));
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.err, 0);
    EXPECT_EQ(r.consumed, 6u);
    EXPECT_EQ(r.restore_buf_len, 2u);
    EXPECT_EQ(r.comp_buf_len, 0u);
}

TEST(HexRestore, CutInsideCharacterIsNotHeldOver)
{
    handle h(il);
    call_outcome first = convert(h, ucs2_text("IL-") + hex("00"), 16);
    EXPECT_EQ(first.out, bytes("IL-"));
    EXPECT_EQ(first.err, EINVAL);
    EXPECT_EQ(first.in_left, 1u);
    EXPECT_EQ(first.restore_buf_len, 0u);
    bytes all = first.out;
    std::vector<call_outcome> rest = convert_chunks(h, {ucs2_text("-41")}, &all);
    EXPECT_EQ(all, bytes("IL--41")) << hex_of(all);
}

TEST(HexRestore, CarriedTextWithoutRoomStaysPending)
{
    handle h(il);
    convert(h, ucs2_text("IL"), 16);
    call_outcome small = convert(h, ucs2_text("AB"), 1);
    EXPECT_EQ(small.result, failed);
    EXPECT_EQ(small.err, E2BIG);
    EXPECT_EQ(small.out, bytes{});
    EXPECT_EQ(small.consumed, 0u);
    EXPECT_EQ(small.restore_buf_len, 2u);
    call_outcome retry = convert(h, ucs2_text("AB"), 4);
    EXPECT_EQ(retry.out, bytes("ILAB"));
    EXPECT_EQ(retry.restore_buf_len, 0u);
}

TEST(HexRestore, RestoredByteNeedsOnlyOneByteOfRoom)
{
    handle h(il);
    call_outcome first = convert(h, ucs2_text("AIL--41"), 1);
    EXPECT_EQ(first.out, bytes("A"));
    EXPECT_EQ(first.err, E2BIG);
    EXPECT_EQ(first.consumed, 2u);
    call_outcome second = convert(h, ucs2_text("IL--41"), 1);
    EXPECT_EQ(second.out, hex("41"));
    EXPECT_EQ(second.result, 0u);
}

TEST(HexRestore, PendingTextIsWrittenFirstOnceFlagsAreCleared)
{
    handle h(il);
    convert(h, ucs2_text("IL"), 16);
    int none = 0;
    ASSERT_EQ(_icv_iconvctl(h, CVCTL_SET_FLAGS, &none), 0);
    call_outcome small = convert(h, ucs2_text("ABC"), 1);
    EXPECT_EQ(small.err, E2BIG);
    EXPECT_EQ(small.out, bytes{});
    EXPECT_EQ(small.restore_buf_len, 2u);
    call_outcome r = convert(h, ucs2_text("ABC"), 16);
    EXPECT_EQ(r.out, bytes("ILABC"));
    EXPECT_EQ(r.restore_buf_len, 0u);
    EXPECT_EQ(end_input(h, 16).out, bytes{});
}

TEST(HexRestore, WaitingLetterIsResolvedBeforeASequence)
{
    handle h(il);
    bytes all;
    convert_chunks(h, {hex("00 CA"), ucs2_text("IL--41")}, &all);
    EXPECT_EQ(all, hex("88 66 41")) << hex_of(all);
}

TEST(HexRestore, LetterAfterPendingTextComposes)
{
    handle h(il);
    bytes all;
    std::vector<call_outcome> calls =
        convert_chunks(h, {ucs2_text("IL"), hex("00 CA"), hex("03 04")}, &all);
    EXPECT_EQ(calls[1].restore_buf_len, 0u);
    EXPECT_EQ(calls[1].comp_buf_len, 1u);
    EXPECT_EQ(all, bytes("IL") + hex("88 62")) << hex_of(all);
}

} // namespace
