// Calls with input: results, errno, how far input and output move, and
// restarting after E2BIG and EINVAL.
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace
{

// Drives conversion calls through a handle and checks the bytes written, the result, errno and the
// input position against expectations built from the module's source and target forms. Table tests
// give each row a fresh handle, so no waiting letter or count passes from one row to the next. The
// restart tests first take a reference from calls with ample room, then feed the same input with
// little room or in two parts and compare the joined output. State between calls lives in the
// handle alone, so calls on one handle must follow input order, with the end-of-input call last to
// bring out a letter still waiting.
ICV_ENGINE_SUITE(ConversionLoop);

// Cases are written as code points and the facts of the module's two forms,
// so that each runs in the units of every module.
struct loop_case {
    const char *name;
    bytes in;
    // Output bytes offered to the call, not characters.
    size_t room;
    bytes out;
    // Number of non-identical characters met, or `failed`; a failed call has no way to report its
    // count.
    size_t result;
    int err; // errno after the call: 0 on success
    // Bytes of `in` passed over. After a failure this is the position of the character that could
    // not be converted, where the next call must start.
    size_t consumed;
};

void expect_loop_cases(const engine_pair &pair, const std::vector<loop_case> &cases)
{
    for (const loop_case &c : cases) {
        SCOPED_TRACE(c.name);
        handle h(pair);
        call_outcome r = convert(h, c.in, c.room);
        EXPECT_EQ(r.out, c.out) << hex_of(r.out);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.err, c.err);
        // The handle keeps its own copy of the error, which must agree with the errno the caller
        // sees, 0 on success included.
        EXPECT_EQ(h->_errno, c.err);
        EXPECT_EQ(r.consumed, c.consumed);
    }
}

constexpr uint32_t CJK = 0x4E00; // a two-byte Big5 character in every form

TEST_P(ConversionLoop, SingleCallCases)
{
    const bytes a = src().ascii("A"), cjk = src().text({CJK});
    // Characters converted before a failure stay written and consumed: A, an illegal unit and B
    // give "A" and stop at a.size(). A single character is all or nothing, so a CJK character one
    // byte short writes nothing. Room matters only once there is something to write, hence success
    // with neither input nor room. The NUL row counts 3 * a.size() because A, NUL and B are
    // equally long in the source form.
    std::vector<loop_case> cases = {
        {"ASCII letter", a, 16, dst().ascii("A"), 0, 0, a.size()},
        {"CJK character", cjk, 16, dst().text({CJK}), 0, 0, cjk.size()},
        {"illegal unit", a + src().illegal_unit + src().ascii("B"), 16, dst().ascii("A"), failed,
         EILSEQ, a.size()},
        {"illegal unit first", src().illegal_unit, 16, {}, failed, EILSEQ, 0},
        {"NUL is written as such", src().text({'A', 0, 'B'}), 16, dst().text({'A', 0, 'B'}), 0, 0,
         3 * a.size()},
        {"input cut short", a + src().cut_unit, 16, dst().ascii("A"), failed, EINVAL, a.size()},
        {"a cut unit alone", src().cut_unit, 16, {}, failed, EINVAL, 0},
        {"room for one of two", src().ascii("AB"), dst().ascii("A").size(), dst().ascii("A"),
         failed, E2BIG, a.size()},
        {"CJK, one byte short", cjk, dst().text({CJK}).size() - 1, {}, failed, E2BIG, 0},
        {"no room", a, 0, {}, failed, E2BIG, 0},
        {"no input", {}, 16, {}, 0, 0, 0},
        {"no input and no room", {}, 0, {}, 0, 0, 0},
    };
    // Three bytes more than needed. With Big5-HKSCS as target the output is 41, 88 A3, A4 40, five
    // bytes, so the room is eight.
    const bytes typical = src().text({'A', 0x00EA, 0x0304, CJK});
    cases.push_back({"typical call", typical, dst().text({'A', 0x00EA, 0x0304, CJK}).size() + 3,
                     dst().text({'A', 0x00EA, 0x0304, CJK}), 0, 0, typical.size()});
    // A letter at the end of a composing call waits for a mark.
    const bytes letter_last = src().text({'A', 0x00EA});
    // The waiting letter counts as consumed although a composing call writes only "A": it is now
    // held in the handle, and the caller must not pass it again.
    cases.push_back({"letter at the end", letter_last, 16,
                     mod().composes() ? dst().ascii("A") : dst().text({'A', 0x00EA}), 0, 0,
                     letter_last.size()});
    const bytes mark = src().byte_order_mark;
    // A form without a byte-order mark gives an empty string here, and the four rows would then
    // test nothing.
    if (!mark.empty()) {
        cases.push_back({"byte-order mark at the start", mark + a, 16, dst().ascii("A"), 0, 0,
                         mark.size() + a.size()});
        // The mark is passed over in any position: it adds to the consumed bytes but neither to
        // the output nor to the count.
        cases.push_back({"byte-order mark in the middle", a + mark + src().ascii("B"), 16,
                         dst().ascii("AB"), 0, 0, 2 * a.size() + mark.size()});
        cases.push_back({"byte-order mark at the end", a + mark, 16, dst().ascii("A"), 0, 0,
                         a.size() + mark.size()});
        cases.push_back({"byte-order mark alone", mark, 16, {}, 0, 0, mark.size()});
    }
    // Empty when every source character has a form in the target, in which case no input could
    // raise the count.
    if (const std::optional<uint32_t> ni = mod().non_identical_char()) {
        const bytes n = src().encode(*ni), repl = dst().replacement;
        cases.push_back({"non-identical", n, 16, repl, 1, 0, n.size()});
        cases.push_back(
            {"three non-identical", n + n + n, 16, repl + repl + repl, 3, 0, 3 * n.size()});
        cases.push_back({"non-identical, then illegal", n + src().illegal_unit, 16, repl, failed,
                         EILSEQ, n.size()});
        // The room holds the replacement and "A" exactly, so the CJK character fails with E2BIG.
        // One non-identical character was already written by then, yet the result is `failed` and
        // not 1.
        cases.push_back({"full output discards the count", n + a + cjk,
                         repl.size() + dst().ascii("A").size(), repl + dst().ascii("A"), failed,
                         E2BIG, n.size() + a.size()});
    }
    expect_loop_cases(pair(), cases);
}

// UCS-2 has no surrogates and no U+FFFE/U+FFFF; its byte-order mark is
// read only as FE FF.
TEST_P(ConversionLoop, Ucs2OwnRules)
{
    ICV_UCS2_SOURCE_ONLY();
    // The rows are raw units at the edges of the ranges: D800 and DFFF bound the surrogates, and
    // FFFD is the last unit before the two excluded ones. Where 00 41 comes first, "A" is written
    // and two bytes are consumed before the call stops. FF FE must not switch the byte order, or
    // the 00 41 behind it would be read swapped.
    expect_loop_cases(
        pair(), {
                    {"FF FE is illegal, not a mark", hex("FF FE 00 41"), 16, {}, failed, EILSEQ, 0},
                    {"U+FFFF", hex("00 41 FF FF"), 16, hex("41"), failed, EILSEQ, 2},
                    {"high surrogate", hex("00 41 D8 00 00 42"), 16, hex("41"), failed, EILSEQ, 2},
                    {"low surrogate", hex("DC 00"), 16, {}, failed, EILSEQ, 0},
                    {"last surrogate", hex("DF FF"), 16, {}, failed, EILSEQ, 0},
                    {"U+FFFD is a character", hex("FF FD"), 16, hex("A1 5A"), 0, 0, 2},
                });
}

// Checks that the spare three bytes are left untouched. The CJK character after the mark also ends
// the sequence, so no letter waits and the end-of-input call has nothing to add.
TEST_P(ConversionLoop, TypicalCallLeavesRoomAndNothingPending)
{
    handle h(pair());
    const bytes expected = dst().text({'A', 0x00EA, 0x0304, CJK});
    call_outcome r = convert(h, src().text({'A', 0x00EA, 0x0304, CJK}), expected.size() + 3);
    EXPECT_EQ(r.out, expected) << hex_of(r.out);
    EXPECT_EQ(r.out_left, 3u);
    EXPECT_EQ(r.comp_buf_len, 0u);
    call_outcome end = end_input(h, 8);
    EXPECT_EQ(end.result, 0u);
    EXPECT_EQ(end.out, bytes{});
}

// The middle call converts nothing, yet non_id_count drops from 2 to 0. The reset therefore
// belongs to the start of a call and does not depend on progress.
TEST_P(ConversionLoop, CountStartsFromZeroInEveryCall)
{
    const std::optional<uint32_t> ni = mod().non_identical_char();
    if (!ni)
        GTEST_SKIP() << "every source character has a form in the target";
    handle h(pair());
    EXPECT_EQ(convert(h, src().encode(*ni) + src().encode(*ni), 16).result, 2u);
    call_outcome no_room = convert(h, src().ascii("A"), 0);
    EXPECT_EQ(no_room.err, E2BIG);
    EXPECT_EQ(h->non_id_count, 0u);
    EXPECT_EQ(convert(h, src().ascii("A"), 16).result, 0u);
}

TEST_P(ConversionLoop, SecondCallWithRoomConvertsTheRest)
{
    handle h(pair());
    const bytes cjk_out = dst().text({CJK});
    // Room for "A" and all but one byte of the CJK character. In Big5 that is 1 + 2 - 1 = 2 bytes,
    // so one byte stays unused.
    call_outcome first =
        convert(h, src().text({'A', CJK}), dst().ascii("A").size() + cjk_out.size() - 1);
    EXPECT_EQ(first.out, dst().ascii("A"));
    EXPECT_EQ(first.err, E2BIG);
    // The second call passes the CJK character alone, which is right only if the first stopped
    // exactly after "A".
    ASSERT_EQ(first.consumed, src().ascii("A").size());
    call_outcome second = convert(h, src().text({CJK}), cjk_out.size());
    EXPECT_EQ(second.out, cjk_out);
    EXPECT_EQ(second.result, 0u);
    EXPECT_EQ(second.out_left, 0u);
}

// With a direct converter set, the engine still applies the behavior flags. The test converter
// reports X as illegal and Y as non-identical, and passes A and B through.
TEST_P(ConversionLoop, DirectConverterReplacesThePivot)
{
    struct row {
        uint32_t flags;
        const char *in;
        bytes out;
        size_t result;
        int err;
        const char *consumed; // the part of `in` consumed
    };
    const bytes repl = dst().replacement;
    // Replacing an illegal unit leaves the result at 0, while a non-identical character is counted
    // even if it is dropped: "YY" writes nothing and returns 2. The hex texts spell the source
    // bytes, so they depend on the source form.
    const row rows[] = {
        {0, "AB", dst().ascii("AB"), 0, 0, "AB"},
        {0, "AXB", dst().ascii("A"), failed, EILSEQ, "A"},
        {CVB_ILLEGAL_SUBST, "AXB", dst().ascii("A") + repl + dst().ascii("B"), 0, 0, "AXB"},
        {CVB_ILLEGAL_TO_HEX, "X", dst().ascii(hex_replacement("IL--", src().ascii("X"))), 0, 0,
         "X"},
        {0, "AYB", dst().ascii("A") + repl + dst().ascii("B"), 1, 0, "AYB"},
        {CVB_NONID_TO_HEX, "Y", dst().ascii(hex_replacement("NI--", src().ascii("Y"))), 1, 0, "Y"},
        {CVB_NONID_DROP, "YY", {}, 2, 0, "YY"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(::testing::Message()
                     << "flags 0x" << std::hex << r.flags << " input " << r.in);
        handle h(pair(), r.flags);
        h->direct_inc_conv = test_direct_inc_conv;
        call_outcome c = convert(h, src().ascii(r.in), 64);
        EXPECT_EQ(c.out, r.out) << hex_of(c.out);
        EXPECT_EQ(c.result, r.result);
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ(c.consumed, src().ascii(r.consumed).size());
    }
}

// Converts `in` with `room` bytes per call, repeating after every E2BIG from
// the input position the engine left; a room too small for the next
// character's whole output is grown. Ends the input the same way.
bytes convert_with_room(const engine_pair &pair, uint32_t flags, const bytes &in, size_t room)
{
    handle h(pair, flags);
    bytes all;
    size_t pos = 0;
    while (pos < in.size()) {
        call_outcome r = convert(h, bytes(in.begin() + (long)pos, in.end()), room);
        all = all + r.out;
        pos += r.consumed;
        if (r.result != failed)
            break;
        EXPECT_EQ(r.err, E2BIG) << "at input byte " << pos;
        if (r.err != E2BIG)
            break;
        // Room grows only if the call made no progress at all. A call may consume nothing and
        // still write a letter waiting from before, and repeating it then suffices. With one byte
        // of room a two-byte character forces growth to two, which later calls keep.
        if (r.consumed == 0 && r.out.empty())
            room++;
    }
    EXPECT_EQ(pos, in.size());
    // Only a waiting letter can be pending here, so a failed call writes nothing, and adding a
    // byte at a time must end in success.
    for (;;) {
        call_outcome end = end_input(h, room);
        all = all + end.out;
        if (end.result != failed)
            break;
        EXPECT_EQ(end.err, E2BIG);
        EXPECT_EQ(end.out, bytes{});
        room++;
    }
    return all;
}

struct restart_case {
    const char *name;
    // Must cover every illegal unit in `in`, or the reference conversion stops with EILSEQ.
    uint32_t flags;
    bytes in;
};

// What the input gives in one call with ample room.
bytes converted_at_once(const engine_pair &pair, uint32_t flags, const bytes &in)
{
    handle h(pair, flags);
    bytes all;
    // convert_chunks adds the end-of-input call, so a letter at the very end belongs to the
    // reference too.
    std::vector<call_outcome> calls = convert_chunks(h, {in}, &all);
    EXPECT_NE(calls.front().result, failed) << "the reference conversion failed";
    return all;
}

// Text of every kind the form can carry: what it cannot (a byte-order mark,
// a mark alone in Big5-HKSCS) the form's encoder leaves out.
std::vector<restart_case> restart_cases(const text_form &src)
{
    // Both rows end in a base letter, so a composing source leaves one waiting. The first row must
    // stay free of illegal units, since the EINVAL test runs it without flags.
    return {
        {"mixed input", 0,
         src.text({0x0041, 0x4E00, 0xFEFF, 0x0304, 0x0000, 0x00EA, 0x0304, 0x00CA, 0x0042, 0x00EA,
                   0x030C, 0x00CA})},
        {"hex replacements", CVB_ILLEGAL_TO_HEX | CVB_NONID_TO_HEX,
         src.text({0x0041}) + src.illegal_unit + src.text({0x0304, 0x00CA, 0x4E00, 0x20021}) +
             src.illegal_unit + src.text({0x00EA})},
    };
}

TEST_P(ConversionLoop, RestartAfterE2bigAtEveryRoomSize)
{
    for (const restart_case &c : restart_cases(src())) {
        SCOPED_TRACE(c.name);
        const bytes expected = converted_at_once(pair(), c.flags, c.in);
        // From one byte, too little for any two-byte character, up to room for the whole output.
        for (size_t room = 1; room <= expected.size(); room++) {
            SCOPED_TRACE("room " + std::to_string(room));
            bytes all = convert_with_room(pair(), c.flags, c.in, room);
            EXPECT_EQ(all, expected) << hex_of(all);
        }
    }
}

TEST_P(ConversionLoop, RestartAfterEinvalAtEveryCut)
{
    const restart_case c = restart_cases(src())[0];
    handle whole(pair());
    // 256 bytes are ample for this input, so EINVAL is the only failure a cut can cause.
    const call_outcome at_once = convert(whole, c.in, 256);
    const bytes expected = at_once.out + end_input(whole, 64).out;
    for (size_t cut = 1; cut < c.in.size(); cut++) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut));
        handle h(pair());
        bytes all;
        call_outcome first = convert(h, bytes(c.in.begin(), c.in.begin() + (long)cut), 256);
        all = all + first.out;
        if (first.result == failed) {
            // Only a character cut short stays behind.
            EXPECT_EQ(first.err, EINVAL);
            EXPECT_GT(first.in_left, 0u);
            // The cut character stays in the caller's buffer and not in the handle. In UCS-2 a cut
            // at byte 3 consumes "A" and leaves one byte, and the second call starts again at byte
            // 2.
            EXPECT_LE(first.in_left, src().longest_cut);
        }
        call_outcome second =
            convert(h, bytes(c.in.begin() + (long)first.consumed, c.in.end()), 256);
        all = all + second.out;
        EXPECT_NE(second.result, failed);
        EXPECT_EQ(second.consumed, c.in.size() - first.consumed);
        // Counts can be added only if both calls returned one; a first call ending in EINVAL has
        // lost its own.
        if (first.result != failed) {
            EXPECT_EQ(first.result + second.result, at_once.result);
        }
        all = all + end_input(h, 64).out;
        EXPECT_EQ(all, expected) << hex_of(all);
    }
}

} // namespace
