// An encoding converted into itself: the chain gives the same bytes and
// stops at the same input offset whatever room each call has for output.
#include <errno.h>

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "host_test_support.h"
#include "icv/host.h"
#include "icv/host.hpp"

namespace
{

using icv::host::converter;
using icv::host::open_options;

// What one whole conversion produced. `out` also holds the bytes written before a stop and those
// from finishing, so it can be compared across different output rooms.
struct outcome {
    std::string out;
    int err = 0;                // of the call that stopped, 0 when none did
    std::size_t stopped_at = 0; // input offset then
};

// Converts `in` with calls of `room` bytes of output, more when a call
// can write nothing (E2BIG without progress), and ends the input.
outcome convert_in_steps(converter &conv, const std::string &in, std::size_t room)
{
    outcome r;
    const char *p = in.data();
    std::size_t left = in.size();
    std::string buf(4096, '\0');
    // convert() advances `p` and lowers `left` itself, so each round resumes where the last one
    // ended. The output buffer is reused from its start, and its bytes are appended to r.out
    // before the next call.
    for (std::size_t give = room; left > 0;) {
        char *o = buf.data();
        std::size_t o_left = give;
        const std::size_t before = left;
        const icv::host::step s = conv.convert(p, left, o, o_left);
        r.out.append(buf.data(), give - o_left);
        // E2BIG only means that this call's room ran out, so the loop goes on; any other error
        // ends the conversion.
        if (!s && s.error != E2BIG) {
            r.err = s.error;
            // `left` still counts the offending input. For the six bytes a E4 B8 80 FF b, two are
            // left at the stop, so the offset is 4.
            r.stopped_at = in.size() - left;
            break;
        }
        // Taking input without writing counts as progress too. If nothing moves, the room doubles:
        // with room 1, a character that needs four bytes at once is tried with 1, 2 and 4. After
        // progress the room drops back, so later calls are tight again.
        const bool progressed = left < before || o_left < give;
        give = progressed ? room : give * 2;
    }
    // Runs after an error stop as well, so text the converter was still holding back reaches
    // r.out. The room doubles on each E2BIG, even after progress. An error from finish() ends the
    // loop but isn't recorded in the outcome.
    for (std::size_t give = room;; give *= 2) {
        char *o = buf.data();
        std::size_t o_left = give;
        const icv::host::step s = conv.finish(o, o_left);
        r.out.append(buf.data(), give - o_left);
        if (s || s.error != E2BIG)
            break;
    }
    return r;
}

// `encoding` serves as both source and target. `input` and `want` are std::string because UTF-16
// text contains zero bytes. `err` and `stopped_at` are both 0 when the whole input converts.
struct validation_case {
    const char *encoding;
    std::string input;
    unsigned flags;
    std::string want;
    int err;
    std::size_t stopped_at;
};

// How a case shows in test names and failures (the default prints its bytes,
// padding included).
void PrintTo(const validation_case &c, std::ostream *os)
{
    *os << c.encoding << " flags " << c.flags << ", " << c.input.size() << " bytes";
}

class Validation : public ::testing::TestWithParam<validation_case>
{
};

TEST_P(Validation, SameBytesAndStopForAnyOutputRoom)
{
    const validation_case &c = GetParam();
    // Room 1 is too small for any multi-byte character, while 4096 takes every input here in one
    // call and equals the buffer size in convert_in_steps. A new converter for each room keeps
    // flags and held text from carrying over.
    for (std::size_t room : {1, 2, 3, 7, 4096}) {
        converter conv(c.encoding, c.encoding, open_options{ICV_BUILD_MODULE_DIR, c.flags});
        const outcome r = convert_in_steps(conv, c.input, room);
        EXPECT_EQ(r.out, c.want) << "room " << room;
        EXPECT_EQ(r.err, c.err) << "room " << room;
        EXPECT_EQ(r.stopped_at, c.stopped_at) << "room " << room;
    }
}

// Literals are split before B, b and c because a hex escape would take those letters as further
// digits. In the Big5 drop case only FF goes: 0x40 stays as '@', giving A@B. With CVB_NONID_STOP
// the stop is at 3, after A and the two bytes 88 66. CVB_ILLEGAL_TO_HEX writes FF as IL--FF. The
// UTF-16LE strings give their length, 6, since they'd otherwise end at the first zero byte; they
// hold 'a' and the surrogate pair D83D DE00.
INSTANTIATE_TEST_SUITE_P(Chain, Validation,
                         ::testing::Values(
                             // A, U+4E00, U+00CA U+0304 as one code, U+20021, B
                             validation_case{"BIG5-HKSCS2008",
                                             "A\xA4\x40\x88\x62\x9C\x71"
                                             "B",
                                             0,
                                             "A\xA4\x40\x88\x62\x9C\x71"
                                             "B",
                                             0, 0},
                             // Ê waiting for a mark, then a code whose character has no code
                             validation_case{"BIG5-HKSCS2008",
                                             "A\x88\x66\xA1\xC3"
                                             "B",
                                             CVB_NONID_STOP, "A\x88\x66", EILSEQ, 3},
                             validation_case{"BIG5-HKSCS2008",
                                             "A\x88\x66\xA1\xC3"
                                             "B",
                                             CVB_NONID_DROP,
                                             "A\x88\x66"
                                             "B",
                                             0, 0},
                             validation_case{"BIG5-HKSCS2008",
                                             "A\xFF\x40"
                                             "B",
                                             0, "A", EILSEQ, 1},
                             validation_case{"BIG5-HKSCS2008",
                                             "A\xFF\x40"
                                             "B",
                                             CVB_ILLEGAL_DROP, "A@B", 0, 0},
                             validation_case{"UTF-8",
                                             "a\xE4\xB8\x80\xF0\x9F\x98\x80"
                                             "b",
                                             0,
                                             "a\xE4\xB8\x80\xF0\x9F\x98\x80"
                                             "b",
                                             0, 0},
                             validation_case{"UTF-8",
                                             "a\xE4\xB8\x80\xFF"
                                             "b",
                                             0, "a\xE4\xB8\x80", EILSEQ, 4},
                             validation_case{"UTF-8",
                                             "a\xFF"
                                             "b\xC0\x80"
                                             "c",
                                             CVB_ILLEGAL_DROP, "abc", 0, 0},
                             validation_case{"UTF-8",
                                             "a\xFF"
                                             "b",
                                             CVB_ILLEGAL_TO_HEX, "aIL--FFb", 0, 0},
                             validation_case{"UTF-16LE", std::string("a\0\x3D\xD8\0\xDE", 6), 0,
                                             std::string("a\0\x3D\xD8\0\xDE", 6), 0, 0}));

TEST(Validation, FlagsReadBackAsSet)
{
    // Opened with flags 0, so the value read back can only come from set_flags. The target is
    // spelled "utf8" to go through name matching as well.
    converter conv("UTF-8", "utf8", open_options{ICV_BUILD_MODULE_DIR, 0});
    conv.set_flags(CVB_ILLEGAL_DROP | CVB_NONID_STOP);
    EXPECT_EQ(conv.flags(), CVB_ILLEGAL_DROP | CVB_NONID_STOP);
}

TEST(Validation, WithoutAChainTheModuleIsNamed)
{
    // Both names are valid, so the EINVAL comes from the missing conversion and not from the name
    // check.
    EXPECT_EQ(icvh_open_in("TEST-IN", "TEST-IN", host_test::fake_dir.c_str(), 0), nullptr);
    EXPECT_EQ(errno, EINVAL);
    // The match ends at "not found", so the text that follows it in the message may vary.
    EXPECT_NE(std::string(icvh_error())
                  .find("no conversion from TEST-IN to TEST-IN "
                        "(TEST-IN%TEST-IN.so not found"),
              std::string::npos)
        << icvh_error();
}

} // namespace
