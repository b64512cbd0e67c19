// Decoding through glibc's iconv(3): the adapter's step from BIG5-HKSCS2008
// runs the decoding module of the target form for the common Unicode forms
// (UTF-8, UTF-16LE/BE, UTF-32LE/BE, UCS-2BE) and is the last step; for any
// other target it runs the decoding UTF-32 module of the host's byte order
// into glibc's internal form and hands that to glibc's steps towards the
// target, built into glibc (UCS-4LE) or loaded by it (UTF-16, ISO-8859-1).
#include <gconv.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "gconv_test_support.h"
#include "iconv_calls.h"

using namespace gconv_test;

namespace
{

const size_t fail = static_cast<size_t>(-1);

// ASCII, a BMP character, plane 2 and the four codes that stand for two code
// points, shifted against every buffer boundary by the odd ASCII byte.
std::string big5_text(int repeats)
{
    const std::string pattern = bytes({0x88, 0x62, 0x41, 0xA4, 0x40, 0x9C, 0x71, 0x88, 0x64, 0x88,
                                       0xA3, 0x0A, 0x88, 0xA5, 0x88, 0x62, 0x88, 0x62});
    std::string s = "A";
    for (int i = 0; i < repeats; i++)
        s += pattern;
    return s;
}

// The module alone decoding `in` to the internal form, then glibc's own
// converter to `target`.
std::string expected_decoding(const std::string &in, const char *target)
{
    module_cd m(ucs4_decoding_module);
    EXPECT_NE(m.cd, nullptr) << icvh_error();
    return glibc_converted(output_of(drive(m.fn(), in, in.size(), 1 << 20)), target, ucs4_name);
}

// Converts `in` with `room` bytes of output every call, never more, and ends
// the input the same way once it is used up (a call with no input bytes in
// between would differ: glibc's module writes a waiting code point only in a
// call with input or at the end, the adapter in the next call); stops where a
// call makes no progress.
std::vector<call_record> drive_in_room(const glibc_cd &g, const std::string &in, size_t room)
{
    std::vector<call_record> calls;
    size_t pos = 0;
    for (bool input = true; calls.size() < 4 * in.size() + 8;) {
        const call_record r =
            input ? call(g.fn(), in.data() + pos, in.size() - pos, room) : flush(g.fn(), room);
        calls.push_back(r);
        pos += r.consumed;
        if (input && pos == in.size() && (r.err == 0 || r.err == E2BIG))
            input = false;
        else if (r.err != E2BIG || (r.consumed == 0 && r.written.empty()))
            break;
    }
    return calls;
}

} // namespace

TEST(GconvDecoding, RoomForOneCharacterAsGlibcsOwnDecoder)
{
    // A composed code is two code points. With room for one, glibc's own
    // module writes the first and consumes the code, then writes the second
    // first thing in the next call (or the end of the input); where the
    // adapter is glibc's last step (WCHAR_T, glibc's name for its internal
    // form) it must do the same, and the same through glibc's steps to the
    // other targets.
    const struct {
        const char *target;
        size_t character; // bytes of each of the characters here
    } targets[] = {{"WCHAR_T", 4},  {"UCS-4LE", 4},  {"UCS-4", 4},
                   {"UTF-32LE", 4}, {"UTF-32BE", 4}, {"UTF-16LE", 2},
                   {"UTF-16BE", 2}, {"UCS-2BE", 2},  {"UTF-8", 2}};
    for (const std::string &code :
         {bytes({0x88, 0x62}), bytes({0x88, 0x64}), bytes({0x88, 0xA3}), bytes({0x88, 0xA5})})
        for (const std::string &in : {code + "X", code, code + code + bytes({0xC3, 0x41})})
            for (const auto &t : targets)
                for (size_t room : {t.character, 2 * t.character}) {
                    SCOPED_TRACE(std::string(t.target) + ", " + hex(in) + ", room " +
                                 std::to_string(room));
                    glibc_cd ours(t.target, "BIG5-HKSCS2008");
                    glibc_cd peer(t.target, "BIG5-HKSCS");
                    ASSERT_TRUE(ours.ok() && peer.ok());
                    EXPECT_EQ(drive_in_room(ours, in, room), drive_in_room(peer, in, room));
                }
}

TEST(GconvDecoding, CommonTargetsNeedNoStepOfGlibcs)
{
    // A decoding module of the target form serves the whole conversion; any
    // other target is reached from glibc's internal form, UCS-2BE too (see
    // TranslitIntoTheBmpWritesAQuestionMark). (iconv_t is glibc's __gconv_t.)
    const struct {
        const char *target;
        size_t steps;
    } rows[] = {{"UTF-8", 1},    {"UTF-16LE", 1},  {"UTF-16BE", 1}, {"UTF-32LE", 1},
                {"UTF-32BE", 1}, {"WCHAR_T", 1},   {"UCS-2BE", 2},  {"UTF-16", 2},
                {"UCS-4", 2},    {"ISO-8859-1", 2}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.target);
        glibc_cd g(r.target, "BIG5-HKSCS2008");
        ASSERT_TRUE(g.ok());
        const auto *info = reinterpret_cast<const __gconv_info *>(g.cd);
        EXPECT_EQ(info->__nsteps, r.steps);
        EXPECT_STREQ(info->__steps[0].__from_name, "BIG5-HKSCS2008//");
    }
}

TEST(GconvDecoding, TranslitIntoTheBmpWritesAQuestionMark)
{
    // glibc passes //TRANSLIT only to a step from its internal form: its own
    // step into UCS-2BE writes "?" for a plane-2 character, as with glibc's
    // BIG5-HKSCS.
    const std::string text = bytes({0x41, 0x9C, 0x71, 0x42});
    for (const char *target : {"UCS-2BE//TRANSLIT", "UNICODEBIG//TRANSLIT"}) {
        SCOPED_TRACE(target);
        glibc_cd ours(target, "BIG5-HKSCS2008");
        glibc_cd peer(target, "BIG5-HKSCS");
        ASSERT_TRUE(ours.ok() && peer.ok());
        const call_record got = convert(ours.fn(), text);
        EXPECT_EQ(got.consumed, text.size());
        EXPECT_EQ(hex(got.written), hex(bytes({0, 0x41, 0, 0x3F, 0, 0x42})));
        EXPECT_EQ(got, convert(peer.fn(), text));
    }
}

TEST(GconvDecoding, SameTextWhateverThePiecesAndTheRoom)
{
    // Output room of a few bytes splits the two code points of a composed
    // code between calls: the second waits in the descriptor's state.
    const std::string in = big5_text(30);
    for (const char *target : {"UTF-8", "UCS-4LE", "UTF-16LE"}) {
        const std::string expected = expected_decoding(in, target);
        for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, in.size()})
            for (size_t room : {1, 2, 3, 4, 5, 7, 9, 4096}) {
                SCOPED_TRACE(std::string(target) + ", pieces of " + std::to_string(piece) +
                             ", room " + std::to_string(room));
                glibc_cd g(target, "BIG5-HKSCS2008");
                ASSERT_TRUE(g.ok());
                const std::vector<call_record> calls = drive(g.fn(), in, piece, room);
                EXPECT_EQ(hex(output_of(calls)), hex(expected));
                ASSERT_FALSE(calls.empty());
                EXPECT_EQ(calls.back(), (call_record{0, 0, 0, calls.back().written}));
            }
    }
}

TEST(GconvDecoding, AsGlibcsOwnDecoder)
{
    // glibc's BIG5-HKSCS gives these codes the same characters: the output
    // and how the input ends must agree. (Which call writes a waiting code
    // point may differ: glibc's writes it only in a call with input or at the
    // end, ours in the next call.)
    const std::string in = big5_text(12);
    for (const char *target : {"UTF-8", "UTF-16LE"})
        for (size_t piece : {size_t{1}, size_t{3}, in.size()})
            for (size_t room : {1, 2, 3, 5, 4096}) {
                SCOPED_TRACE(std::string(target) + ", pieces of " + std::to_string(piece) +
                             ", room " + std::to_string(room));
                glibc_cd ours(target, "BIG5-HKSCS2008");
                glibc_cd peer(target, "BIG5-HKSCS");
                ASSERT_TRUE(ours.ok() && peer.ok());
                const std::vector<call_record> a = drive(ours.fn(), in, piece, room, 1);
                const std::vector<call_record> b = drive(peer.fn(), in, piece, room, 1);
                EXPECT_EQ(hex(output_of(a)), hex(output_of(b)));
                ASSERT_FALSE(a.empty() || b.empty());
                EXPECT_EQ(a.back().err, b.back().err);
            }
    // A target with the letter but not the mark: the code is consumed, its
    // letter written, and the mark is the error; //IGNORE drops the mark.
    for (const char *target : {"ISO-8859-1", "ISO-8859-1//IGNORE"}) {
        SCOPED_TRACE(target);
        const std::string text = bytes({0x41, 0x88, 0x62, 0x42});
        glibc_cd ours(target, "BIG5-HKSCS2008");
        glibc_cd peer(target, "BIG5-HKSCS");
        EXPECT_EQ(convert(ours.fn(), text), convert(peer.fn(), text));
    }
}

TEST(GconvDecoding, ErrorsFollowGlibcsConventions)
{
    const struct {
        const char *what;
        const char *tocode;
        std::string in;
        call_record result;
    } rows[] = {
        {"illegal byte", "UTF-8", bytes({0x41, 0x80, 0x42}), {fail, EILSEQ, 1, "A"}},
        {"no character at a well-formed code",
         "UTF-8",
         bytes({0x41, 0x81, 0x40}),
         {fail, EILSEQ, 1, "A"}},
        {"lead byte before ASCII", "UTF-8", bytes({0xA4, 0x0A}), {fail, EILSEQ, 0, ""}},
        {"lead byte cut off", "UTF-8", bytes({0x41, 0x9C}), {fail, EINVAL, 1, "A"}},
        {"ignored: skipped, the rest converted, still reported",
         "UTF-8//IGNORE",
         bytes({0x41, 0x80, 0x81, 0x40, 0xA4, 0x0A, 0x9C, 0x71}),
         {fail, EILSEQ, 8, "A@\n\xF0\xA0\x80\xA1"}},
        {"ignored, then cut off",
         "UTF-8//IGNORE",
         bytes({0x41, 0xFF, 0x42, 0x88}),
         {fail, EINVAL, 3, "AB"}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        glibc_cd g(r.tocode, "BIG5-HKSCS2008");
        ASSERT_TRUE(g.ok());
        EXPECT_EQ(convert(g.fn(), r.in), r.result);
    }
}

TEST(GconvDecoding, WaitingCodePointEndsTheInputOrIsReset)
{
    const std::string composed = bytes({0x88, 0x62});
    const std::string first = ucs4({0x00CA}), second = ucs4({0x0304});
    {
        SCOPED_TRACE("handed over at the end of the input");
        glibc_cd g("UCS-4LE", "BIG5-HKSCS2008");
        EXPECT_EQ(convert(g.fn(), composed, 4),
                  (call_record{fail, E2BIG, 2, glibc_converted(first, "UCS-4LE", ucs4_name)}));
        EXPECT_EQ(flush(g.fn(), 3), (call_record{fail, E2BIG, 0, ""}));
        EXPECT_EQ(flush(g.fn(), 4),
                  (call_record{0, 0, 0, glibc_converted(second, "UCS-4LE", ucs4_name)}));
        EXPECT_EQ(flush(g.fn()), (call_record{0, 0, 0, ""}));
    }
    {
        SCOPED_TRACE("dropped by a reset");
        glibc_cd g("UCS-4LE", "BIG5-HKSCS2008");
        convert(g.fn(), composed, 4);
        EXPECT_EQ(iconv(g.cd, nullptr, nullptr, nullptr, nullptr), 0u);
        EXPECT_EQ(convert(g.fn(), "A"), (call_record{0, 0, 1, bytes({0x41, 0, 0, 0})}));
    }
}

TEST(GconvDecoding, ThreadsDecodeAtOnceWithTheirOwnDescriptors)
{
    const std::string in = big5_text(100);
    const std::string expected = expected_decoding(in, "UTF-16LE");
    constexpr int threads = 12;
    std::vector<std::string> got(threads);
    std::vector<std::thread> running;
    for (int t = 0; t < threads; t++)
        running.emplace_back([&, t] {
            for (int round = 0; round < 3; round++) {
                glibc_cd g("UTF-16LE", "BIG5-HKSCS2008");
                got[t] = output_of(drive(g.fn(), in, 7, 3, 1));
            }
        });
    for (std::thread &t : running)
        t.join();
    for (int t = 0; t < threads; t++)
        EXPECT_TRUE(got[t] == expected) << "thread " << t;
}
