// CVB_NONID_STOP: a non-identical character that no other flag handles stops
// the call at it, unwritten and uncounted; the drop, hex and transliteration
// flags keep their precedence over it.
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace
{

constexpr uint32_t stop = CVB_NONID_STOP;

TEST(NonIdenticalStop, StopsAtTheCharacterUnlessAnotherFlagHandlesIt)
{
    struct stop_case {
        uint32_t flags;
        bytes in;
        bytes out;
        size_t result;
        int err;
        size_t consumed;
    };
    // U+0041, then the combining mark U+0304 that Big5-HKSCS lacks, then U+0042.
    const bytes text = hex("00 41 03 04 00 42");
    const stop_case cases[] = {
        {stop, text, hex("41"), failed, EILSEQ, 2},
        {stop | CVB_NONID_DROP, text, hex("41 42"), 1, 0, 6},
        {stop | CVB_NONID_TO_HEX, text, ascii("ANI--03NI--04B"), 1, 0, 6},
        // Transliteration asked for but none done (no module here): it stops.
        {stop | CVB_TRANSLIT, text, hex("41"), failed, EILSEQ, 2},
        // Illegal input is not its business.
        {stop | CVB_ILLEGAL_DROP, hex("00 41 D8 00 00 42"), hex("41 42"), 0, 0, 6},
        {stop, hex("00 41 D8 00"), hex("41"), failed, EILSEQ, 2},
        // Without the flag nothing changes.
        {0, text, hex("41 3F 42"), 1, 0, 6},
    };
    for (const stop_case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "flags 0x" << std::hex << c.flags);
        handle h(c.flags);
        call_outcome r = convert(h, c.in, 64);
        EXPECT_EQ(r.out, c.out) << to_hex(r.out);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.consumed, c.consumed);
    }
}

TEST(NonIdenticalStop, RestartingAfterTheStopConvertsTheRest)
{
    handle h(stop);
    call_outcome first = convert(h, hex("4E 00 03 04"), 64);
    EXPECT_EQ(first.out, hex("A4 40"));
    EXPECT_EQ(first.err, EILSEQ);
    EXPECT_EQ(first.consumed, 2u);
    EXPECT_EQ(h->non_id_count, 0u);
    // The caller skips the character and goes on with the same handle.
    call_outcome rest = convert(h, hex("00 42"), 64);
    EXPECT_EQ(rest.out, hex("42"));
    EXPECT_EQ(rest.result, 0u);
}

TEST(NonIdenticalStop, AWaitingLetterIsWrittenBeforeTheStop)
{
    // U+00CA waits for a possible mark; U+0300 is none that composes with it
    // and has no Big5-HKSCS form.
    handle h(stop);
    call_outcome first = convert(h, hex("00 CA"), 64);
    EXPECT_TRUE(first.out.empty());
    EXPECT_EQ(first.comp_buf_len, 1u);
    call_outcome second = convert(h, hex("03 00"), 64);
    EXPECT_EQ(second.out, hex("88 66"));
    EXPECT_EQ(second.err, EILSEQ);
    EXPECT_EQ(second.consumed, 0u);
}

TEST(NonIdenticalStop, ControlRequestsStoreAndReportTheWordWhole)
{
    handle h;
    int word = (int)(stop | CVB_ILLEGAL_DROP);
    ASSERT_EQ(_icv_iconvctl(h, CVCTL_SET_FLAGS, &word), 0);
    int got = 0;
    ASSERT_EQ(_icv_iconvctl(h, CVCTL_GET_FLAGS, &got), 0);
    EXPECT_EQ((uint32_t)got, stop | CVB_ILLEGAL_DROP);
}

} // namespace
