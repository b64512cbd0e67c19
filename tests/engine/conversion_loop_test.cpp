// Calls with input: results, errno, how far input and output move, and
// restarting after E2BIG and EINVAL.
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace
{

ICV_ENGINE_SUITE(ConversionLoop);

struct loop_case {
    const char *name;
    bytes in;
    size_t room;
    bytes out;
    size_t result;
    int err; // errno after the call: 0 on success
    size_t consumed;
};

TEST_P(ConversionLoop, SingleCallCases)
{
    ICV_UCS2_SOURCE_ONLY();
    const loop_case cases[] = {
        {"ASCII letter", hex("00 41"), 16, hex("41"), 0, 0, 2},
        {"byte-order mark at the start", hex("FE FF 00 41"), 16, hex("41"), 0, 0, 4},
        {"byte-order mark in the middle", hex("00 41 FE FF 00 42"), 16, hex("41 42"), 0, 0, 6},
        {"byte-order mark at the end", hex("00 41 FE FF"), 16, hex("41"), 0, 0, 4},
        {"byte-order mark alone", hex("FE FF"), 16, {}, 0, 0, 2},
        {"FF FE is illegal, not a mark", hex("FF FE 00 41"), 16, {}, failed, EILSEQ, 0},
        {"U+FFFF", hex("00 41 FF FF"), 16, hex("41"), failed, EILSEQ, 2},
        {"high surrogate", hex("00 41 D8 00 00 42"), 16, hex("41"), failed, EILSEQ, 2},
        {"low surrogate", hex("DC 00"), 16, {}, failed, EILSEQ, 0},
        {"last surrogate", hex("DF FF"), 16, {}, failed, EILSEQ, 0},
        {"U+FFFD is a character", hex("FF FD"), 16, hex("A1 5A"), 0, 0, 2},
        {"NUL is written as 00", hex("00 41 00 00 00 42"), 16, hex("41 00 42"), 0, 0, 6},
        {"unmappable mark", hex("03 04"), 16, hex("3F"), 1, 0, 2},
        {"three unmappable", hex("00 80 00 FF 03 0C"), 16, hex("3F 3F 3F"), 3, 0, 6},
        {"unmappable, then illegal", hex("03 04 D8 00"), 16, hex("3F"), failed, EILSEQ, 2},
        {"input cut short", hex("00 41 00"), 16, hex("41"), failed, EINVAL, 2},
        {"single byte", hex("00"), 16, {}, failed, EINVAL, 0},
        {"room for one of two", hex("00 41 00 42"), 1, hex("41"), failed, E2BIG, 2},
        {"two-byte form, one byte of room", hex("4E 00"), 1, {}, failed, E2BIG, 0},
        {"full output discards the count", hex("03 04 00 41 4E 00"), 2, hex("3F 41"), failed, E2BIG,
         4},
        {"no room", hex("00 41"), 0, {}, failed, E2BIG, 0},
        {"no input", {}, 16, {}, 0, 0, 0},
        {"no input and no room", {}, 0, {}, 0, 0, 0},
        {"typical call", hex("00 41 00 EA 03 04 4E 00"), 8, hex("41 88 A3 A4 40"), 0, 0, 8},
        {"letter at the end waits", hex("00 41 00 EA"), 16, hex("41"), 0, 0, 4},
    };
    for (const loop_case &c : cases) {
        SCOPED_TRACE(c.name);
        handle h(pair());
        call_outcome r = convert(h, c.in, c.room);
        EXPECT_EQ(r.out, c.out) << hex_of(r.out);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(h->_errno, c.err);
        EXPECT_EQ(r.consumed, c.consumed);
    }
}

TEST_P(ConversionLoop, TypicalCallLeavesRoomAndNothingPending)
{
    ICV_UCS2_SOURCE_ONLY();
    handle h(pair());
    call_outcome r = convert(h, hex("00 41 00 EA 03 04 4E 00"), 8);
    EXPECT_EQ(r.out_left, 3u);
    EXPECT_EQ(r.comp_buf_len, 0u);
    call_outcome end = end_input(h, 8);
    EXPECT_EQ(end.result, 0u);
    EXPECT_EQ(end.out, bytes{});
}

TEST_P(ConversionLoop, NullHandle)
{
    ICV_UCS2_SOURCE_ONLY();
    char in[2] = {0, 0x41}, out[4];
    char *in_ptr = in, *out_ptr = out;
    size_t in_left = 2, out_left = 4;
    errno = 0;
    EXPECT_EQ(_icv_iconv(nullptr, &in_ptr, &in_left, &out_ptr, &out_left), failed);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(in_ptr, in);
    EXPECT_EQ(in_left, 2u);
    EXPECT_EQ(out_ptr, out);
    errno = 0;
    EXPECT_EQ(_icv_iconv(nullptr, nullptr, nullptr, nullptr, nullptr), failed);
    EXPECT_EQ(errno, EBADF);
}

TEST_P(ConversionLoop, CountStartsFromZeroInEveryCall)
{
    ICV_UCS2_SOURCE_ONLY();
    handle h(pair());
    EXPECT_EQ(convert(h, hex("03 04 03 0C"), 16).result, 2u);
    call_outcome no_room = convert(h, hex("00 41"), 0);
    EXPECT_EQ(no_room.err, E2BIG);
    EXPECT_EQ(h->non_id_count, 0u);
    EXPECT_EQ(convert(h, hex("00 41"), 16).result, 0u);
}

TEST_P(ConversionLoop, SecondCallWithRoomConvertsTheRest)
{
    ICV_UCS2_SOURCE_ONLY();
    handle h(pair());
    call_outcome first = convert(h, hex("00 41 4E 00"), 2);
    EXPECT_EQ(first.out, hex("41"));
    EXPECT_EQ(first.err, E2BIG);
    ASSERT_EQ(first.consumed, 2u);
    call_outcome second = convert(h, hex("4E 00"), 2);
    EXPECT_EQ(second.out, hex("A4 40"));
    EXPECT_EQ(second.result, 0u);
    EXPECT_EQ(second.out_left, 0u);
}

TEST_P(ConversionLoop, DirectConverterReplacesThePivot)
{
    ICV_UCS2_SOURCE_ONLY();
    struct row {
        uint32_t flags;
        bytes in;
        bytes out;
        size_t result;
        int err;
        size_t consumed;
    };
    const row rows[] = {
        {0, ucs2_text("AB"), bytes("AB"), 0, 0, 4},
        {0, ucs2_text("AXB"), bytes("A"), failed, EILSEQ, 2},
        {CVB_ILLEGAL_SUBST, ucs2_text("AXB"), bytes("A?B"), 0, 0, 6},
        {CVB_ILLEGAL_TO_HEX, ucs2_text("X"), bytes("IL--00IL--58"), 0, 0, 2},
        {0, ucs2_text("AYB"), bytes("A?B"), 1, 0, 6},
        {CVB_NONID_TO_HEX, ucs2_text("Y"), bytes("NI--00NI--59"), 1, 0, 2},
        {CVB_NONID_DROP, ucs2_text("YY"), {}, 2, 0, 4},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(::testing::Message()
                     << "flags 0x" << std::hex << r.flags << " input " << hex_of(r.in));
        handle h(pair(), r.flags);
        h->direct_inc_conv = test_direct_inc_conv;
        call_outcome c = convert(h, r.in, 32);
        EXPECT_EQ(c.out, r.out) << hex_of(c.out);
        EXPECT_EQ(c.result, r.result);
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ(c.consumed, r.consumed);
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
        if (r.consumed == 0 && r.out.empty())
            room++;
    }
    EXPECT_EQ(pos, in.size());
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
    uint32_t flags;
    bytes in;
    bytes out;
};

const restart_case restart_cases[] = {
    {"mixed input", 0,
     ucs2({0x0041, 0x4E00, 0xFEFF, 0x0304, 0x0000, 0x00EA, 0x0304, 0x00CA, 0x0042, 0x00EA, 0x030C,
           0x00CA}),
     hex("41 A4 40 3F 00 88 A3 88 66 42 88 A5 88 66")},
    {"hex replacements", CVB_ILLEGAL_TO_HEX | CVB_NONID_TO_HEX,
     ucs2({0x0041, 0xD800, 0x0304, 0x00CA, 0x4E00, 0xFFFE, 0x00EA}),
     hex("41") + bytes("IL--D8IL--00NI--03NI--04") + hex("88 66 A4 40") + bytes("IL--FFIL--FE") +
         hex("88 A7")},
};

TEST_P(ConversionLoop, RestartAfterE2bigAtEveryRoomSize)
{
    ICV_UCS2_SOURCE_ONLY();
    for (const restart_case &c : restart_cases) {
        SCOPED_TRACE(c.name);
        for (size_t room = 1; room <= c.out.size(); room++) {
            SCOPED_TRACE("room " + std::to_string(room));
            bytes all = convert_with_room(pair(), c.flags, c.in, room);
            EXPECT_EQ(all, c.out) << hex_of(all);
        }
    }
}

TEST_P(ConversionLoop, RestartAfterEinvalAtEveryCut)
{
    ICV_UCS2_SOURCE_ONLY();
    const restart_case &c = restart_cases[0];
    for (size_t cut = 1; cut < c.in.size(); cut++) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut));
        handle h(pair());
        bytes all;
        call_outcome first = convert(h, bytes(c.in.begin(), c.in.begin() + (long)cut), 64);
        all = all + first.out;
        if (cut % 2 == 1) {
            EXPECT_EQ(first.err, EINVAL);
            EXPECT_EQ(first.in_left, 1u);
        } else {
            EXPECT_NE(first.result, failed);
        }
        call_outcome second =
            convert(h, bytes(c.in.begin() + (long)first.consumed, c.in.end()), 64);
        all = all + second.out;
        EXPECT_NE(second.result, failed);
        EXPECT_EQ(second.consumed, c.in.size() - first.consumed);
        if (cut % 2 == 0) {
            EXPECT_EQ(first.result + second.result, 1u);
        }
        all = all + end_input(h, 64).out;
        EXPECT_EQ(all, c.out) << hex_of(all);
    }
}

} // namespace
