// The gconv module through glibc's iconv(3), with GCONV_PATH at the build's
// gconv folder. The reference is the module itself with CVB_NONID_STOP
// (glibc's convention: a character the target cannot represent is an error),
// loaded through libicvhost and driven through one handle: the same sequence
// of calls must give the same results through glibc, although glibc lets the
// adapter keep only 8 bytes of state per descriptor and the adapter borrows
// a module handle for each call.
#include <errno.h>
#include <iconv.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "gconv_test_support.h"
#include "iconv_calls.h"

using namespace gconv_test;

namespace
{

// Before glibc reads its configuration (at the first iconv_open).
const bool environment_set = [] {
    // The lambda runs as the initialiser of a namespace-scope constant, so both variables are set
    // before any test body starts. The last argument, 1, replaces values inherited from the
    // caller's environment.
    setenv("GCONV_PATH", ICV_TEST_GCONV_DIR, 1);
    setenv("ICV_MODULE_PATH", "", 1);
    return true;
}();

// Drives one glibc descriptor and one module handle over the same input with the same pieces and
// room, then compares the two recordings call by call: result, errno, bytes consumed and bytes
// written. A failed ASSERT leaves only this function, so the caller's loops go on to the next
// combination.
void expect_same_calls(const std::string &input, size_t in_piece, size_t out_room)
{
    SCOPED_TRACE("input pieces of " + std::to_string(in_piece) + " bytes, output room " +
                 std::to_string(out_room));
    glibc_cd g;
    ASSERT_TRUE(g.ok()) << strerror(errno);
    module_cd m;
    ASSERT_NE(m.cd, nullptr) << icvh_error();
    const std::vector<call_record> through_glibc = drive(g.fn(), input, in_piece, out_room);
    const std::vector<call_record> module_alone = drive(m.fn(), input, in_piece, out_room);
    // Equal lengths must be established first, since the loop indexes both vectors by the size of
    // one.
    ASSERT_EQ(through_glibc.size(), module_alone.size());
    for (size_t i = 0; i < through_glibc.size(); i++)
        ASSERT_EQ(through_glibc[i], module_alone[i]) << "call " << i;
}

// Looks for the module's file name in the process's own memory map. If the map cannot be opened
// the loop never runs and the answer is false.
bool module_mapped()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("/UCS-2BE%BIG5-HKSCS2008.so") != std::string::npos)
            return true;
    return false;
}

// 25 units: the four composed pairs, a letter broken by a plain character, a doubled letter, marks
// left over after a pair, U+FEFF between a letter and its mark, and a last letter that is still
// waiting when the input ends.
const std::string mixed_text =
    ucs2be({0x0041, 0x00EA, 0x0304, 0x00EA, 0x030C, 0x00CA, 0x0304, 0x00CA, 0x030C,
            0x00CA, 0x0042, 0x00EA, 0x00EA, 0x0304, 0x0304, 0x030C, 0xFEFF, 0x4E00,
            0x0000, 0x00CA, 0xFEFF, 0x0304, 0x00EA, 0x0043, 0x00CA});

} // namespace

TEST(GconvIconv, NamesOpenTheConversionAndLeaveUcs2beAlone)
{
    const std::string in = ucs2be({0x0041, 0x00EA, 0x0304});
    for (const char *name :
         {"BIG5-HKSCS2008", "BIG5HKSCS2008", "BIG5-HKSCS:2008", "big5-hkscs:2008"}) {
        SCOPED_TRACE(name);
        glibc_cd g(name);
        ASSERT_TRUE(g.ok()) << strerror(errno);
        // U+0041 gives 41 and the pair U+00EA U+0304 gives the single code 88 A3, so three units
        // (6 bytes) become 3 bytes.
        EXPECT_EQ(convert(g.fn(), in), (call_record{0, 0, in.size(), "\x41\x88\xA3"}));
    }
    // The module line names UNICODEBIG: glibc's own UCS-2BE conversions still work.
    glibc_cd to_utf8("UTF-8", "UCS-2BE");
    ASSERT_TRUE(to_utf8.ok());
    // The same input through glibc alone keeps letter and mark apart: C3 AA for U+00EA and CC 84
    // for U+0304.
    EXPECT_EQ(convert(to_utf8.fn(), in).written, "A\xC3\xAA\xCC\x84");
}

TEST(GconvIconv, OneCallThenEndOfInput)
{
    // `result` is the record of the one converting call and `flushed` is what the end-of-input
    // call writes after it. Together they show where a waiting letter comes out: a bad unit pushes
    // it out at once (U+00EA U+0E01 writes 88 A7 and flushes nothing), while a cut-off unit leaves
    // it waiting, because the missing byte could still complete a mark.
    struct row {
        const char *what;
        std::string in;
        call_record result;
        std::string flushed;
    };
    const size_t fail = static_cast<size_t>(-1);
    const row rows[] = {
        {"composed and plain",
         ucs2be({0x0041, 0x00EA, 0x0304, 0x4E00}),
         {0, 0, 8, bytes({0x41, 0x88, 0xA3, 0xA4, 0x40})},
         ""},
        {"no Big5-HKSCS form", ucs2be({0x0041, 0x2028, 0x0042}), {fail, EILSEQ, 2, "A"}, ""},
        {"a mark alone", ucs2be({0x0041, 0x0304}), {fail, EILSEQ, 2, "A"}, ""},
        {"letter before a character without a form",
         ucs2be({0x00EA, 0x0E01}),
         {fail, EILSEQ, 2, bytes({0x88, 0xA7})},
         ""},
        {"letter waits", ucs2be({0x0041, 0x00CA}), {0, 0, 4, "A"}, bytes({0x88, 0x66})},
        {"lone surrogate", ucs2be({0x0041, 0xD800, 0x0042}), {fail, EILSEQ, 2, "A"}, ""},
        {"U+FFFE", ucs2be({0x0041, 0xFFFE}), {fail, EILSEQ, 2, "A"}, ""},
        {"letter before a bad unit",
         ucs2be({0x00CA, 0xDC00}),
         {fail, EILSEQ, 2, bytes({0x88, 0x66})},
         ""},
        {"cut-off unit", bytes({0x00, 0x41, 0x00}), {fail, EINVAL, 2, "A"}, ""},
        {"letter before a cut-off unit",
         bytes({0x00, 0xCA, 0x03}),
         {fail, EINVAL, 2, ""},
         bytes({0x88, 0x66})},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        glibc_cd g;
        ASSERT_TRUE(g.ok());
        EXPECT_EQ(convert(g.fn(), r.in), r.result);
        // The end-of-input call succeeds even after EILSEQ or EINVAL: the error belongs to the
        // earlier call and is not remembered.
        EXPECT_EQ(flush(g.fn()), (call_record{0, 0, 0, r.flushed}));
    }
}

TEST(GconvIconv, WaitingLetterAcrossCalls)
{
    const std::string letter = ucs2be({0x00CA});
    const std::string mark = ucs2be({0x0304});
    {
        SCOPED_TRACE("completed by the next call, after E2BIG");
        glibc_cd g;
        // The letter counts as consumed although nothing is written: from here on it lives only in
        // the descriptor's state.
        EXPECT_EQ(convert(g.fn(), letter), (call_record{0, 0, 2, ""}));
        // One byte cannot hold the code 88 62. The mark stays unconsumed and the letter stays
        // waiting, so the caller can offer the same mark again with more room.
        EXPECT_EQ(convert(g.fn(), mark, 1), (call_record{static_cast<size_t>(-1), E2BIG, 0, ""}));
        EXPECT_EQ(convert(g.fn(), mark, 2), (call_record{0, 0, 2, bytes({0x88, 0x62})}));
        EXPECT_EQ(flush(g.fn()), (call_record{0, 0, 0, ""}));
    }
    {
        SCOPED_TRACE("broken by the next call");
        glibc_cd g;
        convert(g.fn(), letter);
        // The output is the letter's own code, then "A": three bytes for the two consumed, since
        // the letter was counted in the call before. The literal is split because "A" would
        // otherwise be read as part of the hex escape.
        EXPECT_EQ(convert(g.fn(), ucs2be({0x0041})), (call_record{0, 0, 2,
                                                                  "\x88\x66"
                                                                  "A"}));
    }
    {
        SCOPED_TRACE("end of input without room, then with room");
        glibc_cd g;
        convert(g.fn(), letter);
        // A failed end-of-input call must not lose the letter; the next one, with two bytes of
        // room, writes it, and a third finds nothing left.
        EXPECT_EQ(flush(g.fn(), 1), (call_record{static_cast<size_t>(-1), E2BIG, 0, ""}));
        EXPECT_EQ(flush(g.fn(), 2), (call_record{0, 0, 0, bytes({0x88, 0x66})}));
        EXPECT_EQ(flush(g.fn(), 2), (call_record{0, 0, 0, ""}));
    }
}

TEST(GconvIconv, ResetDropsTheWaitingLetter)
{
    for (bool null_outbuf_pointer : {true, false}) {
        SCOPED_TRACE(null_outbuf_pointer ? "iconv(cd, NULL, NULL, NULL, NULL)"
                                         : "iconv(cd, NULL, NULL, &p, &n) with p NULL");
        glibc_cd g;
        convert(g.fn(), ucs2be({0x00EA}));
        char *none = nullptr;
        // Room is nonzero on purpose: it is the null buffer pointer that makes the call a reset,
        // not a lack of space.
        size_t left = 8;
        const size_t r = null_outbuf_pointer ? iconv(g.cd, nullptr, nullptr, nullptr, nullptr)
                                             : iconv(g.cd, nullptr, nullptr, &none, &left);
        EXPECT_EQ(r, 0u);
        // A letter that survived the reset would join this mark as 88 A3. The mark is refused as
        // standing alone instead, which shows that the state was cleared.
        EXPECT_EQ(convert(g.fn(), ucs2be({0x0304})),
                  (call_record{static_cast<size_t>(-1), EILSEQ, 0, ""}));
        EXPECT_EQ(flush(g.fn()), (call_record{0, 0, 0, ""}));
    }
}

TEST(GconvIconv, DescriptorsKeepTheirLettersApart)
{
    // The calls are interleaved so that state shared between descriptors would show: b takes its
    // letter after a, yet a's mark must still meet U+00CA and give 88 62.
    glibc_cd a, b;
    convert(a.fn(), ucs2be({0x00CA}));
    convert(b.fn(), ucs2be({0x00EA}));
    EXPECT_EQ(convert(b.fn(), ucs2be({0x030C})).written, bytes({0x88, 0xA5}));
    EXPECT_EQ(convert(a.fn(), ucs2be({0x0304})).written, bytes({0x88, 0x62}));
    convert(a.fn(), ucs2be({0x00EA}));
    // Only a has a letter waiting now, so b has nothing to write.
    EXPECT_EQ(flush(b.fn()).written, "");
    EXPECT_EQ(flush(a.fn()).written, bytes({0x88, 0xA7}));
}

TEST(GconvIconv, SuccessLeavesErrnoAlone)
{
    glibc_cd g;
    std::string in = ucs2be({0x0041, 0x00EA});
    char *i = in.data(), out[8], *o = out;
    size_t il = in.size(), ol = sizeof out;
    // EDOM serves as a marker that a successful conversion has no cause to set. iconv is called
    // directly because the `call` helper clears errno first.
    errno = EDOM;
    ASSERT_EQ(iconv(g.cd, &i, &il, &o, &ol), 0u);
    EXPECT_EQ(errno, EDOM);
    // This call writes the waiting U+00EA, using what the first call left of `out`: `o` and `ol`
    // carry on after the "A".
    ASSERT_EQ(iconv(g.cd, nullptr, nullptr, &o, &ol), 0u);
    EXPECT_EQ(errno, EDOM);
}

TEST(GconvIconv, IgnoreSkipsBadUnitsAndStillReportsThem)
{
    // glibc's own convention, checked on one of its modules: skip, convert the
    // rest, end the call with EILSEQ.
    {
        glibc_cd peer("UCS-2BE//IGNORE", "UTF-8");
        ASSERT_TRUE(peer.ok());
        EXPECT_EQ(convert(peer.fn(), "A\xFF"
                                     "B"),
                  (call_record{static_cast<size_t>(-1), EILSEQ, 3, ucs2be({0x41, 0x42})}));
    }
    const size_t fail = static_cast<size_t>(-1);
    const std::string in = ucs2be({0x0041, 0xD800, 0x0042, 0x2028, 0x0043});
    glibc_cd g("BIG5-HKSCS2008//IGNORE");
    ASSERT_TRUE(g.ok());
    // U+D800 and U+2028 are skipped and all ten bytes consumed, yet the call still ends with
    // EILSEQ.
    EXPECT_EQ(convert(g.fn(), in), (call_record{fail, EILSEQ, in.size(), "ABC"}));

    // Through E2BIG: the skipping goes on in the repeated calls.
    const std::vector<call_record> calls = drive(g.fn(), in, in.size(), 1);
    EXPECT_EQ(output_of(calls), "ABC");
    ASSERT_FALSE(calls.empty());
    for (size_t i = 0; i + 1 < calls.size(); i++)
        EXPECT_EQ(calls[i].err, E2BIG) << "call " << i;
    // The last call takes U+2028 and U+0043, 4 bytes, and the unit skipped within it makes it
    // report EILSEQ. With no input left to step over, `drive` returns there without an
    // end-of-input call.
    EXPECT_EQ(calls.back(), (call_record{fail, EILSEQ, 4, "C"}));

    // A skipped unit still separates a letter from a mark: U+00EA is written alone as 88 A7 and
    // the later U+0304 is dropped. When the input also ends inside a unit, EINVAL is reported in
    // place of EILSEQ, and the odd byte stays unconsumed.
    const struct {
        const char *what;
        std::string in;
        call_record result;
    } rows[] = {
        {"letter before a bad unit, a mark alone",
         ucs2be({0x00EA, 0xD800, 0x0304}),
         {fail, EILSEQ, 6, "\x88\xA7"}},
        {"characters without a form only", ucs2be({0x2028, 0x0E01}), {fail, EILSEQ, 4, ""}},
        {"bad unit then cut-off unit",
         bytes({0x00, 0x41, 0xD8, 0x00, 0x00}),
         {fail, EINVAL, 4, "A"}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        glibc_cd d("BIG5-HKSCS2008//IGNORE");
        EXPECT_EQ(convert(d.fn(), r.in), r.result);
    }
}

TEST(GconvIconv, TranslitReplacesWhatItCannotTransliterate)
{
    // glibc passes //TRANSLIT to the steps after its internal form: from UTF-8
    // this step sees it. What has no transliteration becomes "?", counted as
    // irreversible, as with glibc's own module.
    const std::string in = "A\xE0\xB8\x81"
                           "B\xC3\x8A\xCC\x84";
    for (const char *to : {"BIG5-HKSCS2008//TRANSLIT", "BIG5-HKSCS//TRANSLIT"}) {
        SCOPED_TRACE(to);
        glibc_cd g(to, "UTF-8");
        ASSERT_TRUE(g.ok());
        // The 9 input bytes are A, U+0E01, B, U+00CA and U+0304. U+0E01 becomes "?" and accounts
        // for the result of 1; the last two still compose to 88 62.
        EXPECT_EQ(convert(g.fn(), in), (call_record{1, 0, in.size(), "A?B\x88\x62"}));
    }
}

TEST(GconvIconv, SameCallsAsTheModule)
{
    const std::string inputs[] = {
        mixed_text,
        mixed_text + "\x03", // ends inside a unit
        composition_stream(40),
        ucs2be({0x0041, 0x00EA, 0xDFFF, 0x0304}),
    };
    // Odd pieces cut units in half, and a room of 1 is too small for a two-byte code, so `drive`
    // has to go through its EINVAL and E2BIG paths as well as plain success.
    for (const std::string &in : inputs)
        for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{8}, in.size()})
            for (size_t room : {1, 2, 3, 7, 4096})
                expect_same_calls(in, piece, room);
}

TEST(GconvIconv, EveryBmpCharacterAsTheModuleConvertsIt)
{
    const std::string all = every_bmp_char();
    expect_same_calls(all, all.size(), 1 << 20);
    // 4093 is odd, so every other piece boundary falls inside a unit.
    expect_same_calls(all, 4093, 1000);
    // Each unit without a UCS-2 form stops the conversion where it stands.
    for (uint32_t u = 0xD800; u <= 0xFFFF; u++) {
        // Leaves the 2048 surrogates, U+FFFE and U+FFFF.
        if (!is_illegal_unit(u))
            continue;
        SCOPED_TRACE(u);
        const std::string in = ucs2be({0x0041, static_cast<uint16_t>(u), 0x0042});
        glibc_cd g;
        // Only the "A" is consumed: the input pointer stays on the bad unit, and the unit after it
        // is not touched.
        EXPECT_EQ(convert(g.fn(), in), (call_record{static_cast<size_t>(-1), EILSEQ, 2, "A"}));
        expect_same_calls(in, in.size(), 64);
    }
}

TEST(GconvIconv, ModuleStaysLoadedAfterTheLastDescriptor)
{
    // Allocated on the heap so that both can be closed before the second look at the memory map.
    auto *a = new glibc_cd;
    auto *b = new glibc_cd;
    convert(a->fn(), ucs2be({0x00CA}));
    EXPECT_TRUE(module_mapped());
    delete a; // closed with a letter waiting
    delete b;
    EXPECT_TRUE(module_mapped()); // the next iconv_open needs no dlopen
}

TEST(GconvIconv, ThreadsConvertAtOnceWithTheirOwnDescriptors)
{
    // More threads than the step keeps handles for: some calls open their own.
    const std::string in = composition_stream(200);
    std::vector<call_record> expected;
    {
        module_cd m;
        expected = drive(m.fn(), in, 7, 5);
    }
    constexpr int threads = 24;
    // Sized before the threads start, and each thread assigns only its own element, so no lock is
    // needed. The elements are read after the joins.
    std::vector<std::vector<call_record>> got(threads);
    std::vector<std::thread> running;
    for (int t = 0; t < threads; t++)
        running.emplace_back([&, t] {
            // Every round opens a new descriptor and overwrites the record, so the comparison
            // below sees the last round.
            for (int round = 0; round < 5; round++) {
                glibc_cd g;
                got[t] = drive(g.fn(), in, 7, 5);
            }
        });
    for (std::thread &t : running)
        t.join();
    for (int t = 0; t < threads; t++)
        EXPECT_TRUE(got[t] == expected) << "thread " << t;
}

// Run under valgrind (or LeakSanitizer) by the test `gconv_no_leaks`.
TEST(GconvIconvCycles, OpenConvertClose)
{
    const std::string waiting = ucs2be({0x0041, 0x00EA});
    // Nothing is asserted here; the repeats are for the leak checker, each closing descriptors in
    // a different state.
    for (int i = 0; i < 50; i++) {
        {
            glibc_cd g; // closed with a letter waiting
            convert(g.fn(), waiting);
        }
        {
            glibc_cd g, h;
            convert(g.fn(), waiting);
            // Three bytes hold "A" and the first pair, so this descriptor is closed after stopping
            // with E2BIG partway through the text.
            convert(h.fn(), mixed_text, 3);
            // Too little room for the letter's code, so it stays waiting until the next call
            // writes it.
            flush(g.fn(), 1);
            flush(g.fn());
        }
        {
            glibc_cd g("BIG5-HKSCS:2008//IGNORE");
            // The skipped U+D800 forces U+00CA out, and U+00EA is left waiting for the reset to
            // drop.
            convert(g.fn(), ucs2be({0x00CA, 0xD800, 0x00EA}));
            iconv(g.cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
}
