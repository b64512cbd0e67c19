// The dense wide-character code of the Big5-HK locale (__mbtowc_dense_big5hk,
// __wctomb_dense_big5hk) and the codec's wide-character reader and writer.
#include <errno.h>
#include <string.h>

#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "codec_test_support.h"
#include "encodings/BIG5-HKSCS2008.h"
#include "icv/generic_iconv.h"

namespace
{

// Checks the numbering that gives each two-byte Big5-HK code a dense wide character, first through
// the two conversion functions and then through read_wchar and output_wchar of the codec. ASCII
// keeps its value, 128..255 stay empty, and a pair becomes 256 + (lead - 0x81) * 157 + the trail's
// place among the 157 trail bytes. The codec slots carry that number as four bytes and use the
// two-byte code as the inc. The sentinel is preset in errno to show whether a function wrote to
// it.
constexpr int ERRNO_SENTINEL = 12345;

struct mbtowc_case {
    std::vector<unsigned char> s;
    size_t n;
    int result;
    uint32_t wc; // UNTOUCHED: not stored
    int err;     // ERRNO_SENTINEL: errno untouched
};

TEST(MbtowcDenseBig5hk, CasesWithAndWithoutPwc)
{
    // A result of -1 has two meanings that errno separates: EILSEQ for bytes that cannot form a
    // character, and errno untouched for input that ends too soon, such as a lone 81 or no bytes
    // at all. A4 40 gives 256 + 35 * 157 + 0 = 5751.
    const mbtowc_case cases[] = {
        {{0x81, 0x40}, 2, 2, 256, ERRNO_SENTINEL},   {{0x81, 0x7E}, 2, 2, 318, ERRNO_SENTINEL},
        {{0x81, 0xA1}, 2, 2, 319, ERRNO_SENTINEL},   {{0x81, 0xFE}, 2, 2, 412, ERRNO_SENTINEL},
        {{0x82, 0x40}, 2, 2, 413, ERRNO_SENTINEL},   {{0xA4, 0x40}, 2, 2, 5751, ERRNO_SENTINEL},
        {{0xFE, 0xFE}, 2, 2, 20037, ERRNO_SENTINEL}, {{0xA4, 0x40}, 5, 2, 5751, ERRNO_SENTINEL},
        {{0x41}, 1, 1, 0x41, ERRNO_SENTINEL},        {{0x7F}, 1, 1, 0x7F, ERRNO_SENTINEL},
        {{0x00}, 1, 0, 0, ERRNO_SENTINEL},           {{}, 0, -1, UNTOUCHED, ERRNO_SENTINEL},
        {{0x80, 0x40}, 2, -1, UNTOUCHED, EILSEQ},    {{0xFF, 0x40}, 2, -1, UNTOUCHED, EILSEQ},
        {{0x80}, 1, -1, UNTOUCHED, EILSEQ},          {{0x81, 0x3F}, 2, -1, UNTOUCHED, EILSEQ},
        {{0x81, 0x7F}, 2, -1, UNTOUCHED, EILSEQ},    {{0x81, 0xA0}, 2, -1, UNTOUCHED, EILSEQ},
        {{0x81, 0xFF}, 2, -1, UNTOUCHED, EILSEQ},    {{0x81, 0x41}, 2, 2, 257, ERRNO_SENTINEL},
        {{0x81}, 1, -1, UNTOUCHED, ERRNO_SENTINEL},  {{0xFE}, 1, -1, UNTOUCHED, ERRNO_SENTINEL},
    };
    for (const mbtowc_case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.s) + " n " + std::to_string(c.n));
        // Only the n bytes given are readable (n 0: not even one).
        std::vector<unsigned char> readable(c.s.begin(), c.s.begin() + std::min(c.n, c.s.size()));
        // The buffer ends at an unreadable page, so a look at the trail byte after a lone 81 would
        // crash instead of going unnoticed.
        guarded_buffer s(readable.data(), readable.size());
        // A null pwc must change neither the result nor errno.
        for (bool with_pwc : {true, false}) {
            uint32_t wc = UNTOUCHED;
            errno = ERRNO_SENTINEL;
            EXPECT_EQ(__mbtowc_dense_big5hk(nullptr, with_pwc ? &wc : nullptr, s.data(),
                                            c.n == 0 ? 0 : std::min(c.n, c.s.size())),
                      c.result);
            EXPECT_EQ(errno, c.err);
            EXPECT_EQ(wc, with_pwc ? c.wc : UNTOUCHED);
        }
    }
    uint32_t wc = UNTOUCHED;
    // A null string asks, as with C's mbtowc, whether the code has shift states; 0 says it has
    // none, whatever the length.
    EXPECT_EQ(__mbtowc_dense_big5hk(nullptr, &wc, nullptr, 2), 0);
    EXPECT_EQ(__mbtowc_dense_big5hk(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(wc, UNTOUCHED);
}

TEST(WctombDenseBig5hk, Cases)
{
    struct case_ {
        uint32_t wc;
        int result;
        std::vector<unsigned char> s;
    };
    // 128..255 lie in the gap between ASCII and the first pair, and 20038 is one past FE FE.
    // Unlike the other direction, a refused value leaves errno alone, which the loop checks after
    // each call.
    const case_ cases[] = {
        {256, 2, {0x81, 0x40}},
        {318, 2, {0x81, 0x7E}},
        {319, 2, {0x81, 0xA1}},
        {412, 2, {0x81, 0xFE}},
        {413, 2, {0x82, 0x40}},
        {5751, 2, {0xA4, 0x40}},
        {20037, 2, {0xFE, 0xFE}},
        {0x41, 1, {0x41}},
        {0x00, 1, {0x00}},
        {0x7F, 1, {0x7F}},
        {0x80, -1, {}},
        {128, -1, {}},
        {255, -1, {}},
        {20038, -1, {}},
        {0x10000, -1, {}},
        {0x80000000, -1, {}},
        {0xFFFFFFFE, -1, {}},
        {0xFFFFFFFF, -1, {}},
    };
    for (const case_ &c : cases) {
        SCOPED_TRACE(c.wc);
        unsigned char s[4];
        memset(s, 0xAA, sizeof s);
        errno = ERRNO_SENTINEL;
        EXPECT_EQ(__wctomb_dense_big5hk(nullptr, s, c.wc), c.result);
        EXPECT_EQ(errno, ERRNO_SENTINEL);
        EXPECT_EQ(std::vector<unsigned char>(s, s + c.s.size()), c.s);
        EXPECT_EQ(s[c.s.size()], 0xAA) << "wrote past the character";
    }
    EXPECT_EQ(__wctomb_dense_big5hk(nullptr, nullptr, 0x41), 0);
}

// The code is a bijection between 256..20037 and the lead/trail pairs, in order.
TEST(DenseCode, EveryTwoByteValueRoundTripsInOrder)
{
    std::set<std::vector<unsigned char>> pairs;
    std::vector<unsigned char> previous;
    for (uint32_t wc = 256; wc <= 20037; wc++) {
        unsigned char s[2];
        ASSERT_EQ(__wctomb_dense_big5hk(nullptr, s, wc), 2) << wc;
        ASSERT_TRUE(is_big5hk_lead(s[0]) && is_big5hk_trail(s[1])) << wc;
        std::vector<unsigned char> pair(s, s + 2);
        // The order must hold across the jump in the trail bytes: 318 is 81 7E, 319 is 81 A1 and
        // 413 is 82 40. The empty vector in previous sorts before any pair, so the first round
        // passes.
        ASSERT_LT(previous, pair) << wc;
        previous = pair;
        pairs.insert(pair);
        uint32_t back = UNTOUCHED;
        ASSERT_EQ(__mbtowc_dense_big5hk(nullptr, &back, s, 2), 2) << wc;
        ASSERT_EQ(back, wc);
    }
    // 126 leads times 157 trails is 19782, as many as there are values in 256..20037, so no pair
    // is left out.
    EXPECT_EQ(pairs.size(), 126u * 157u);
}

TEST(DenseCode, AsciiRoundTrips)
{
    for (uint32_t wc = 0; wc < 0x80; wc++) {
        unsigned char s[2];
        ASSERT_EQ(__wctomb_dense_big5hk(nullptr, s, wc), 1);
        uint32_t back = UNTOUCHED;
        // The null character gives 0 and not its length 1, yet its value is still stored.
        ASSERT_EQ(__mbtowc_dense_big5hk(nullptr, &back, s, 1), wc == 0 ? 0 : 1);
        ASSERT_EQ(back, wc);
    }
}

// Copies the value in the machine's own byte order, the form that read_wchar takes and
// output_wchar gives.
std::vector<unsigned char> wchar_bytes(uint32_t wc)
{
    std::vector<unsigned char> b(4);
    memcpy(b.data(), &wc, 4);
    return b;
}

TEST(Big5hk2008ReadWchar, Cases)
{
    // An illegal value still consumes its four bytes, while a shorter input consumes none and
    // reports EINVAL. 1389 gives 0x8862, where read_char would give 0xFFFF0002 for the bytes 88
    // 62.
    expect_reads(big5hk2008_desc.read_wchar, generic_iconv_state{},
                 {
                     {wchar_bytes(5751), 4, 0, 0xA440},
                     {wchar_bytes(0), 4, 0, 0},
                     {wchar_bytes(0x41), 4, 0, 0x41},
                     {wchar_bytes(0x7F), 4, 0, 0x7F},
                     {wchar_bytes(256), 4, 0, 0x8140},
                     {wchar_bytes(20037), 4, 0, 0xFEFE},
                     // The composed characters stay two-byte codes in wide mode.
                     {wchar_bytes(1389), 4, 0, 0x8862},
                     {wchar_bytes(128), 4, EILSEQ, UNTOUCHED},
                     {wchar_bytes(200), 4, EILSEQ, UNTOUCHED},
                     {wchar_bytes(255), 4, EILSEQ, UNTOUCHED},
                     {wchar_bytes(20038), 4, EILSEQ, UNTOUCHED},
                     {wchar_bytes(0xFFFFFFFF), 4, EILSEQ, UNTOUCHED},
                     {{0x41, 0x00, 0x00}, 0, EINVAL, UNTOUCHED},
                     {{0x41}, 0, EINVAL, UNTOUCHED},
                 });
}

TEST(Big5hk2008OutputWchar, Cases)
{
    // A composed code and its pinc end at the same wide character, so 0x8862 and 0xFFFF0002 both
    // give 1389. 88 A3 is 256 + 7 * 157 + 63 + 2 = 1420, since the trails from A1 up follow the 63
    // of 40..7E. Apart from the pinc 0xFFFF0004, the refused incs have a bad lead, a bad trail or
    // the wrong number of bytes.
    expect_writes(big5hk2008_desc.output_wchar, generic_iconv_state{},
                  {
                      {0xA440, 4, 4, 0, wchar_bytes(5751)},
                      {0xA440, 8, 4, 0, wchar_bytes(5751)},
                      {0x00, 4, 4, 0, wchar_bytes(0)},
                      {0x41, 4, 4, 0, wchar_bytes(0x41)},
                      {0x8140, 4, 4, 0, wchar_bytes(256)},
                      {0xFEFE, 4, 4, 0, wchar_bytes(20037)},
                      {0x8862, 4, 4, 0, wchar_bytes(1389)}, // 256 + 7 * 157 + 0x22
                      // The composed characters get the dense values of their Big5 codes.
                      {0xFFFF0002, 4, 4, 0, wchar_bytes(1389)},
                      {0xFFFF0000, 4, 4, 0, wchar_bytes(1420)}, // 88 A3
                      {0xA440, 3, 0, E2BIG, {}},
                      {0xA440, 0, 0, E2BIG, {}},
                      // No dense value: nothing written, nothing reported.
                      {0xFFFF0004, 4, -1, 0, {}},
                      {0x80, 4, -1, 0, {}},
                      {0xFF, 4, -1, 0, {}},
                      {0x8000, 4, -1, 0, {}},
                      {0xA430, 4, -1, 0, {}},
                      {0xA47F, 4, -1, 0, {}},
                      {0xFF40, 4, -1, 0, {}},
                      {0x81A140, 4, -1, 0, {}},
                      {0xA4400000, 4, -1, 0, {}},
                  });
}

// Every value of the dense code, read as an inc and written back.
TEST(Big5hk2008Wchar, EveryDenseValueRoundTripsThroughTheCodec)
{
    generic_iconv_state st{};
    for (uint32_t wc = 0; wc <= 20037; wc++) {
        // Steps over 0x80..0xFF, which have no character; without this the read at 128 would
        // report EILSEQ.
        if (wc == 0x80)
            wc = 256;
        const std::vector<unsigned char> in = wchar_bytes(wc);
        uint32_t inc = UNTOUCHED;
        ASSERT_EQ(big5hk2008_desc.read_wchar(&st, in.data(), 4, &inc), 4) << wc;
        ASSERT_EQ(st._errno, 0) << wc;
        unsigned char out[4];
        ASSERT_EQ(big5hk2008_desc.output_wchar(&st, inc, out, 4), 4) << wc;
        ASSERT_EQ(std::vector<unsigned char>(out, out + 4), in) << wc;
    }
}

TEST(Big5hk2008Invariants, ReadWcharPreconditions)
{
    // This condition leaves out _errno, which the one in read_big5hk2008_char includes, so an
    // error left in the handle does not trip it.
    const std::string pattern = assertion_pattern(
        "read_big5hk2008_wchar", "st != NULL && inbuf != NULL && inbytesleft != 0");
    generic_iconv_state st{};
    const std::vector<unsigned char> in = wchar_bytes(5751);
    uint32_t inc;
    EXPECT_DEATH(big5hk2008_desc.read_wchar(nullptr, in.data(), 4, &inc), pattern);
    EXPECT_DEATH(big5hk2008_desc.read_wchar(&st, nullptr, 4, &inc), pattern);
    EXPECT_DEATH(big5hk2008_desc.read_wchar(&st, in.data(), 0, &inc), pattern);
}

} // namespace
