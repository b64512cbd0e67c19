// The four Big5-HKSCS characters that Unicode writes as a letter and a
// combining mark, composed from each form within a call and across calls, and
// a waiting letter before a cut unit, an illegal unit and a hex sequence.
#include <errno.h>
#include <stdint.h>

#include <gtest/gtest.h>

#include "icv/behavior_flags.h"
#include "unicode_module_support.h"

namespace
{

struct sequence {
    uint32_t letter, mark;
    const char *code;
};

const sequence SEQUENCES[] = {
    {0x00CA, 0x0304, "88 62"},
    {0x00CA, 0x030C, "88 64"},
    {0x00EA, 0x0304, "88 A3"},
    {0x00EA, 0x030C, "88 A5"},
};

using Composition = unicode_module_test;
INSTANTIATE_FOR_UNICODE_MODULES(Composition);

TEST_P(Composition, LetterAndMarkComposeInOneCallAndAcrossCalls)
{
    for (const sequence &s : SEQUENCES) {
        SCOPED_TRACE(s.code);
        call_result one = call(open(), encode(form(), {s.letter, s.mark}));
        EXPECT_EQ(one.out, hex_bytes(s.code));
        EXPECT_EQ(one.result, 0u);

        // The letter ends one call and waits; the mark begins the next.
        void *cd = open();
        bytes letter = encode(form(), {s.letter});
        call_result first = call(cd, letter);
        EXPECT_TRUE(first.out.empty());
        EXPECT_EQ(first.consumed, letter.size());
        call_result second = call(cd, encode(form(), {s.mark, 'A'}));
        EXPECT_EQ(second.out, hex_bytes(s.code) + hex_bytes("41"));
        EXPECT_EQ(second.result, 0u);

        // U+FEFF between them ends the sequence wherever a call ends: the
        // letter is written alone and the mark has no code ("?").
        const bytes alone = hex_bytes(s.letter == 0xCA ? "88 66 3F" : "88 A7 3F");
        EXPECT_EQ(call(open(), encode(form(), {s.letter, 0xFEFF, s.mark})).out, alone);
        cd = open();
        call_result up_to_feff = call(cd, encode(form(), {s.letter, 0xFEFF}));
        EXPECT_EQ(up_to_feff.out + call(cd, encode(form(), {s.mark})).out, alone);
        cd = open();
        call(cd, letter);
        EXPECT_EQ(call(cd, encode(form(), {0xFEFF, s.mark})).out, alone);
    }
}

TEST_P(Composition, ALetterWithoutItsMarkIsWrittenAlone)
{
    EXPECT_EQ(call(open(), encode(form(), {0xCA, 0xEA, 0x304})).out, hex_bytes("88 66 88 A3"));
    EXPECT_EQ(call(open(), encode(form(), {0xCA, 0x20021})).out, hex_bytes("88 66 9C 71"));

    // Waiting at the end of a call: written by the end-of-input call, or
    // before the next call's first character when that does not compose.
    void *cd = open();
    call(cd, encode(form(), {0xEA}));
    EXPECT_EQ(end_of_input(cd).out, hex_bytes("88 A7"));
    cd = open();
    call(cd, encode(form(), {0xEA}));
    EXPECT_EQ(call(cd, encode(form(), {'A'})).out, hex_bytes("88 A7 41"));

    // A one-shot conversion ends the input itself.
    EXPECT_EQ(one_shot(encode(form(), {'A', 0xCA}), 0).out, hex_bytes("41 88 66"));
}

// The mark cut short by the end of a call: the letter is consumed and waits,
// the cut unit is left for the next call, which completes the sequence.
TEST_P(Composition, ALetterWaitsBeforeAUnitCutShort)
{
    const bytes letter = encode(form(), {0xCA});
    const bytes mark = encode(form(), {0x304});
    for (size_t cut = 1; cut < mark.size(); cut++) {
        SCOPED_TRACE(cut);
        void *cd = open();
        call_result first = call(cd, letter + bytes(mark.begin(), mark.begin() + (long)cut));
        EXPECT_TRUE(first.out.empty());
        EXPECT_EQ(first.err, EINVAL);
        EXPECT_EQ(first.consumed, letter.size());
        call_result second = call(cd, mark);
        EXPECT_EQ(second.out, hex_bytes("88 62"));
        EXPECT_EQ(second.result, 0u);
    }
}

// The illegal unit of each form; its first byte is what the hex writes first.
bytes illegal_unit(const unicode_module &m)
{
    bytes b;
    append_unit(m, m.unit_size == 1 ? 0x80 : m.unit_size == 2 ? 0xDC00 : 0x110000, b);
    return b;
}

TEST_P(Composition, AWaitingLetterIsWrittenBeforeAnIllegalUnit)
{
    const bytes letter = encode(form(), {0xCA});
    const bytes bad = illegal_unit(form());

    call_result within = call(open(), letter + bad);
    EXPECT_EQ(within.out, hex_bytes("88 66"));
    EXPECT_EQ(within.err, EILSEQ);
    EXPECT_EQ(within.consumed, letter.size());

    void *cd = open();
    call(cd, letter);
    call_result across = call(cd, bad);
    EXPECT_EQ(across.out, hex_bytes("88 66"));
    EXPECT_EQ(across.err, EILSEQ);
    EXPECT_EQ(across.consumed, 0u);

    cd = open(CVB_ILLEGAL_SUBST);
    call(cd, letter);
    EXPECT_EQ(call(cd, bad + encode(form(), {0x304})).out, hex_bytes("88 66 3F 3F"));
}

TEST_P(Composition, AWaitingLetterIsWrittenBeforeAHexSequence)
{
    const struct {
        int flags;
        uint32_t prefix[4];
    } restores[] = {{CVB_NONID_FROM_HEX, {'N', 'I', '-', '-'}},
                    {CVB_ILLEGAL_FROM_HEX, {'I', 'L', '-', '-'}}};
    for (const auto &r : restores) {
        SCOPED_TRACE(r.flags);
        const auto &p = r.prefix;
        const bytes hex = encode(form(), {p[0], p[1], p[2], p[3], '4', '1'});
        const bytes letter = encode(form(), {0xEA});
        EXPECT_EQ(call(open(r.flags), letter + hex).out, hex_bytes("88 A7 41"));

        void *cd = open(r.flags);
        call(cd, letter);
        EXPECT_EQ(call(cd, hex).out, hex_bytes("88 A7 41"));
    }
}

// A character without a Big5-HKSCS form written as hex: its bytes as they
// stand in the input, four of them for a plane-1 character in every form.
TEST_P(Composition, HexOfANonIdenticalCharacterIsItsInputBytes)
{
    const bytes in = encode(form(), {0x1F600});
    call_result r = call(open(CVB_NONID_TO_HEX), in);
    EXPECT_EQ(r.out, hex_text("NI--", in));
    EXPECT_EQ(r.result, 1u);
    if (form().unit_size == 1) {
        EXPECT_EQ(r.out, hex_bytes("'NI--F0NI--9FNI--98NI--80'"));
    }
}

} // namespace
