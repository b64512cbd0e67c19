// CVB_NONID_STOP: a non-identical character that no other flag handles stops
// the call at it, unwritten and uncounted; the drop, hex and transliteration
// flags keep their precedence over it.
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace
{

ICV_ENGINE_SUITE(NonIdenticalStop);

constexpr uint32_t stop = CVB_NONID_STOP;

TEST_P(NonIdenticalStop, StopsAtTheCharacterUnlessAnotherFlagHandlesIt)
{
    const std::optional<uint32_t> nonid = mod().non_identical_char();
    if (!nonid)
        GTEST_SKIP() << "the target has every source character";
    const bytes a = src().ascii("A"), x = src().text({*nonid}), b = src().ascii("B");
    const bytes text = a + x + b;
    const std::string nonid_hex = hex_replacement("NI--", x);
    struct stop_case {
        uint32_t flags;
        bytes in;
        bytes out;
        size_t result;
        int err;
        size_t consumed;
    };
    const stop_case cases[] = {
        {stop, text, dst().ascii("A"), failed, EILSEQ, a.size()},
        {stop | CVB_NONID_DROP, text, dst().ascii("AB"), 1, 0, text.size()},
        {stop | CVB_NONID_TO_HEX, text, dst().ascii("A" + nonid_hex + "B"), 1, 0, text.size()},
        // Transliteration asked for but none done (no module here): it stops.
        {stop | CVB_TRANSLIT, text, dst().ascii("A"), failed, EILSEQ, a.size()},
        // Illegal input is not its business.
        {stop | CVB_ILLEGAL_DROP, a + src().illegal_unit + b, dst().ascii("AB"), 0, 0,
         a.size() + src().illegal_unit.size() + b.size()},
        {stop, a + src().illegal_unit, dst().ascii("A"), failed, EILSEQ, a.size()},
        // Without the flag nothing changes.
        {0, text, dst().ascii("A") + dst().replacement + dst().ascii("B"), 1, 0, text.size()},
    };
    for (const stop_case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "flags 0x" << std::hex << c.flags);
        handle h(pair(), c.flags);
        call_outcome r = convert(h, c.in, 64);
        EXPECT_EQ(r.out, c.out) << hex_of(r.out);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.consumed, c.consumed);
        if (c.err == EILSEQ) {
            EXPECT_EQ(h->non_id_count, 0u);
        }
    }
}

TEST_P(NonIdenticalStop, RestartingPastTheStopConvertsTheRest)
{
    const std::optional<uint32_t> nonid = mod().non_identical_char();
    if (!nonid)
        GTEST_SKIP() << "the target has every source character";
    handle h(pair(), stop);
    const bytes x = src().text({*nonid});
    call_outcome first = convert(h, src().ascii("A") + x, 64);
    EXPECT_EQ(first.out, dst().ascii("A"));
    EXPECT_EQ(first.err, EILSEQ);
    // The caller skips the character and goes on with the same handle.
    call_outcome rest = convert(h, src().ascii("B"), 64);
    EXPECT_EQ(rest.out, dst().ascii("B"));
    EXPECT_EQ(rest.result, 0u);
}

TEST_P(NonIdenticalStop, AWaitingLetterIsWrittenBeforeTheStop)
{
    if (!mod().composes())
        GTEST_SKIP() << "the source does not compose";
    // U+00CA waits for a possible mark; U+0300 composes with no letter and has
    // no Big5-HKSCS form.
    handle h(pair(), stop);
    call_outcome first = convert(h, src().text({0x00CA}), 64);
    EXPECT_TRUE(first.out.empty());
    EXPECT_EQ(first.comp_buf_len, 1u);
    call_outcome second = convert(h, src().text({0x0300}), 64);
    EXPECT_EQ(second.out, dst().text({0x00CA}));
    EXPECT_EQ(second.err, EILSEQ);
    EXPECT_EQ(second.consumed, 0u);
}

TEST_P(NonIdenticalStop, ControlRequestsStoreAndReportTheWordWhole)
{
    handle h(pair());
    int word = (int)(stop | CVB_ILLEGAL_DROP);
    ASSERT_EQ(_icv_iconvctl(h, CVCTL_SET_FLAGS, &word), 0);
    int got = 0;
    ASSERT_EQ(_icv_iconvctl(h, CVCTL_GET_FLAGS, &got), 0);
    EXPECT_EQ((uint32_t)got, stop | CVB_ILLEGAL_DROP);
}

} // namespace
