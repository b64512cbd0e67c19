// _icv_iconvstr: a whole string converted by one call, with its own handle.
#include <gtest/gtest.h>

#include <string.h>

#include "engine_fixture.h"

namespace
{

ICV_ENGINE_SUITE(OneShot);

struct one_shot_outcome {
    bytes out;
    size_t result;
    int err;
    size_t in_left;
    size_t out_left;
};

one_shot_outcome convert_string(const icvh_entries &module, const bytes &in, size_t room, int flags)
{
    bytes in_copy = in;
    in_copy.reserve(1); // a real pointer even for an empty string
    bytes out(room + 8, (char)0xA5);
    size_t in_left = in.size(), out_left = room;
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
    r.out.assign(out.begin(), out.begin() + (long)(room - (out_left <= room ? out_left : room)));
    return r;
}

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
    ICV_UCS2_SOURCE_ONLY();
    const bytes a_nul_b = hex("00 41 00 00 00 42");
    const bytes a_d800_b = hex("00 41 D8 00 00 42");
    const one_shot_case cases[] = {
        {"NUL ends the string", a_nul_b, 16, 0, hex("41"), 0, 0, 4},
        {"NUL skipped", a_nul_b, 16, 0x1, hex("41 42"), 0, 0, 0},
        {"NUL skipped, other bits ignored", a_nul_b, 16, 0x1 | 0x900, hex("41 42"), 0, 0, 0},
        {"cut short", hex("00 41 00"), 16, 0, hex("41"), failed, EINVAL, 1},
        {"cut short, replaced", hex("00 41 00"), 16, 0x2, hex("41 3F"), 0, 0, 0},
        {"illegal unit", a_d800_b, 16, 0, hex("41"), failed, EILSEQ, 4},
        {"illegal unit, replaced", a_d800_b, 16, 0x2, hex("41 3F 42"), 0, 0, 0},
        {"illegal unit, engine-only flags ignored", a_d800_b, 16, 0x300, hex("41"), failed, EILSEQ,
         4},
        {"hex restore flags ignored", ucs2_text("IL--41"), 16, 0x2400, bytes("IL--41"), 0, 0, 0},
        {"letter written at the end", hex("00 41 00 EA"), 16, 0, hex("41 88 A7"), 0, 0, 0},
        {"letter does not fit at the end", hex("00 41 00 EA"), 2, 0, hex("41"), failed, E2BIG, 0},
        {"composed", hex("00 EA 03 04"), 16, 0, hex("88 A3"), 0, 0, 0},
        {"unmappable counted", hex("00 41 03 04"), 16, 0, hex("41 3F"), 1, 0, 0},
        {"unmappable, drop bits ignored", hex("00 41 03 04"), 16, 0x800, hex("41 3F"), 1, 0, 0},
        {"output too small", hex("00 41 00 42"), 1, 0, hex("41"), failed, E2BIG, 2},
        {"two-byte form does not fit", hex("00 41 4E 00"), 2, 0, hex("41"), failed, E2BIG, 2},
        {"NUL after a letter", hex("00 CA 00 00 00 42"), 16, 0, hex("88 66"), 0, 0, 4},
        {"letter before an illegal unit", hex("00 CA D8 00"), 16, 0, hex("88 66"), failed, EILSEQ,
         2},
        {"letter before a cut-short unit", hex("00 CA 03"), 16, 0, hex("88 66"), failed, EINVAL, 1},
        {"empty string", {}, 16, 0, {}, 0, 0, 0},
    };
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

TEST_P(OneShot, NullInputConvertsNothing)
{
    ICV_UCS2_SOURCE_ONLY();
    unsigned char out[4];
    memset(out, 0xA5, sizeof out);
    size_t in_left = 6, out_left = sizeof out;
    errno = errno_sentinel;
    EXPECT_EQ(entries().icv_iconvstr(nullptr, &in_left, (char *)out, &out_left, 0), 0u);
    EXPECT_EQ(out_left, sizeof out);
    EXPECT_EQ(out[0], 0xA5);
}

TEST_P(OneShot, FailureNeverLeavesErrnoZero)
{
    ICV_UCS2_SOURCE_ONLY();
    // The end-of-input call after an EILSEQ or EINVAL must not hide the code.
    for (const bytes &in : {hex("00 EA D8 00"), hex("00 EA 00"), hex("D8 00")}) {
        one_shot_outcome r = convert_string(entries(), in, 16, 0);
        EXPECT_EQ(r.result, failed);
        EXPECT_NE(r.err, 0);
        EXPECT_NE(r.err, errno_sentinel);
    }
}

} // namespace
