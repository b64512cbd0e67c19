// Encoding through glibc's iconv(3) from any source glibc reads: glibc turns
// it into its internal form and the adapter's step from there runs the UTF-32
// module of the host's byte order, so all of Unicode arrives, plane 2
// included, and composition holds across glibc's buffers.
#include <stdint.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gconv_test_support.h"
#include "iconv_calls.h"

using namespace gconv_test;

namespace
{

const size_t fail = static_cast<size_t>(-1);

// Converts all of `in` with //IGNORE as iconv -c does: after each EILSEQ the
// rest is converted, then the input is ended.
std::string convert_ignoring(const glibc_cd &g, const std::string &in)
{
    std::string out;
    const char *p = in.data();
    const char *const end = p + in.size();
    for (;;) {
        const call_record r = call(g.fn(), p, static_cast<size_t>(end - p), 1 << 16);
        out += r.written;
        p += r.consumed;
        if (r.err == 0 || (r.err == EILSEQ && r.consumed == 0 && p == end))
            break;
        EXPECT_TRUE(r.err == EILSEQ || r.err == E2BIG) << r;
        if (r.err != EILSEQ && r.err != E2BIG)
            break;
    }
    return out + flush(g.fn()).written;
}

} // namespace

TEST(GconvInternal, PlaneTwoAndCompositionFromEverySource)
{
    const struct {
        const char *what;
        std::vector<uint32_t> in;
        call_record utf8_result; // consumed counts UTF-8 bytes
        std::string flushed;
    } rows[] = {
        {"plane 2",
         {0x20021, 0x2ADFF, 0x2F9D4},
         {0, 0, 12, bytes({0x9C, 0x71, 0x87, 0xDC, 0x8F, 0xF0})},
         ""},
        {"composed",
         {0x00CA, 0x0304, 0x00EA, 0x030C},
         {0, 0, 8, bytes({0x88, 0x62, 0x88, 0xA5})},
         ""},
        {"letter waits", {0x0041, 0x00EA}, {0, 0, 3, "A"}, bytes({0x88, 0xA7})},
        {"no form beyond the BMP", {0x0041, 0x1F600, 0x0042}, {fail, EILSEQ, 1, "A"}, ""},
        {"letter before a character without a form",
         {0x00CA, 0x2028},
         {fail, EILSEQ, 2, bytes({0x88, 0x66})},
         ""},
    };
    for (const char *source : {"UTF-8", "UTF-16LE", "UTF-32BE", "UCS-4LE"}) {
        for (const auto &r : rows) {
            SCOPED_TRACE(std::string(source) + ": " + r.what);
            const std::string utf8 = glibc_converted(ucs4(r.in), "UTF-8", ucs4_name);
            const std::string in = glibc_converted(utf8, source, "UTF-8");
            glibc_cd g("BIG5-HKSCS2008", source);
            ASSERT_TRUE(g.ok());
            const call_record got = convert(g.fn(), in);
            EXPECT_EQ(got.result, r.utf8_result.result);
            EXPECT_EQ(got.err, r.utf8_result.err);
            EXPECT_EQ(hex(got.written), hex(r.utf8_result.written));
            EXPECT_EQ(glibc_converted(in.substr(0, got.consumed), "UTF-8", source),
                      utf8.substr(0, r.utf8_result.consumed));
            EXPECT_EQ(hex(flush(g.fn()).written), hex(r.flushed));
        }
    }
}

TEST(GconvInternal, CompositionAcrossGlibcsBuffersAndCalls)
{
    // glibc cuts UTF-8 into its own buffers and the caller's pieces cut it
    // anywhere: every letter still meets its mark.
    const std::string utf8 = glibc_converted(composition_stream(700), "UTF-8", "UCS-2BE");
    module_cd m(ucs4_encoding_module);
    ASSERT_NE(m.cd, nullptr) << icvh_error();
    const std::string expected =
        output_of(drive(m.fn(), glibc_converted(utf8, ucs4_name, "UTF-8"), 1 << 20, 1 << 20));
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, utf8.size()})
        for (size_t room : {1, 2, 3, 7, 4096}) {
            SCOPED_TRACE("pieces of " + std::to_string(piece) + ", room " + std::to_string(room));
            glibc_cd g("BIG5-HKSCS2008", "UTF-8");
            const std::vector<call_record> calls = drive(g.fn(), utf8, piece, room);
            EXPECT_TRUE(output_of(calls) == expected);
            ASSERT_FALSE(calls.empty());
            EXPECT_EQ(calls.back(), (call_record{0, 0, 0, calls.back().written}));
        }
}

TEST(GconvInternal, EveryScalarValueOfPlanesZeroToTwoAsTheModuleConvertsIt)
{
    std::vector<uint32_t> all;
    for (uint32_t u = 0; u < 0x30000; u++)
        if (u < 0xD800 || u > 0xDFFF)
            all.push_back(u);
    // //IGNORE skips what Big5-HKSCS:2008 lacks; the module alone drops it.
    module_cd m(ucs4_encoding_module, CVB_NONID_DROP);
    ASSERT_NE(m.cd, nullptr) << icvh_error();
    const std::string expected = output_of(drive(m.fn(), ucs4(all), 1 << 22, 1 << 22));
    glibc_cd g("BIG5-HKSCS2008//IGNORE", "UTF-8");
    ASSERT_TRUE(g.ok());
    const std::string got = convert_ignoring(g, glibc_converted(ucs4(all), "UTF-8", ucs4_name));
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}

TEST(GconvInternal, ByteOrderMarkAfterALetterEndsTheCompositionInEveryPiece)
{
    // Each letter of the composition rows, U+FEFF, then each mark and letter
    // of them: the letter is written alone, and a mark alone gives what the
    // build's transliteration module gives for it, nothing, however the
    // caller's pieces and glibc's buffers cut the text.
    std::vector<uint32_t> text;
    std::string expected;
    const std::string letter_code[] = {bytes({0x88, 0x66}), bytes({0x88, 0xA7})};
    const uint32_t letters[] = {0x00CA, 0x00EA};
    for (size_t l = 0; l < 2; l++)
        for (uint32_t next : {0x0304u, 0x030Cu, 0x00CAu, 0x00EAu}) {
            text.insert(text.end(), {letters[l], 0xFEFF, next, 0x0041});
            expected += letter_code[l];
            expected += next == 0x00CA ? letter_code[0] : next == 0x00EA ? letter_code[1] : "";
            expected += "A";
        }
    const std::string utf8 = glibc_converted(ucs4(text), "UTF-8", ucs4_name);
    for (const char *source : {"UTF-8", "UTF-16LE", "UCS-4LE"}) {
        const std::string in = glibc_converted(utf8, source, "UTF-8");
        for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{7}, in.size()})
            for (size_t room : {1, 2, 3, 7, 4096}) {
                SCOPED_TRACE(std::string(source) + ", pieces of " + std::to_string(piece) +
                             ", room " + std::to_string(room));
                glibc_cd g("BIG5-HKSCS2008//TRANSLIT", source);
                ASSERT_TRUE(g.ok());
                const std::vector<call_record> calls = drive(g.fn(), in, piece, room);
                EXPECT_EQ(hex(output_of(calls)), hex(expected));
            }
    }
}
