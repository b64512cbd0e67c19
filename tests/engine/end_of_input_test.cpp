// The call without input: writing what the handle holds, all or nothing per
// pending list, and putting the codecs back into their initial state.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "generic_iconv/engine_internal.h"

namespace
{

// Brings a handle into a pending state with ordinary conversion calls, or by setting its buffers,
// then makes the call without input and checks what is written, kept and reset. A waiting letter
// sits in comp_buf and the beginning of a hex text in restore_buf. The call writes the hex text
// first, then the letter, then the target's closing bytes, and resets the reader's state once all
// that succeeded. A step that lacks room fails with E2BIG and keeps its data, so the caller can
// repeat the call with more room. Without an output buffer, pending characters stay and only the
// reset is done.
ICV_ENGINE_SUITE(EndOfInput);

// The UCS-2 reader's state fields (set-up, byte order, mark); only that
// reader keeps state.
uint32_t ucs2_state_fields(const handle &h)
{
    // Reads the low 12 bits of the block's first 32-bit word. The result has meaning only for a
    // UCS-2 source, so callers check the form first.
    return *(const uint32_t *)h->from_enc_udata & 0xFFFu;
}

TEST_P(EndOfInput, WritesWaitingLetterOnce)
{
    ICV_COMPOSING_SOURCE_ONLY();
    handle h(pair());
    ASSERT_EQ(convert(h, src().text({0x00EA}), 16).comp_buf_len, 1u);
    // Two bytes are exactly what 88 A7 needs; the call must not ask for more.
    call_outcome end = end_input(h, 2);
    EXPECT_EQ(end.out, hex("88 A7"));
    EXPECT_EQ(end.result, 0u);
    EXPECT_EQ(end.err, errno_sentinel); // success leaves errno alone
    EXPECT_EQ(end.comp_buf_len, 0u);
    call_outcome again = end_input(h, 2);
    EXPECT_EQ(again.out, bytes{});
    EXPECT_EQ(again.result, 0u);
}

// A failed call must not lose the letter: one byte is too little for 88 A7, and the repeated call
// with two still finds it.
TEST_P(EndOfInput, WaitingLetterWithoutRoomStaysPending)
{
    ICV_COMPOSING_SOURCE_ONLY();
    handle h(pair());
    convert(h, src().text({0x00EA}), 16);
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
    ICV_COMPOSING_SOURCE_ONLY();
    handle h(pair(), CVB_ILLEGAL_FROM_HEX);
    convert(h, src().text({0x00EA}), 16);
    // Each form is a single object, so comparing addresses tells which one the module reads.
    const bool ucs2_source = &src() == &ucs2be_form();
    const uint32_t set_up = ucs2_source ? ucs2_state_fields(h) : 0;

    // These calls bypass end_input, so the sentinel is set by hand to show that success leaves
    // errno alone.
    errno = errno_sentinel;
    EXPECT_EQ(_icv_iconv(h, nullptr, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(errno, errno_sentinel);
    // The second way to pass no output: a valid pointer to a null buffer. The room given with it
    // is ignored and stays 16.
    char *null_out = nullptr;
    size_t out_left = 16;
    EXPECT_EQ(_icv_iconv(h, nullptr, nullptr, &null_out, &out_left), 0u);
    EXPECT_EQ(out_left, 16u);
    EXPECT_EQ(h->comp_buf_len, 1u);
    // The reader goes back to its initial state even though the letter is still held; the two are
    // independent.
    if (ucs2_source) {
        EXPECT_NE(ucs2_state_fields(h), set_up);
    }

    // Still pending: the next call with input composes with it.
    EXPECT_EQ(convert(h, src().encode(0x0304), 16).out, hex("88 A3"));

    // "IL" may begin a hex text under CVB_ILLEGAL_FROM_HEX, so both letters are held in
    // restore_buf until more input or the end decides.
    convert(h, src().ascii("IL"), 16);
    EXPECT_EQ(_icv_iconv(h, nullptr, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(h->restore_buf_len, 2u);
    EXPECT_EQ(end_input(h, 16).out, bytes("IL"));
}

// A null input buffer means end of input even with in_left at 2: the length is not used, and the
// pending text is written.
TEST_P(EndOfInput, NullInputPointerBehindNonNullInbuf)
{
    handle h(pair(), CVB_ILLEGAL_FROM_HEX);
    convert(h, src().ascii("IL"), 16);
    const bytes pending = dst().ascii("IL");
    char *no_input = nullptr;
    size_t in_left = 2;
    unsigned char out[16];
    char *out_ptr = (char *)out;
    size_t out_left = sizeof out;
    EXPECT_EQ(_icv_iconv(h, &no_input, &in_left, &out_ptr, &out_left), 0u);
    EXPECT_EQ(out_left, sizeof out - pending.size());
    EXPECT_EQ(bytes(out, out + pending.size()), pending);
}

TEST_P(EndOfInput, FreshHandleWritesNothing)
{
    handle h(pair());
    call_outcome end = end_input(h, 16);
    EXPECT_EQ(end.result, 0u);
    EXPECT_EQ(end.out, bytes{});
    EXPECT_EQ(end.err, errno_sentinel);
}

TEST_P(EndOfInput, PendingHexTextWithoutRoomStaysPending)
{
    handle h(pair(), CVB_ILLEGAL_FROM_HEX);
    ASSERT_EQ(convert(h, src().ascii("IL"), 16).restore_buf_len, 2u);
    const bytes pending = dst().ascii("IL");
    // One byte short of the whole text. In Big5 the "I" alone would fit, but a pending list is
    // never split.
    call_outcome small = end_input(h, pending.size() - 1);
    EXPECT_EQ(small.result, failed);
    EXPECT_EQ(small.err, E2BIG);
    EXPECT_EQ(small.out, bytes{});
    EXPECT_EQ(small.restore_buf_len, 2u);
    EXPECT_EQ(end_input(h, pending.size()).out, pending);
    EXPECT_EQ(h->restore_buf_len, 0u);
}

TEST_P(EndOfInput, HexTextBeforeLetterAllOrNothingPerList)
{
    ICV_COMPOSING_SOURCE_ONLY();
    // The two buffers are never filled together by conversion calls; set
    // them by hand to see the order and the per-list all-or-nothing rule.
    struct row {
        size_t room;
        bytes out;
        size_t result;
        uint64_t restore_left, comp_left;
    };
    const bytes hex_text = dst().ascii("NI"), letter = dst().text({0x00EA});
    const row rows[] = {
        {32, hex_text + letter, 0, 0, 0},
        {hex_text.size() + letter.size() - 1, hex_text, failed, 0, 1},
        {hex_text.size() - 1, {}, failed, 2, 1},
    };
    for (const row &r : rows) {
        SCOPED_TRACE("room " + std::to_string(r.room));
        handle h(pair());
        const uint32_t hex_read[] = {'N', 'I'}, letter_read[] = {0x00EA};
        icv_set_waiting_hex(h.st, hex_read, 2);
        icv_set_waiting_incs(h.st, letter_read, 1);
        call_outcome end = end_input(h, r.room);
        EXPECT_EQ(end.out, r.out) << hex_of(end.out);
        EXPECT_EQ(end.result, r.result);
        EXPECT_EQ(end.err, r.result == failed ? E2BIG : errno_sentinel);
        EXPECT_EQ(end.restore_buf_len, r.restore_left);
        EXPECT_EQ(end.comp_buf_len, r.comp_left);
    }
}

// Shows why conversion calls do not fill both buffers: N cannot join ê, so the letter leaves
// comp_buf in the second call before "NI" starts to wait. The third outcome is the end-of-input
// call, which writes 4E 49.
TEST_P(EndOfInput, LetterThenHexTextAcrossCalls)
{
    ICV_COMPOSING_SOURCE_ONLY();
    handle h(pair(), CVB_NONID_FROM_HEX);
    bytes all;
    std::vector<call_outcome> calls =
        convert_chunks(h, {src().text({0x00EA}), src().ascii("NI")}, &all);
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
    // "A" sets the reader up, and ê stays waiting so that the next call can fail for lack of room.
    convert(h, src().text({'A', 0x00EA}), 16);
    ASSERT_NE(ucs2_state_fields(h), fresh);

    // A failed end-of-input call resets nothing.
    EXPECT_EQ(end_input(h, 1).result, failed);
    EXPECT_NE(ucs2_state_fields(h), fresh);

    EXPECT_EQ(end_input(h, 2).result, 0u);
    EXPECT_EQ(ucs2_state_fields(h), fresh);
    // The state is rewritten in the block allocated at opening, so the pointer must not change.
    EXPECT_EQ(h->from_enc_udata, block);
    EXPECT_EQ(h->to_enc_udata, nullptr);

    // And the handle converts on as if just opened.
    EXPECT_EQ(convert(h, src().ascii("A"), 16).out, dst().ascii("A"));
}

TEST_P(EndOfInput, ClearsErrnoFieldKeepsCountAndFlags)
{
    handle h(pair(), CVB_NONID_DROP);
    const std::optional<uint32_t> ni = mod().non_identical_char();
    const uint64_t count = ni ? 1 : 0;
    // The non-identical character is dropped but counted, and the illegal unit then sets the
    // handle's error, which gives the end call something to clear.
    convert(h, (ni ? src().encode(*ni) : bytes()) + src().illegal_unit, 16);
    ASSERT_EQ(h->_errno, EILSEQ);
    ASSERT_EQ(h->non_id_count, count);
    call_outcome end = end_input(h, 16);
    EXPECT_EQ(end.result, 0u);
    EXPECT_EQ(end.err, errno_sentinel);
    EXPECT_EQ(h->_errno, 0);
    // Only a call with input starts the count anew, so the last count can still be read after the
    // input has ended.
    EXPECT_EQ(h->non_id_count, count);
    EXPECT_EQ(h->behavior_flags, CVB_NONID_DROP);
}

// A target that must close its output with two bytes, as a shifting
// encoding would.
int write_closing_bytes(generic_iconv_state *st, unsigned char *out, size_t left)
{
    // `left` is the room remaining behind the pending characters. Lack of room is reported through
    // the state's _errno, with 0 as the number of bytes written.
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
    // A copy, so that the pair's shared descriptor keeps its own reset function. It is declared
    // outside the loop because each handle points to it.
    encoding_desc closing_target = *pair().to_desc;
    closing_target.output_reset = write_closing_bytes;
    // What waits: a base letter where the source composes, else hex text.
    const bool letter = mod().composes();
    const bytes pending = letter ? dst().text({0x00EA}) : dst().ascii("IL");
    const bytes all = pending + "~}";
    struct row {
        size_t room;
        bytes out;
        size_t result;
    };
    // For a waiting ê the whole output is four bytes. Room 3 writes the letter and fails at the
    // closing bytes, and the repeated call then writes "~}" alone. Room 1 writes nothing, and the
    // repeated call gives all four.
    const row rows[] = {
        {all.size(), all, 0},
        {all.size() - 1, pending, failed}, // written and no longer pending
        {pending.size() - 1, {}, failed},
    };
    for (const row &r : rows) {
        SCOPED_TRACE("room " + std::to_string(r.room));
        handle h(pair(), letter ? 0 : CVB_ILLEGAL_FROM_HEX);
        h->to_enc = &closing_target;
        convert(h, letter ? src().text({0x00EA}) : src().ascii("IL"), 16);
        call_outcome end = end_input(h, r.room);
        EXPECT_EQ(end.out, r.out) << hex_of(end.out);
        EXPECT_EQ(end.result, r.result);
        EXPECT_EQ(end.err, r.result == failed ? E2BIG : errno_sentinel);
        if (r.result == failed) {
            call_outcome again = end_input(h, all.size());
            // Joined output equal to `all` shows that the failed call neither lost anything nor
            // caused it to be written twice.
            EXPECT_EQ(r.out + again.out, all) << hex_of(again.out);
            EXPECT_EQ(again.result, 0u);
        }
        EXPECT_EQ(h->comp_buf_len, 0u);
        EXPECT_EQ(h->restore_buf_len, 0u);
    }
}

} // namespace
