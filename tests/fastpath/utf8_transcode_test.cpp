// Each vector form of the UTF-8 transcoders must give exactly what the plain
// form gives: the count, the bytes read or written and the values, for
// well-formed text of every length mix, for byte soup, for every ill-formed
// sequence at every offset of a chunk, for every cut of the input and every
// limit on the output. Inputs end at a page followed by an inaccessible page
// and outputs end at one too, so that a read past the input or a write past
// the limit crashes the test.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "pairs/utf8_transcode.h"
#include "sweep_sample.h"

namespace
{

// Memory whose last usable byte is followed by a page that cannot be touched.
class guarded_memory
{
public:
    explicit guarded_memory(size_t bytes)
    {
        const size_t page = (size_t)sysconf(_SC_PAGESIZE);
        usable_ = (bytes + page - 1) / page * page;
        base_ = (unsigned char *)mmap(nullptr, usable_ + page, PROT_READ | PROT_WRITE,
                                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base_ == MAP_FAILED)
            abort();
        mprotect(base_ + usable_, page, PROT_NONE);
        mapped_ = usable_ + page;
    }
    ~guarded_memory() { munmap(base_, mapped_); }
    guarded_memory(const guarded_memory &) = delete;
    guarded_memory &operator=(const guarded_memory &) = delete;

    // Room for n objects of T that ends where the inaccessible page begins.
    template <typename T> T *last(size_t n) { return (T *)(base_ + usable_ - n * sizeof(T)); }

private:
    unsigned char *base_;
    size_t usable_, mapped_;
};

using bytes = std::vector<unsigned char>;

// How the random texts mix code points of each UTF-8 length, in percent of
// 1-, 2-, 3- and 4-byte characters.
struct length_mix {
    const char *name;
    int weights[4];
};

constexpr length_mix MIXES[] = {
    {"ascii", {100, 0, 0, 0}},       {"two_bytes", {0, 100, 0, 0}},
    {"cjk", {0, 0, 100, 0}},         {"cjk_short_ascii_runs", {25, 0, 75, 0}},
    {"four_bytes", {0, 0, 0, 100}},  {"every_length", {25, 25, 25, 25}},
    {"mostly_ascii", {90, 3, 5, 2}},
};

uint32_t random_scalar_value(std::mt19937 &rng, int length)
{
    static constexpr uint32_t FIRST[] = {0, 0x80, 0x800, 0x10000},
                              LAST[] = {0x7F, 0x7FF, 0xFFFF, 0x10FFFF};
    for (;;) {
        const uint32_t cp =
            std::uniform_int_distribution<uint32_t>(FIRST[length], LAST[length])(rng);
        if (cp < 0xD800 || cp > 0xDFFF)
            return cp;
    }
}

std::vector<uint32_t> random_code_points(std::mt19937 &rng, const length_mix &mix, size_t n)
{
    std::discrete_distribution<int> length(std::begin(mix.weights), std::end(mix.weights));
    std::vector<uint32_t> cps(n);
    for (uint32_t &cp : cps)
        cp = random_scalar_value(rng, length(rng));
    return cps;
}

// UTF-8 by the plain form, which the others are held to.
bytes utf8_of(const std::vector<uint32_t> &cps)
{
    bytes s(4 * cps.size());
    size_t written;
    utf8_transcoder_for(FAST_PASSES_SCALAR)
        .encode(cps.data(), cps.size(), s.data(), s.size(), &written);
    s.resize(written);
    return s;
}

std::string hex(const bytes &s)
{
    std::string h;
    char buf[4];
    for (unsigned char b : s)
        snprintf(buf, sizeof buf, "%02X ", b), h += buf;
    return h;
}

// Each vector form this CPU runs; the others are skipped.
class Utf8Transcode : public ::testing::TestWithParam<fast_passes>
{
protected:
    void SetUp() override
    {
        if (!fast_passes_supported(GetParam()))
            GTEST_SKIP() << "this CPU lacks the instructions of this form";
    }

    const utf8_transcoder &form() const { return utf8_transcoder_for(GetParam()); }
    const utf8_transcoder &plain() const { return utf8_transcoder_for(FAST_PASSES_SCALAR); }

    // Decodes in[0, len) with room for max code points, both at the end of
    // their pages, and compares the form with the plain one.
    void expect_same_decode(const bytes &in, size_t len, size_t max)
    {
        unsigned char *src = input_.last<unsigned char>(len);
        std::copy(in.begin(), in.begin() + (ptrdiff_t)len, src);
        uint32_t *fast = output_.last<uint32_t>(max);
        std::vector<uint32_t> ref(max);
        size_t fast_read = 99999, ref_read = 99999;
        const size_t fast_n = form().decode(src, len, fast, max, &fast_read);
        const size_t ref_n = plain().decode(src, len, ref.data(), max, &ref_read);
        ASSERT_EQ(fast_n, ref_n) << "len " << len << " max " << max << ": " << hex(in);
        ASSERT_EQ(fast_read, ref_read) << "len " << len << " max " << max << ": " << hex(in);
        for (size_t k = 0; k < ref_n; k++)
            ASSERT_EQ(fast[k], ref[k]) << "code point " << k << ", len " << len << ": " << hex(in);
    }

    void expect_same_decode(const bytes &in) { expect_same_decode(in, in.size(), in.size() + 1); }

    void expect_same_encode(const std::vector<uint32_t> &cps, size_t n, size_t room)
    {
        const uint32_t *src = input_.last<uint32_t>(n);
        std::copy(cps.begin(), cps.begin() + (ptrdiff_t)n, input_.last<uint32_t>(n));
        unsigned char *fast = output_.last<unsigned char>(room);
        // Bytes past the characters' are beyond the caller's output: a form
        // must leave them as they were.
        std::fill(fast, fast + room, (unsigned char)0xA5);
        bytes ref(room);
        size_t fast_written = 99999, ref_written = 99999;
        const size_t fast_k = form().encode(src, n, fast, room, &fast_written);
        const size_t ref_k = plain().encode(src, n, ref.data(), room, &ref_written);
        ASSERT_EQ(fast_k, ref_k) << "n " << n << " room " << room;
        ASSERT_EQ(fast_written, ref_written) << "n " << n << " room " << room;
        ASSERT_TRUE(std::equal(fast, fast + ref_written, ref.begin()))
            << "n " << n << " room " << room;
        ASSERT_EQ(std::find_if(fast + ref_written, fast + room,
                               [](unsigned char b) { return b != 0xA5; }),
                  fast + room)
            << "written past the characters: n " << n << " room " << room;
    }

    guarded_memory input_{1 << 16}, output_{1 << 18};
};

TEST_P(Utf8Transcode, RandomWellFormedTextOfEachMix)
{
    std::mt19937 rng(26);
    for (const length_mix &mix : MIXES) {
        SCOPED_TRACE(mix.name);
        for (int round = 0; round < 300; round++) {
            const size_t n =
                std::uniform_int_distribution<size_t>(0, round < 200 ? 200 : 3000)(rng);
            const std::vector<uint32_t> cps = random_code_points(rng, mix, n);
            const bytes text = utf8_of(cps);
            expect_same_decode(text);
            if (HasFatalFailure())
                return;
            expect_same_encode(cps, n, text.size());
            expect_same_encode(cps, n, text.size() + 70);
            if (HasFatalFailure())
                return;
        }
    }
}

// Bytes drawn mostly from those that UTF-8 text has, so that ill-formed
// sequences of every kind come up, each after some well-formed text.
TEST_P(Utf8Transcode, ByteSoup)
{
    static constexpr unsigned char COMMON[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F,
                                               0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0,
                                               0xE4, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    std::mt19937 rng(2026);
    for (int round = 0; round < 20000; round++) {
        const size_t good = std::uniform_int_distribution<size_t>(0, 80)(rng);
        const length_mix &mix = MIXES[round % std::size(MIXES)];
        bytes text = utf8_of(random_code_points(rng, mix, good));
        const size_t soup = std::uniform_int_distribution<size_t>(1, 12)(rng);
        for (size_t k = 0; k < soup; k++)
            text.push_back(rng() % 2 ? COMMON[rng() % std::size(COMMON)] : (unsigned char)rng());
        const bytes after = utf8_of(random_code_points(rng, mix, rng() % 40));
        text.insert(text.end(), after.begin(), after.end());
        expect_same_decode(text);
        if (HasFatalFailure())
            return;
    }
}

// The sequences that end decoding, with the well-formed ones at the edges of
// each class.
struct sequence {
    const char *name;
    bytes b;
};

const sequence SEQUENCES[] = {
    {"nul", {0x00}},
    {"ascii_last", {0x7F}},
    {"two_first", {0xC2, 0x80}},
    {"two_last", {0xDF, 0xBF}},
    {"three_first", {0xE0, 0xA0, 0x80}},
    {"before_surrogates", {0xED, 0x9F, 0xBF}},
    {"after_surrogates", {0xEE, 0x80, 0x80}},
    {"bmp_last", {0xEF, 0xBF, 0xBF}},
    {"four_first", {0xF0, 0x90, 0x80, 0x80}},
    {"four_last", {0xF4, 0x8F, 0xBF, 0xBF}},
    {"stray_trail_80", {0x80}},
    {"stray_trail_bf", {0xBF}},
    {"lead_c0", {0xC0, 0x80}},
    {"lead_c1", {0xC1, 0xBF}},
    {"lead_f5", {0xF5, 0x80, 0x80, 0x80}},
    {"lead_ff", {0xFF}},
    {"overlong_three_low", {0xE0, 0x80, 0x80}},
    {"overlong_three_high", {0xE0, 0x9F, 0xBF}},
    {"surrogate_first", {0xED, 0xA0, 0x80}},
    {"surrogate_last", {0xED, 0xBF, 0xBF}},
    {"overlong_four_low", {0xF0, 0x80, 0x80, 0x80}},
    {"overlong_four_high", {0xF0, 0x8F, 0xBF, 0xBF}},
    {"above_max", {0xF4, 0x90, 0x80, 0x80}},
    {"two_cut", {0xC2}},
    {"three_cut_one", {0xE4}},
    {"three_cut_two", {0xE4, 0xB8}},
    {"four_cut_three", {0xF0, 0x9F, 0x98}},
    {"two_then_lead", {0xC2, 0xC2, 0x80}},
    {"three_then_ascii", {0xE4, 0xB8, 0x41}},
    {"four_extra_trail", {0xF0, 0x9F, 0x98, 0x80, 0x80}},
};

// The offsets around the ends of 32- and 64-byte chunks, which every
// sampled sweep takes.
const std::vector<uint32_t> &chunk_edges()
{
    static const std::vector<uint32_t> edges = {0,  1,  2,  3,  30, 31, 32, 33,  34,  60,  61, 62,
                                                63, 64, 65, 66, 67, 68, 69, 126, 127, 128, 129};
    return edges;
}

// Each sequence at every offset of two chunks, in CJK text and in ASCII,
// the text cut at every length after the sequence and the output limited to
// every count.
TEST_P(Utf8Transcode, EverySequenceAtEveryOffset)
{
    ICV_SWEEP_SAMPLER(offsets, 0, 129, chunk_edges());
    const bytes cjk = utf8_of(std::vector<uint32_t>(100, 0x4E2D)), ascii(300, 'a');
    for (const bytes *background : {&cjk, &ascii}) {
        for (const sequence &s : SEQUENCES) {
            SCOPED_TRACE(s.name);
            for (size_t offset = 0; offset < 130; offset++) {
                if (!offsets.takes((uint32_t)offset))
                    continue;
                bytes text(background->begin(), background->begin() + offset);
                text.insert(text.end(), s.b.begin(), s.b.end());
                text.insert(text.end(), background->begin(), background->begin() + 80);
                for (size_t cut = offset; cut <= text.size(); cut++)
                    expect_same_decode(text, cut, cut + 1);
                for (size_t max = 0; max <= offset + 2; max++)
                    expect_same_decode(text, text.size(), max);
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

// Every limit on the output of a text with characters of every length, for
// decoding and encoding, and every count of code points to encode.
TEST_P(Utf8Transcode, EveryLimit)
{
    std::mt19937 rng(1);
    for (const length_mix &mix : MIXES) {
        SCOPED_TRACE(mix.name);
        const std::vector<uint32_t> cps = random_code_points(rng, mix, 150);
        const bytes text = utf8_of(cps);
        for (size_t max = 0; max <= cps.size() + 1; max++)
            expect_same_decode(text, text.size(), max);
        for (size_t room = 0; room <= text.size() + 1; room++)
            expect_same_encode(cps, cps.size(), room);
        for (size_t n = 0; n <= cps.size(); n++)
            expect_same_encode(cps, n, text.size());
        if (HasFatalFailure())
            return;
    }
}

// The first and last code points of each length at every position of a
// block, with the room cut at every byte around them.
TEST_P(Utf8Transcode, EncodesEveryLengthEdgeAtEveryPosition)
{
    static constexpr uint32_t EDGES[] = {0,      0x7F,   0x80,   0x7FF,   0x800,
                                         0xD7FF, 0xE000, 0xFFFF, 0x10000, 0x10FFFF};
    for (const uint32_t background : {0x41u, 0x4E2Du}) {
        for (const uint32_t edge : EDGES) {
            for (size_t at = 0; at < 80; at++) {
                std::vector<uint32_t> cps(100, background);
                cps[at] = edge;
                const size_t before =
                    utf8_of(std::vector<uint32_t>(cps.begin(), cps.begin() + at)).size();
                for (size_t room = before; room <= before + 5; room++)
                    expect_same_encode(cps, cps.size(), room);
                expect_same_encode(cps, cps.size(), utf8_of(cps).size());
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, Utf8Transcode,
                         ::testing::Values(FAST_PASSES_AVX2, FAST_PASSES_AVX512),
                         [](const ::testing::TestParamInfo<fast_passes> &info) {
                             return std::string(info.param == FAST_PASSES_AVX2 ? "avx2" : "avx512");
                         });

} // namespace
