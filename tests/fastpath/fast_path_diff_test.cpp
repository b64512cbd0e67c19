// The module with its fast path against the same module without it: the same
// call sequence on both must give the same bytes, results, errno, pointers and
// pending state after every call, for random text, flags and buffer sizes.
// The suite runs once per search kernel, named by ICV_FAST_KERNEL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <vector>

#include "pairs/fast_kernel.h"
#include "icv/generic_iconv.h"
#include "loaded_module.h"
#include "module_list.h"

namespace
{

struct loaded {
    const icvh_entries *e;
};

loaded load(const char *path)
{
    std::string error;
    const icvh_entries *e = load_module_entries(path, &error);
    EXPECT_NE(e, nullptr) << error;
    return {e};
}

// Each module under test that has a build without its fast path.
class FastPath : public ::testing::TestWithParam<module_param>
{
public:
    void SetUp() override
    {
        // The modules choose their kernel as this process's copy does.
        if (const char *forced = std::getenv("ICV_FAST_KERNEL")) {
            if (std::strcmp(find_kernel_name(find_kernel_in_use()), forced) != 0)
                GTEST_SKIP() << "this CPU lacks the instructions of the kernel " << forced;
        }
        m = GetParam().module;
        if (*m->reference == 0)
            GTEST_SKIP() << "no build without the fast path";
        fast = load(m->path);
        ref = load(m->reference);
        ASSERT_TRUE(fast.e && ref.e);
    }
    const module_under_test *m = nullptr;
    loaded fast{}, ref{};
    const text_form &src() const { return m->from_form(); }
};

// Characters that exercise every branch of the fast path's stop conditions.
const uint32_t alphabet[] = {
    0x0041, 0x0061, 0x0031, 0x002D, 0x0049, 0x004C, 0x004E, 0x0000, 0x007F, 0x0080, 0x00A2, 0x00CA,
    0x00EA, 0x0304, 0x030C, 0x2550, 0x2561, 0x3000, 0x4E00, 0x4E01, 0x5341, 0x9FCB, 0x9FA5, 0xF325,
    0xFEFF, 0xFFFD, 0xFFFE, 0xFFFF, 0xD800, 0xDC00, 0x02CD, 0xE000, 0x00FF, 0x0394, 0x8A9E,
};

bytes random_text(std::mt19937 &rng, const text_form &src)
{
    bytes text;
    size_t n = std::uniform_int_distribution<size_t>(0, 120)(rng);
    std::uniform_int_distribution<size_t> pick(0, std::size(alphabet) - 1);
    std::uniform_int_distribution<int> kind(0, 9);
    for (size_t i = 0; i < n; i++) {
        uint32_t u;
        if (kind(rng) < 3)
            u = (uint32_t)std::uniform_int_distribution<int>(0x20, 0x7E)(rng); // ASCII runs
        else if (kind(rng) < 5)
            u = (uint32_t)std::uniform_int_distribution<int>(0x4E00, 0x9FFF)(rng); // CJK
        else
            u = alphabet[pick(rng)];
        text += u == 0xD800 ? src.illegal_unit : src.encode(u);
    }
    if (kind(rng) == 0)
        text += src.cut_unit; // a cut-off last character
    return text;
}

uint32_t random_flags(std::mt19937 &rng)
{
    static const uint32_t bits[] = {CVB_STR_SKIP_NUL,   CVB_ILLEGAL_SUBST,    CVB_ILLEGAL_DROP,
                                    CVB_ILLEGAL_TO_HEX, CVB_ILLEGAL_FROM_HEX, CVB_NONID_DROP,
                                    CVB_NONID_TO_HEX,   CVB_NONID_FROM_HEX,   CVB_TRANSLIT};
    uint32_t flags = 0;
    for (uint32_t b : bits)
        if (std::uniform_int_distribution<int>(0, 3)(rng) == 0)
            flags |= b;
    return flags;
}

struct call_result {
    size_t result, in_left, out_left;
    int err;
    uint64_t comp, restore;
    std::vector<unsigned char> out;
};

bool operator==(const call_result &a, const call_result &b)
{
    return a.result == b.result && a.in_left == b.in_left && a.out_left == b.out_left &&
           a.err == b.err && a.comp == b.comp && a.restore == b.restore && a.out == b.out;
}

std::ostream &operator<<(std::ostream &os, const call_result &c)
{
    os << "{result " << (long long)c.result << ", errno " << c.err << ", in_left " << c.in_left
       << ", comp " << c.comp << ", restore " << c.restore << ", out";
    for (unsigned char b : c.out)
        os << ' ' << std::hex << (int)b << std::dec;
    return os << '}';
}

call_result convert(const loaded &m, void *cd, const char *in, size_t in_len, size_t room, bool end)
{
    std::vector<unsigned char> out(room + 1, 0xCC);
    char *ip = (char *)in, *op = (char *)out.data();
    size_t il = in_len, ol = room;
    errno = 0;
    size_t r = end ? m.e->icv_iconv(cd, nullptr, nullptr, &op, &ol)
                   : m.e->icv_iconv(cd, &ip, &il, &op, &ol);
    int err = errno;
    EXPECT_EQ(out[room], 0xCC) << "a byte was written beyond the output room";
    EXPECT_EQ(std::count(out.begin() + (ptrdiff_t)(room - ol), out.end(), 0xCC), (ptrdiff_t)ol + 1)
        << "a byte was written beyond the output reported";
    out.resize(room - ol);
    auto *st = (generic_iconv_state *)cd;
    return {r, il, ol, err, st->comp_buf_len, st->restore_buf_len, out};
}

// Runs `iterations` texts of make_text through both modules with random
// flags, splits and rooms, comparing every call.
void expect_same_for_random_calls(const FastPath &t, std::mt19937 &rng, int iterations,
                                  const std::function<bytes(std::mt19937 &)> &make_text)
{
    const loaded &fast = t.fast, &ref = t.ref;
    for (int iter = 0; iter < iterations; iter++) {
        SCOPED_TRACE(iter);
        const bytes text = make_text(rng);
        uint32_t flags = random_flags(rng);
        void *a = fast.e->icv_open_attr((int)flags, nullptr);
        void *b = ref.e->icv_open_attr((int)flags, nullptr);
        ASSERT_NE(a, (void *)-1);
        ASSERT_NE(b, (void *)-1);
        if (std::uniform_int_distribution<int>(0, 4)(rng) == 0)
            ((generic_iconv_state *)a)->via_iconvstr = ((generic_iconv_state *)b)->via_iconvstr = 1;

        size_t pos = 0;
        for (int calls = 0; calls < 400 && pos < text.size(); calls++) {
            size_t chunk = std::uniform_int_distribution<size_t>(1, text.size() - pos)(rng);
            if (std::uniform_int_distribution<int>(0, 2)(rng) > 0)
                chunk = text.size() - pos;
            size_t room = std::uniform_int_distribution<size_t>(0, 3 * chunk + 16)(rng);
            call_result x = convert(fast, a, text.data() + pos, chunk, room, false);
            call_result y = convert(ref, b, text.data() + pos, chunk, room, false);
            ASSERT_EQ(x, y);
            pos += chunk - x.in_left;
            // a caller that skips a unit
            if (x.result == (size_t)-1 && (x.err == EILSEQ || x.err == EINVAL))
                pos += std::min(t.src().ascii_width, text.size() - pos);
            if (std::uniform_int_distribution<int>(0, 9)(rng) == 0) {
                int f = (int)random_flags(rng);
                fast.e->icv_iconvctl(a, CVCTL_SET_FLAGS, &f);
                ref.e->icv_iconvctl(b, CVCTL_SET_FLAGS, &f);
            }
        }
        call_result x = convert(fast, a, nullptr, 0, 64, true);
        call_result y = convert(ref, b, nullptr, 0, 64, true);
        ASSERT_EQ(x, y);
        fast.e->icv_close(a);
        ref.e->icv_close(b);
    }
}

TEST_P(FastPath, SameAsReferenceForRandomCallSequences)
{
    std::mt19937 rng(20261220);
    expect_same_for_random_calls(*this, rng, 4000,
                                 [this](std::mt19937 &r) { return random_text(r, src()); });
}

// Pieces that reach every stop of the fast paths between the Unicode forms and
// Big5-HKSCS: ASCII runs long enough for the block copies, mapped characters,
// and what must stop a run in the module's source form.
std::vector<bytes> stop_pieces(const text_form &src)
{
    std::vector<bytes> pieces = {src.encode(0x4E00), src.encode(0x9F98), src.encode(0x5341),
                                 src.encode(0x0000), src.illegal_unit};
    if (src.is_unicode) {
        for (uint32_t cp : {0x00CAu, 0x00EAu, 0x0304u, 0xFEFFu, 0x20021u, 0x2F9D4u, 0xFFFDu})
            pieces.push_back(src.encode(cp));
        pieces.push_back(src.encode(0x00EA) + src.encode(0x030C));
        // Ill-formed units a reader may get wrong: overlong forms, surrogates,
        // values above U+10FFFF, a sequence cut short before ASCII.
        const std::string_view name = src.name;
        const char *ill_formed[] = {"C0 80",    "E0 82 A2", "ED A0 80", "F4 90 80 80",
                                    "E4 B8 41", "F0 A0 80", "80",       "C2"};
        if (name == "UTF-8")
            for (const char *b : ill_formed)
                pieces.push_back(hex(b));
        if (name.substr(0, 6) == "UTF-16")
            pieces.push_back(src.encode(0xDC00) + src.encode(0xD800) + src.encode(0x41));
        if (name.substr(0, 6) == "UTF-32")
            pieces.push_back(name == "UTF-32BE" ? hex("00 11 00 00") : hex("00 00 11 00"));
    } else {
        // The composed codes, codes without a character, bad trail bytes and a
        // lead byte before ASCII.
        for (const char *code : {"8862", "8864", "88A3", "88A5", "8140", "A3E1", "817F", "A480",
                                 "A4FF", "A441", "FF", "F9FE", "8740"})
            pieces.push_back(hex(code));
    }
    return pieces;
}

TEST_P(FastPath, SameAsReferenceForLongAsciiRunsAndEveryStop)
{
    const std::vector<bytes> pieces = stop_pieces(src());
    std::mt19937 rng(77);
    expect_same_for_random_calls(*this, rng, 1500, [&](std::mt19937 &r) {
        bytes text;
        const size_t n = std::uniform_int_distribution<size_t>(0, 12)(r);
        for (size_t i = 0; i < n; i++) {
            const size_t run = std::uniform_int_distribution<size_t>(0, 80)(r);
            std::string ascii;
            for (size_t k = 0; k < run; k++)
                ascii += (char)std::uniform_int_distribution<int>(0x20, 0x7E)(r);
            text += src().ascii(ascii);
            text += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(r)];
        }
        if (std::uniform_int_distribution<int>(0, 5)(r) == 0)
            text += src().cut_unit;
        return text;
    });
}

TEST_P(FastPath, LongRunsAcrossBlockBoundariesWithEveryRoom)
{
    // Plain text longer than a block, then a stop character, with room for
    // every prefix: both must stop at the same character each time.
    bytes text;
    for (int i = 0; i < 1500; i++) {
        uint32_t u = i % 3 == 0 ? (uint32_t)(0x4E00 + i) : (uint32_t)('a' + i % 26);
        if (i == 1100)
            u = 0x0304; // unmapped in the middle of a long run
        text += src().encode(u);
    }
    for (size_t room = 0; room < 2300; room += 7) {
        void *a = fast.e->icv_open(), *b = ref.e->icv_open();
        call_result x = convert(fast, a, text.data(), text.size(), room, false);
        call_result y = convert(ref, b, text.data(), text.size(), room, false);
        ASSERT_EQ(x, y) << room;
        fast.e->icv_close(a);
        ref.e->icv_close(b);
    }
}

TEST_P(FastPath, StopsAtEveryPositionOfLongRuns)
{
    // A run of mixed ASCII and mapped CJK long enough for the eight- and
    // sixteen-unit passes, with one unit that ends it (or, as the last two,
    // continues it) at every position, each with room for all, for about the
    // bytes before that unit, and for one byte less or more. U+00CA and U+00EA
    // are followed by the mark they compose with.
    const uint32_t stops[] = {0x0000, 0xFEFF, 0xD800, 0xDFFF, 0xFFFE, 0xFFFF, 0x00CA,
                              0x00EA, 0x0304, 0xE000, 0x0080, 0x4E00, 0x0041};
    const uint32_t cjk[] = {0x7684, 0x4E00, 0x662F, 0x4E0D, 0x4E86, 0x4EBA, 0x6211, 0x5728,
                            0x6709, 0x4ED6, 0x9019, 0x4E2D, 0x5927, 0x4F86, 0x4E0A, 0x570B,
                            0x500B, 0x5230, 0x8AAA, 0x5011, 0x70BA, 0x5B50, 0x548C, 0x4F60};
    std::mt19937 rng(8);
    std::vector<uint32_t> run;
    for (int i = 0; i < 200; i++)
        run.push_back(rng() % 3 == 0 ? (uint32_t)('a' + rng() % 26) : cjk[rng() % std::size(cjk)]);
    for (uint32_t stop : stops) {
        for (size_t at = 0; at < 90; at++) {
            bytes text;
            for (size_t i = 0; i < run.size(); i++) {
                const uint32_t u = i == at                                  ? stop
                                   : i == at + 1 && (stop | 0x20) == 0x00EA ? 0x0304u
                                                                            : run[i];
                text += stop >= 0xD800 && stop <= 0xDFFF && i == at ? src().illegal_unit
                                                                    : src().encode(u);
            }
            for (uint32_t flags : {0u, (uint32_t)CVB_ILLEGAL_SUBST}) {
                for (size_t room : {text.size(), at + at / 3, at + at / 3 + 1, at}) {
                    SCOPED_TRACE(testing::Message() << std::hex << "stop U+" << stop << std::dec
                                                    << " at " << at << " room " << room);
                    void *a = fast.e->icv_open_attr((int)flags, nullptr);
                    void *b = ref.e->icv_open_attr((int)flags, nullptr);
                    call_result x = convert(fast, a, text.data(), text.size(), room, false);
                    call_result y = convert(ref, b, text.data(), text.size(), room, false);
                    ASSERT_EQ(x, y);
                    fast.e->icv_close(a);
                    ref.e->icv_close(b);
                }
            }
        }
    }
}

TEST_P(FastPath, StopPiecesAtEveryPositionOfMixedRuns)
{
    // Ill-formed and cut-short sequences, characters without a code and the
    // composed codes at every position of a run that mixes ASCII with two- and
    // three-byte characters: a block of characters that holds one, or whose
    // last character it cuts short, is not plain.
    const uint32_t plain[] = {'a', 'Z', ' ', 0x00A2, 0x00E9, 0x4E00, 0x7684, 0x570B, 0x3000};
    std::mt19937 rng(9);
    std::vector<uint32_t> run;
    for (int i = 0; i < 120; i++)
        run.push_back(plain[rng() % std::size(plain)]);
    for (const bytes &piece : stop_pieces(src())) {
        for (size_t at = 0; at < 60; at++) {
            bytes text;
            for (size_t i = 0; i < run.size(); i++)
                text += i == at ? piece : src().encode(run[i]);
            for (uint32_t flags : {0u, (uint32_t)CVB_ILLEGAL_DROP}) {
                SCOPED_TRACE(testing::Message() << "piece of " << piece.size() << " bytes at " << at
                                                << " flags " << flags);
                void *a = fast.e->icv_open_attr((int)flags, nullptr);
                void *b = ref.e->icv_open_attr((int)flags, nullptr);
                call_result x = convert(fast, a, text.data(), text.size(), 4 * text.size(), false);
                call_result y = convert(ref, b, text.data(), text.size(), 4 * text.size(), false);
                ASSERT_EQ(x, y);
                fast.e->icv_close(a);
                ref.e->icv_close(b);
            }
        }
    }
}

TEST_P(FastPath, EveryCutAndEveryRoomOverSeveralBlocks)
{
    // Plain text over several blocks of the block passes, with characters
    // above U+FFFF (surrogate pairs in UTF-16) here and there, so that some
    // straddle a block's end: cut after every byte (the last character cut
    // short, or whole) with room for all, and whole with every room from none
    // to enough.
    std::vector<uint32_t> plain = {'a', ' ', '7', 0x00A2, 0x4E00, 0x7684, 0x570B, 0x3000, 0x5341};
    if (src().is_unicode)
        plain.insert(plain.end(), {0x20021, 0x20087, 0x27607});
    std::mt19937 rng(64);
    bytes text;
    for (int i = 0; i < 260; i++)
        text += src().encode(plain[rng() % plain.size()]);
    const auto expect_same = [&](size_t len, size_t room) {
        SCOPED_TRACE(testing::Message() << "input " << len << " room " << room);
        void *a = fast.e->icv_open(), *b = ref.e->icv_open();
        call_result x = convert(fast, a, text.data(), len, room, false);
        call_result y = convert(ref, b, text.data(), len, room, false);
        EXPECT_EQ(x, y);
        fast.e->icv_close(a);
        ref.e->icv_close(b);
        return x == y;
    };
    for (size_t len = 0; len <= text.size(); len++)
        ASSERT_TRUE(expect_same(len, 2 * text.size()));
    for (size_t room = 0; room <= 2 * text.size() / src().ascii_width + 2; room++)
        ASSERT_TRUE(expect_same(text.size(), room));
}

TEST_P(FastPath, DecodingWindowEdgesAtEveryLengthAndRoom)
{
    // Big5 text of one- and two-byte characters read in windows of bytes:
    // lead bytes fall at both parities and at each window's last byte, some
    // trails are below 80, and plane-2 characters need surrogate pairs (or
    // are beyond UCS-2). Every length cuts the text somewhere, also between a
    // lead and its trail; some lengths get every room, so that the output
    // ends within a batch at each character.
    if (src().is_unicode)
        GTEST_SKIP() << "for the fast paths from Big5-HKSCS";
    const uint32_t chars[] = {'a',    ' ',    'Z',     0x4E00,  0x3000, 0x7684,
                              0x570B, 0x5341, 0x20021, 0x27607, 0x9F98};
    std::mt19937 rng(64);
    std::vector<uint32_t> cps;
    for (int i = 0; i < 260; i++)
        cps.push_back(chars[rng() % std::size(chars)]);
    const bytes text = src().text(cps);
    const size_t swept[] = {63, 64, 65, 66, 127, 128, 129, 130, 200, text.size()};
    for (size_t len = 0; len <= text.size(); len++) {
        const size_t full = 4 * len + 16;
        const bool sweep = std::find(std::begin(swept), std::end(swept), len) != std::end(swept);
        for (size_t room = sweep ? 0 : full; room <= full; room++) {
            SCOPED_TRACE(testing::Message() << "length " << len << " room " << room);
            void *a = fast.e->icv_open(), *b = ref.e->icv_open();
            call_result x = convert(fast, a, text.data(), len, room, false);
            call_result y = convert(ref, b, text.data(), len, room, false);
            ASSERT_EQ(x, y);
            fast.e->icv_close(a);
            ref.e->icv_close(b);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(modules, FastPath, ::testing::ValuesIn(module_params()),
                         module_case_name<::testing::TestParamInfo<module_param>>);

} // namespace
