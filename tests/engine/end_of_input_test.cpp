// The call without input: writing what the handle holds, all or nothing per
// pending list, and putting the codecs back into their initial state.
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace
{

ICV_ENGINE_SUITE(EndOfInput);

// The UCS-2 reader's state fields (set-up, byte order, mark).
uint32_t ucs2_state_fields(const handle &h)
{
    return *(const uint32_t *)h->from_enc_udata & 0xFFFu;
}

TEST_P(EndOfInput, WritesWaitingLetterOnce)
{
    ICV_UCS2_SOURCE_ONLY();
    handle h(pair());
    ASSERT_EQ(convert(h, hex("00 EA"), 16).comp_buf_len, 1u);
    call_outcome end = end_input(h, 2);
    EXPECT_EQ(end.out, hex("88 A7"));
    EXPECT_EQ(end.result, 0u);
    EXPECT_EQ(end.err, errno_sentinel); // success leaves errno alone
    EXPECT_EQ(end.comp_buf_len, 0u);
    call_outcome again = end_input(h, 2);
    EXPECT_EQ(again.out, bytes{});
    EXPECT_EQ(again.result, 0u);
}

TEST_P(EndOfInput, WaitingLetterWithoutRoomStaysPending)
{
    ICV_UCS2_SOURCE_ONLY();
    handle h(pair());
    convert(h, hex("00 EA"), 16);
    call_outcome small = end_input(h, 1);
    EXPECT_EQ(small.result, failed);
    EXPECT_EQ(small.err, E2BIG);
    EXPECT_EQ(small.out, bytes{});
    EXPECT_EQ(small.comp_buf_len, 1u);
    EXPECT_EQ(end_input(h, 2).out, hex("88 A7"));
    EXPECT_EQ(end_input(h, 2).out, bytes{});
}

TEST_P(EndOfInput, WithoutOutputBufferOnlyResets)
{
    ICV_UCS2_SOURCE_ONLY();
    handle h(pair(), CVB_ILLEGAL_FROM_HEX);
    convert(h, hex("00 EA"), 16);
    const uint32_t set_up = ucs2_state_fields(h);

    errno = errno_sentinel;
    EXPECT_EQ(_icv_iconv(h, nullptr, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(errno, errno_sentinel);
    char *null_out = nullptr;
    size_t out_left = 16;
    EXPECT_EQ(_icv_iconv(h, nullptr, nullptr, &null_out, &out_left), 0u);
    EXPECT_EQ(out_left, 16u);
    EXPECT_EQ(h->comp_buf_len, 1u);
    EXPECT_NE(ucs2_state_fields(h), set_up);

    // Still pending: the next call with input composes with it.
    EXPECT_EQ(convert(h, hex("03 04"), 16).out, hex("88 A3"));

    convert(h, ucs2_text("IL"), 16);
    EXPECT_EQ(_icv_iconv(h, nullptr, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(h->restore_buf_len, 2u);
    EXPECT_EQ(end_input(h, 16).out, bytes("IL"));
}

TEST_P(EndOfInput, NullInputPointerBehindNonNullInbuf)
{
    ICV_UCS2_SOURCE_ONLY();
    handle h(pair());
    convert(h, hex("00 CA"), 16);
    char *no_input = nullptr;
    size_t in_left = 2;
    unsigned char out[4];
    char *out_ptr = (char *)out;
    size_t out_left = sizeof out;
    EXPECT_EQ(_icv_iconv(h, &no_input, &in_left, &out_ptr, &out_left), 0u);
    EXPECT_EQ(out_left, 2u);
    EXPECT_EQ(bytes(out, out + 2), hex("88 66"));
}

TEST_P(EndOfInput, FreshHandleWritesNothing)
{
    ICV_UCS2_SOURCE_ONLY();
    handle h(pair());
    call_outcome end = end_input(h, 16);
    EXPECT_EQ(end.result, 0u);
    EXPECT_EQ(end.out, bytes{});
    EXPECT_EQ(end.err, errno_sentinel);
}

TEST_P(EndOfInput, PendingHexTextWithoutRoomStaysPending)
{
    ICV_UCS2_SOURCE_ONLY();
    handle h(pair(), CVB_ILLEGAL_FROM_HEX);
    ASSERT_EQ(convert(h, ucs2_text("IL"), 16).restore_buf_len, 2u);
    call_outcome small = end_input(h, 1);
    EXPECT_EQ(small.result, failed);
    EXPECT_EQ(small.err, E2BIG);
    EXPECT_EQ(small.out, bytes{});
    EXPECT_EQ(small.restore_buf_len, 2u);
    EXPECT_EQ(end_input(h, 2).out, bytes("IL"));
    EXPECT_EQ(h->restore_buf_len, 0u);
}

TEST_P(EndOfInput, HexTextBeforeLetterAllOrNothingPerList)
{
    ICV_UCS2_SOURCE_ONLY();
    // The two buffers are never filled together by conversion calls; set
    // them by hand to see the order and the per-list all-or-nothing rule.
    struct row {
        size_t room;
        bytes out;
        size_t result;
        uint64_t restore_left, comp_left;
    };
    const row rows[] = {
        {16, hex("4E 49 88 A7"), 0, 0, 0},
        {3, hex("4E 49"), failed, 0, 1},
        {1, {}, failed, 2, 1},
    };
    for (const row &r : rows) {
        SCOPED_TRACE("room " + std::to_string(r.room));
        handle h(pair());
        h->restore_buf[0] = 'N';
        h->restore_buf[1] = 'I';
        h->restore_buf_len = 2;
        h->comp_buf[0] = 0x00EA;
        h->comp_buf_len = 1;
        call_outcome end = end_input(h, r.room);
        EXPECT_EQ(end.out, r.out) << hex_of(end.out);
        EXPECT_EQ(end.result, r.result);
        EXPECT_EQ(end.err, r.result == failed ? E2BIG : errno_sentinel);
        EXPECT_EQ(end.restore_buf_len, r.restore_left);
        EXPECT_EQ(end.comp_buf_len, r.comp_left);
    }
}

TEST_P(EndOfInput, LetterThenHexTextAcrossCalls)
{
    ICV_UCS2_SOURCE_ONLY();
    handle h(pair(), CVB_NONID_FROM_HEX);
    bytes all;
    std::vector<call_outcome> calls = convert_chunks(h, {hex("00 EA"), ucs2_text("NI")}, &all);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].comp_buf_len, 0u);
    EXPECT_EQ(calls[1].restore_buf_len, 2u);
    EXPECT_EQ(all, hex("88 A7 4E 49")) << hex_of(all);
}

TEST_P(EndOfInput, ResetsReaderStateInPlace)
{
    ICV_UCS2_SOURCE_ONLY();
    handle h(pair());
    const uint32_t fresh = ucs2_state_fields(h);
    void *const block = h->from_enc_udata;
    convert(h, hex("00 41 00 EA"), 16);
    ASSERT_NE(ucs2_state_fields(h), fresh);

    // A failed end-of-input call resets nothing.
    EXPECT_EQ(end_input(h, 1).result, failed);
    EXPECT_NE(ucs2_state_fields(h), fresh);

    EXPECT_EQ(end_input(h, 2).result, 0u);
    EXPECT_EQ(ucs2_state_fields(h), fresh);
    EXPECT_EQ(h->from_enc_udata, block);
    EXPECT_EQ(h->to_enc_udata, nullptr);

    // And the handle converts on as if just opened.
    EXPECT_EQ(convert(h, hex("00 41"), 16).out, hex("41"));
}

TEST_P(EndOfInput, ClearsErrnoFieldKeepsCountAndFlags)
{
    ICV_UCS2_SOURCE_ONLY();
    handle h(pair(), CVB_NONID_DROP);
    convert(h, hex("03 04 D8 00"), 16);
    ASSERT_EQ(h->_errno, EILSEQ);
    ASSERT_EQ(h->non_id_count, 1u);
    call_outcome end = end_input(h, 16);
    EXPECT_EQ(end.result, 0u);
    EXPECT_EQ(end.err, errno_sentinel);
    EXPECT_EQ(h->_errno, 0);
    EXPECT_EQ(h->non_id_count, 1u);
    EXPECT_EQ(h->behavior_flags, CVB_NONID_DROP);
}

// A target that must close its output with two bytes, as a shifting
// encoding would.
int write_closing_bytes(generic_iconv_state *st, unsigned char *out, size_t left)
{
    if (left < 2) {
        st->_errno = E2BIG;
        return 0;
    }
    out[0] = '~';
    out[1] = '}';
    return 2;
}

TEST_P(EndOfInput, TargetResetSequenceComesAfterPendingCharacters)
{
    ICV_UCS2_SOURCE_ONLY();
    encoding_desc closing_target = big5hk2008_desc;
    closing_target.output_reset = write_closing_bytes;
    struct row {
        size_t room;
        bytes out;
        size_t result;
    };
    const row rows[] = {
        {4, hex("88 A7 7E 7D"), 0},
        {3, hex("88 A7"), failed}, // the letter is written and no longer pending
        {1, {}, failed},
    };
    for (const row &r : rows) {
        SCOPED_TRACE("room " + std::to_string(r.room));
        handle h(pair());
        h->to_enc = &closing_target;
        convert(h, hex("00 EA"), 16);
        call_outcome end = end_input(h, r.room);
        EXPECT_EQ(end.out, r.out) << hex_of(end.out);
        EXPECT_EQ(end.result, r.result);
        EXPECT_EQ(end.err, r.result == failed ? E2BIG : errno_sentinel);
        if (r.result == failed) {
            call_outcome again = end_input(h, 4);
            EXPECT_EQ(r.out + again.out, hex("88 A7 7E 7D")) << hex_of(again.out);
            EXPECT_EQ(again.result, 0u);
        }
        EXPECT_EQ(h->comp_buf_len, 0u);
    }
}

TEST_P(EndOfInput, NullHandle)
{
    ICV_UCS2_SOURCE_ONLY();
    errno = 0;
    EXPECT_EQ(_icv_iconv(nullptr, nullptr, nullptr, nullptr, nullptr), failed);
    EXPECT_EQ(errno, EBADF);
}

} // namespace
