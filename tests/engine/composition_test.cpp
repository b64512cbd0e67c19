// The four Big5-HKSCS characters written in Unicode as a base letter and a
// combining mark: composing them while reading, within a call and across
// calls, and writing a pinc as its code points in expansion mode.
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace
{

ICV_ENGINE_SUITE(Composition);

constexpr uint32_t E_CIRC = 0x00EA, CAP_E_CIRC = 0x00CA; // ê, Ê
constexpr uint32_t MACRON = 0x0304, CARON = 0x030C;
constexpr uint32_t BOM = 0xFEFF; // every Unicode form has it

// The composing sources are Unicode forms and the target Big5-HKSCS, so
// inputs are code points in the source's form and outputs Big5 bytes.

struct compose_case {
    const char *name;
    uint32_t flags;
    std::vector<bytes> chunks; // one conversion call each, then the end-of-input call
    bytes out;
    size_t count; // sum of the calls' results
};

void run_compose_cases(const engine_pair &pair, const compose_case *cases, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        const compose_case &c = cases[i];
        SCOPED_TRACE(c.name);
        handle h(pair, c.flags);
        bytes all;
        std::vector<call_outcome> calls = convert_chunks(h, c.chunks, &all);
        ASSERT_EQ(calls.size(), c.chunks.size() + 1) << "a call failed";
        size_t count = 0;
        for (const call_outcome &r : calls) {
            count += r.result;
            EXPECT_EQ(r.err, &r == &calls.back() ? errno_sentinel : 0);
        }
        EXPECT_EQ(all, c.out) << hex_of(all);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(h->comp_buf_len, 0u);
    }
}

TEST_P(Composition, WithinOneCall)
{
    ICV_COMPOSING_SOURCE_ONLY();
    const compose_case cases[] = {
        {"ê macron", 0, {src().text({E_CIRC, MACRON})}, hex("88 A3"), 0},
        {"ê caron", 0, {src().text({E_CIRC, CARON})}, hex("88 A5"), 0},
        {"Ê macron", 0, {src().text({CAP_E_CIRC, MACRON})}, hex("88 62"), 0},
        {"Ê caron", 0, {src().text({CAP_E_CIRC, CARON})}, hex("88 64"), 0},
        {"Ê then A", 0, {src().text({CAP_E_CIRC, 'A'})}, hex("88 66 41"), 0},
        {"Ê then ê macron", 0, {src().text({CAP_E_CIRC, E_CIRC, MACRON})}, hex("88 66 88 A3"), 0},
        {"ê ê caron", 0, {src().text({E_CIRC, E_CIRC, CARON})}, hex("88 A7 88 A5"), 0},
        {"Ê Ê", 0, {src().text({CAP_E_CIRC, CAP_E_CIRC})}, hex("88 66 88 66"), 0},
        {"mark alone", 0, {src().text({MACRON})}, hex("3F"), 1},
        {"mark before the letter", 0, {src().text({MACRON, CAP_E_CIRC})}, hex("3F 88 66"), 1},
        {"second mark", 0, {src().text({E_CIRC, MACRON, MACRON})}, hex("88 A3 3F"), 1},
        {"mark after CJK", 0, {src().text({0x4E00, MACRON})}, hex("A4 40 3F"), 1},
        {"Ê then CJK", 0, {src().text({CAP_E_CIRC, 0x4E00})}, hex("88 66 A4 40"), 0},
        {"Ê then NUL", 0, {src().text({CAP_E_CIRC, 0x0000})}, hex("88 66 00"), 0},
        {"mark inside the call breaks",
         0,
         {src().text({CAP_E_CIRC, BOM, MACRON})},
         hex("88 66 3F"),
         1},
        {"illegal unit between, dropped",
         CVB_ILLEGAL_DROP,
         {src().text({CAP_E_CIRC}) + src().illegal_unit + src().text({MACRON})},
         hex("88 66 3F"),
         1},
        {"illegal unit between, replaced",
         CVB_ILLEGAL_SUBST,
         {src().text({CAP_E_CIRC}) + src().illegal_unit + src().text({MACRON})},
         hex("88 66 3F 3F"),
         1},
        {"composed character is not non-identical",
         CVB_NONID_DROP,
         {src().text({CAP_E_CIRC, MACRON, MACRON})},
         hex("88 62"),
         1},
    };
    run_compose_cases(pair(), cases, std::size(cases));
}

TEST_P(Composition, AcrossCalls)
{
    ICV_COMPOSING_SOURCE_ONLY();
    const compose_case cases[] = {
        {"Ê waits for the end of input", 0, {src().text({CAP_E_CIRC})}, hex("88 66"), 0},
        {"Ê then macron", 0, {src().text({CAP_E_CIRC}), src().text({MACRON})}, hex("88 62"), 0},
        {"Ê then A", 0, {src().text({CAP_E_CIRC}), src().text({'A'})}, hex("88 66 41"), 0},
        {"Ê then ê then caron",
         0,
         {src().text({E_CIRC}), src().text({E_CIRC}), src().text({CARON})},
         hex("88 A7 88 A5"),
         0},
        {"Ê then empty call",
         0,
         {src().text({CAP_E_CIRC}), {}, src().text({MACRON})},
         hex("88 62"),
         0},
        // A letter waiting from an earlier call is taken alone before an
        // illegal unit, as within one call.
        {"illegal unit after waiting Ê, replaced",
         CVB_ILLEGAL_SUBST,
         {src().text({CAP_E_CIRC}), src().illegal_unit + src().text({MACRON})},
         hex("88 66 3F 3F"),
         1},
        {"illegal unit after waiting Ê, dropped",
         CVB_ILLEGAL_DROP,
         {src().text({CAP_E_CIRC}), src().illegal_unit + src().text({MACRON})},
         hex("88 66 3F"),
         1},
        {"illegal unit after waiting Ê, hex",
         CVB_ILLEGAL_TO_HEX,
         {src().text({CAP_E_CIRC}), src().illegal_unit + src().text({CARON})},
         hex("88 66") + hex_replacement("IL--", src().illegal_unit) + "?",
         1},
    };
    run_compose_cases(pair(), cases, std::size(cases));
}

// U+FEFF between a letter and its mark. Read from UCS-2, a byte-order mark
// at a call boundary does not break the sequence, though within one call it
// does. From the Unicode forms it ends the sequence there too, so that the
// cuts do not matter: the letter is written alone and the mark stands alone.
TEST_P(Composition, ByteOrderMarkAtACallBoundary)
{
    ICV_COMPOSING_SOURCE_ONLY();
    const bool keeps = src().byte_order_mark_keeps_letter_waiting;
    struct row {
        const char *name;
        std::vector<bytes> chunks;
        bytes kept_out, out; // the letter kept waiting, or written alone
        size_t kept_count, count;
    };
    const row rows[] = {
        {"mark ends the first call",
         {src().text({CAP_E_CIRC, BOM}), src().text({MACRON})},
         hex("88 62"),
         hex("88 66 3F"),
         0,
         1},
        {"mark starts the second call",
         {src().text({CAP_E_CIRC}), src().text({BOM, MACRON})},
         hex("88 62"),
         hex("88 66 3F"),
         0,
         1},
        {"mark alone between",
         {src().text({CAP_E_CIRC}), src().text({BOM}), src().text({MACRON})},
         hex("88 62"),
         hex("88 66 3F"),
         0,
         1},
        {"mark then A",
         {src().text({CAP_E_CIRC}), src().text({BOM, 'A'})},
         hex("88 66 41"),
         hex("88 66 41"),
         0,
         0},
    };
    std::vector<compose_case> cases;
    for (const row &r : rows)
        cases.push_back(
            {r.name, 0, r.chunks, keeps ? r.kept_out : r.out, keeps ? r.kept_count : r.count});
    run_compose_cases(pair(), cases.data(), cases.size());
}

TEST_P(Composition, LetterAtEndOfCallIsConsumedAndWaits)
{
    ICV_COMPOSING_SOURCE_ONLY();
    handle h(pair());
    call_outcome r = convert(h, src().text({'A', CAP_E_CIRC}), 16);
    EXPECT_EQ(r.out, hex("41"));
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.err, 0);
    EXPECT_EQ(r.consumed, src().text({'A', CAP_E_CIRC}).size());
    EXPECT_EQ(r.comp_buf_len, 1u);
    EXPECT_EQ(h->comp_buf[0], CAP_E_CIRC);
}

TEST_P(Composition, IllegalUnitAfterLetterWithoutFlags)
{
    ICV_COMPOSING_SOURCE_ONLY();
    // Within one call and across calls alike: Ê written, then EILSEQ at the unit.
    handle one(pair());
    call_outcome r = convert(one, src().text({CAP_E_CIRC}) + src().illegal_unit, 16);
    EXPECT_EQ(r.out, hex("88 66"));
    EXPECT_EQ(r.err, EILSEQ);
    EXPECT_EQ(r.consumed, src().encode(CAP_E_CIRC).size());
    EXPECT_EQ(r.comp_buf_len, 0u);

    handle two(pair());
    convert(two, src().text({CAP_E_CIRC}), 16);
    call_outcome second = convert(two, src().illegal_unit, 16);
    EXPECT_EQ(second.out, hex("88 66"));
    EXPECT_EQ(second.result, failed);
    EXPECT_EQ(second.err, EILSEQ);
    EXPECT_EQ(second.consumed, 0u);
    EXPECT_EQ(second.comp_buf_len, 0u);
    EXPECT_EQ(end_input(two, 16).out, bytes{});
}

TEST_P(Composition, MarkCutShortAfterLetter)
{
    ICV_COMPOSING_SOURCE_ONLY();
    // A mark cut short by the end of the call keeps the letter waiting, so
    // that where the caller's buffer ends inside a unit changes nothing.
    const bytes mark = src().encode(MACRON), cut = mark.substr(0, mark.size() - 1);
    const bytes cap = src().encode(CAP_E_CIRC);
    handle one(pair());
    call_outcome first = convert(one, cap + cut, 16);
    EXPECT_EQ(first.out, bytes{});
    EXPECT_EQ(first.err, EINVAL);
    EXPECT_EQ(first.in_left, cut.size());
    EXPECT_EQ(first.comp_buf_len, 1u);
    call_outcome rest = convert(one, mark, 16);
    EXPECT_EQ(rest.out, hex("88 62"));
    EXPECT_EQ(rest.result, 0u);

    // The caller who gives up on the cut unit still gets the letter.
    handle ended(pair());
    convert(ended, src().encode(E_CIRC) + cut, 16);
    EXPECT_EQ(end_input(ended, 16).out, hex("88 A7"));

    // In a string conversion the input really ends there: the letter is
    // written alone and the cut unit is replaced.
    bytes str = cap + cut;
    char out[16];
    size_t in_left = str.size(), out_left = sizeof out;
    EXPECT_EQ(
        entries().icv_iconvstr((char *)str.data(), &in_left, out, &out_left, CVB_ILLEGAL_SUBST),
        0u);
    EXPECT_EQ(bytes(out, out + sizeof out - out_left), hex("88 66 3F"));

    // A letter waiting from an earlier call keeps waiting for a unit that is
    // only cut short.
    handle two(pair());
    convert(two, cap, 16);
    call_outcome cut_call = convert(two, cut, 16);
    EXPECT_EQ(cut_call.out, bytes{});
    EXPECT_EQ(cut_call.err, EINVAL);
    EXPECT_EQ(cut_call.in_left, cut.size());
    EXPECT_EQ(cut_call.comp_buf_len, 1u);
    call_outcome whole = convert(two, mark, 16);
    EXPECT_EQ(whole.out, hex("88 62"));
    EXPECT_EQ(whole.result, 0u);
}

struct room_case {
    const char *name;
    std::vector<uint32_t> waiting; // converted in an earlier call
    std::vector<uint32_t> in;
    size_t room;
    bytes out;
    size_t consumed; // code points of `in`
    uint64_t comp_buf_len;
};

TEST_P(Composition, PassThatDoesNotCommitKeepsCompositionState)
{
    ICV_COMPOSING_SOURCE_ONLY();
    const room_case cases[] = {
        {"waiting Ê, macron, 1 byte", {CAP_E_CIRC}, {MACRON}, 1, {}, 0, 1},
        {"waiting Ê, A, 1 byte", {CAP_E_CIRC}, {'A'}, 1, {}, 0, 1},
        // The waiting letter is written, then the room is full: nothing of the
        // new input is consumed, yet the letter no longer waits.
        {"waiting Ê, A, 2 bytes", {CAP_E_CIRC}, {'A'}, 2, hex("88 66"), 0, 0},
        {"waiting Ê, CJK, 3 bytes", {CAP_E_CIRC}, {0x4E00}, 3, hex("88 66"), 0, 0},
        {"Ê macron, 1 byte", {}, {CAP_E_CIRC, MACRON}, 1, {}, 0, 0},
        {"Ê A, 2 bytes", {}, {CAP_E_CIRC, 'A'}, 2, hex("88 66"), 1, 0},
        {"A Ê macron, 2 bytes", {}, {'A', CAP_E_CIRC, MACRON}, 2, hex("41"), 1, 0},
    };
    for (const room_case &c : cases) {
        SCOPED_TRACE(c.name);
        handle h(pair());
        if (!c.waiting.empty()) {
            ASSERT_EQ(convert(h, src().text(c.waiting), 16).comp_buf_len, c.waiting.size());
        }
        call_outcome r = convert(h, src().text(c.in), c.room);
        EXPECT_EQ(r.out, c.out) << hex_of(r.out);
        EXPECT_EQ(r.result, failed);
        EXPECT_EQ(r.err, E2BIG);
        EXPECT_EQ(r.consumed,
                  src()
                      .text(std::vector<uint32_t>(c.in.begin(), c.in.begin() + (long)c.consumed))
                      .size());
        EXPECT_EQ(r.comp_buf_len, c.comp_buf_len);
        if (c.comp_buf_len) {
            EXPECT_EQ(h->comp_buf[0], CAP_E_CIRC);
        }
        // The repeated call with room finds the same state.
        const bytes in = src().text(c.in);
        call_outcome retry = convert(h, bytes(in.begin() + (long)r.consumed, in.end()), 16);
        EXPECT_NE(retry.result, failed);
        bytes all = r.out + retry.out + end_input(h, 16).out;
        handle ample(pair());
        bytes expected;
        std::vector<bytes> chunks;
        if (!c.waiting.empty())
            chunks.push_back(src().text(c.waiting));
        chunks.push_back(in);
        convert_chunks(ample, chunks, &expected);
        EXPECT_EQ(all, expected) << hex_of(all);
    }
}

TEST_P(Composition, WithoutTableOrInExpansionModeEveryCharacterStandsAlone)
{
    ICV_COMPOSING_SOURCE_ONLY();
    handle no_table(pair());
    no_table->comp_tab = nullptr;
    no_table->comp_tab_len = 0;
    call_outcome a = convert(no_table, src().text({E_CIRC, MACRON, CAP_E_CIRC}), 16);
    EXPECT_EQ(a.out, hex("88 A7 3F 88 66"));
    EXPECT_EQ(a.result, 1u);
    EXPECT_EQ(a.comp_buf_len, 0u);

    handle expanding(pair());
    expanding->comp_mode = 1;
    call_outcome b = convert(expanding, src().text({E_CIRC, MACRON, CAP_E_CIRC}), 16);
    EXPECT_EQ(b.out, hex("88 A7 3F 88 66"));
    EXPECT_EQ(b.result, 1u);
    EXPECT_EQ(b.comp_buf_len, 0u);
}

TEST_P(Composition, ExpansionWritesTheSequenceOfAPinc)
{
    // The direct converter turns "P" into the pinc of Ê + macron and "Q" into
    // a pinc without a row. In expansion mode the row's codes are written
    // one by one as target codes; in composing mode the pinc is the one
    // Big5-HKSCS character.
    const auto put = [this](uint32_t code) {
        if (dst().is_unicode)
            return dst().encode(code);
        return code < 0x100 ? bytes(1, (char)code) : bytes{(char)(code >> 8), (char)code};
    };
    const bytes expanded = put(CAP_E_CIRC) + put(MACRON), x = put('x');
    struct row {
        int comp_mode;
        const char *in;
        size_t room;
        bytes out;
        size_t result;
        const char *consumed; // the part of `in` consumed
    };
    std::vector<row> rows = {
        {1, "P", 16, expanded, 0, "P"},
        {1, "xPy", 16, x + expanded + put('y'), 0, "xPy"},
        {1, "QA", 16, put('A'), 0, "QA"},
        {1, "P", expanded.size() - 1, {}, failed, ""}, // all or nothing
        {1, "xP", x.size() + expanded.size() - 1, x, failed, "x"},
        {1, "P", expanded.size(), expanded, 0, "P"},
    };
    if (!dst().is_unicode)
        rows.push_back({0, "P", 16, hex("88 62"), 0, "P"});
    for (const row &r : rows) {
        SCOPED_TRACE(::testing::Message()
                     << "mode " << r.comp_mode << " input " << r.in << " room " << r.room);
        handle h(pair());
        h->comp_mode = r.comp_mode;
        h->direct_inc_conv = test_direct_inc_conv;
        call_outcome c = convert(h, src().ascii(r.in), r.room);
        EXPECT_EQ(c.out, r.out) << hex_of(c.out);
        EXPECT_EQ(c.result, r.result);
        EXPECT_EQ(c.err, r.result == failed ? E2BIG : 0);
        EXPECT_EQ(c.consumed, src().ascii(r.consumed).size());
    }
}

// Decoding, each composed code becomes its base letter and mark, both or
// neither: with room for the letter alone the call ends in E2BIG before the
// code, and nothing of it is written.
TEST_P(Composition, ComposedCodeExpandsAllOrNothing)
{
    if (mod().composes())
        GTEST_SKIP() << "the source composes";
    if (!dst().is_unicode)
        GTEST_SKIP() << "the target has the composed characters";
    for (const composed_char &cc : COMPOSED_CHARS) {
        SCOPED_TRACE(::testing::Message() << "code " << std::hex << cc.code);
        const bytes in = src().text({'A', cc.base, cc.mark});
        const bytes a = dst().ascii("A"), base = dst().encode(cc.base);
        const bytes whole = a + base + dst().encode(cc.mark);
        for (size_t room : {a.size() + base.size(), whole.size() - 1}) {
            SCOPED_TRACE("room " + std::to_string(room));
            handle h(pair());
            call_outcome r = convert(h, in, room);
            EXPECT_EQ(r.out, a) << hex_of(r.out);
            EXPECT_EQ(r.result, failed);
            EXPECT_EQ(r.err, E2BIG);
            EXPECT_EQ(r.consumed, src().ascii("A").size());
            call_outcome rest = convert(h, in.substr(r.consumed), whole.size() - a.size());
            EXPECT_EQ(rest.out, whole.substr(a.size())) << hex_of(rest.out);
            EXPECT_EQ(rest.result, 0u);
        }
    }
}

} // namespace
