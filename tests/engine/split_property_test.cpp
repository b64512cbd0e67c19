// Where the input is cut into calls, and how small the output buffers are,
// must not change what comes out: random inputs converted in one call are
// compared with the same inputs split at random boundaries between units and
// converted with random small output buffers, in the source's own form.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "engine_api.h"
#include "engine_fixture.h"

namespace
{

ICV_ENGINE_SUITE(SplitProperty);

constexpr uint32_t BOM = 0xFEFF;
constexpr uint32_t ILLEGAL = 0xFFFFFFFF; // stands for the source form's illegal unit

// One piece of input: code points in the source form (a composed character
// is one code in Big5-HKSCS), or the form's illegal unit. Inputs are split
// only between pieces.
using piece = std::vector<uint32_t>;

bytes piece_bytes(const text_form &form, const piece &p)
{
    return p == piece{ILLEGAL} ? form.illegal_unit : form.text(p);
}

// The pieces of `alphabet` that the source form can write.
std::vector<piece> pieces_of(const text_form &form, std::initializer_list<piece> alphabet)
{
    std::vector<piece> v;
    for (const piece &p : alphabet)
        if (!piece_bytes(form, p).empty())
            v.push_back(p);
    return v;
}

bool is_composition_letter(const piece &p)
{
    return p.size() == 1 && is_composition_base(p[0]);
}

// Characters weighted so that letters meet marks often.
std::vector<piece> alphabet(const text_form &form)
{
    return pieces_of(form, {
                               {'A'},
                               {'z'},
                               {'0'},
                               {'-'},
                               {'I'},
                               {'L'},
                               {'N'},
                               {0x0000}, // ASCII and NUL
                               {0x00CA},
                               {0x00EA},
                               {0x00CA},
                               {0x00EA}, // composition letters
                               {0x0304},
                               {0x030C},
                               {0x0304},
                               {0x030C}, // combining marks
                               {0x00CA, 0x0304},
                               {0x00EA, 0x030C}, // composed characters
                               {0x4E00},
                               {0x4E01},
                               {0x9F98},
                               {0x3000},  // CJK and a CJK symbol
                               {0x20021}, // plane 2
                               {0x0080},
                               {0x00FF},
                               {0x0301},
                               {0x10FF}, // without a Big5 form
                               {BOM},
                               {BOM}, // byte-order marks
                               {ILLEGAL},
                               {ILLEGAL}, // illegal units
                               {0xD800},
                               {0xDBFF},
                               {0xDC00},
                               {0xDFFF}, // surrogates alone
                               {0xFFFE},
                               {0xFFFF}, // noncharacters
                           });
}

const uint32_t flag_choices[] = {CVB_STR_SKIP_NUL,   CVB_ILLEGAL_SUBST, CVB_ILLEGAL_DROP,
                                 CVB_ILLEGAL_TO_HEX, CVB_NONID_DROP,    CVB_NONID_TO_HEX,
                                 CVB_TRANSLIT,       0x10000,           0x80000000};

std::string describe(const std::vector<piece> &pieces, const std::vector<size_t> &splits,
                     uint32_t flags)
{
    std::ostringstream s;
    s << std::hex << "flags 0x" << flags << " pieces";
    for (const piece &p : pieces) {
        s << ' ';
        for (size_t i = 0; i < p.size(); i++)
            s << (i ? "+" : "") << p[i];
    }
    s << " splits (piece index)" << std::dec;
    for (size_t p : splits)
        s << ' ' << p;
    return s.str();
}

// A split between a composition letter and the next character that is not a
// byte-order mark, with a mark next to the split, is left out on purpose: a
// mark at a call boundary does not break the sequence, a mark inside a call
// does. The composition tests cover those boundaries.
bool split_allowed(const std::vector<piece> &pieces, size_t at)
{
    size_t j = at;
    while (j > 0 && pieces[j - 1] == piece{BOM})
        j--;
    if (j == 0 || !is_composition_letter(pieces[j - 1]))
        return true;
    const bool mark_before = pieces[at - 1] == piece{BOM};
    const bool mark_after = at < pieces.size() && pieces[at] == piece{BOM};
    return !(mark_before || mark_after);
}

// The input of `pieces` and the byte offset where each piece ends.
bytes input_of(const text_form &form, const std::vector<piece> &pieces, std::vector<size_t> *ends)
{
    bytes in;
    for (const piece &p : pieces) {
        in += piece_bytes(form, p);
        ends->push_back(in.size());
    }
    return in;
}

// Converts `in` through the split driver in one call per chunk (chunk_ends:
// offsets where each ends), then ends the input. With `rng` the calls get
// random small output rooms, repeated after E2BIG; without it the room is
// ample. Checks after every call that the two pending buffers are never both
// in use, and that the end-of-input call empties them.
conversion_outcome run_chunks(const engine_pair &pair, uint32_t flags, const bytes &in,
                              const std::vector<size_t> &chunk_ends, std::mt19937 *rng)
{
    split_plan plan;
    plan.in_bounds = chunk_ends;
    if (rng) {
        std::uniform_int_distribution<size_t> room_dist(1, 8);
        for (int i = 0; i < 61; i++)
            plan.out_sizes.push_back(room_dist(*rng));
        plan.eoi_room = room_dist(*rng);
    }
    conversion_outcome o;
    handle h(pair, flags);
    convert_pieces_on(engine_api(pair), h, in, plan, o, no_hook(), [&h](void *, size_t) {
        EXPECT_FALSE(h->comp_buf_len > 0 && h->restore_buf_len > 0)
            << "both pending buffers in use";
    });
    for (const std::string &v : o.violations)
        ADD_FAILURE() << v;
    EXPECT_EQ(h->comp_buf_len, 0u);
    EXPECT_EQ(h->restore_buf_len, 0u);
    return o;
}

TEST_P(SplitProperty, SplitsAndSmallBuffersDoNotChangeTheResult)
{
    const std::vector<piece> letters = alphabet(src());
    std::mt19937 rng(20240517u);
    std::uniform_int_distribution<size_t> len_dist(0, 16);
    std::uniform_int_distribution<size_t> piece_dist(0, letters.size() - 1);
    std::uniform_int_distribution<int> coin(0, 3);
    int failures = 0;
    for (int iter = 0; iter < 3000 && failures < 5; iter++) {
        std::vector<piece> pieces(len_dist(rng));
        for (piece &p : pieces)
            p = letters[piece_dist(rng)];
        uint32_t flags = 0;
        for (uint32_t f : flag_choices)
            if (coin(rng) == 0)
                flags |= f;
        std::vector<size_t> splits;
        for (size_t at = 1; at < pieces.size(); at++)
            if (coin(rng) == 0 && split_allowed(pieces, at))
                splits.push_back(at);

        std::vector<size_t> ends;
        const bytes in = input_of(src(), pieces, &ends);
        std::vector<size_t> chunk_ends;
        for (size_t at : splits)
            chunk_ends.push_back(ends[at - 1]);
        chunk_ends.push_back(in.size());

        SCOPED_TRACE(describe(pieces, splits, flags));
        const conversion_outcome whole = run_chunks(pair(), flags, in, {in.size()}, nullptr);
        ASSERT_FALSE(whole.any_failed && whole.err == 0) << "one call with ample room hit E2BIG";
        const conversion_outcome split = run_chunks(pair(), flags, in, chunk_ends, &rng);

        EXPECT_EQ(split.out, whole.out)
            << "one call: " << hex_of(whole.out) << "\nsplit:    " << hex_of(split.out);
        EXPECT_EQ(split.err, whole.err);
        EXPECT_EQ(split.err_pos, whole.err_pos);
        if (!split.any_failed && !whole.any_failed) {
            EXPECT_EQ(split.count_sum, whole.count_sum);
        }
        if (::testing::Test::HasFailure())
            failures++;
    }
}

// Hex restore has its own cross-call rules, so outputs are not compared
// here; but whatever the calls, the two pending buffers are never both in
// use and the end-of-input call empties them.
TEST_P(SplitProperty, PendingBuffersNeverBothInUseWithRestoreFlags)
{
    const std::vector<piece> letters = pieces_of(src(), {{'I'},
                                                         {'L'},
                                                         {'N'},
                                                         {'-'},
                                                         {'4'},
                                                         {'f'},
                                                         {'x'},
                                                         {0x00CA},
                                                         {0x00EA},
                                                         {0x0304},
                                                         {0x030C},
                                                         {0x00EA, 0x0304},
                                                         {BOM},
                                                         {ILLEGAL},
                                                         {0x4E00}});
    std::mt19937 rng(77u);
    std::uniform_int_distribution<size_t> len_dist(0, 20);
    std::uniform_int_distribution<size_t> piece_dist(0, letters.size() - 1);
    std::uniform_int_distribution<int> coin(0, 2);
    const uint32_t restore_flags[] = {CVB_ILLEGAL_FROM_HEX, CVB_NONID_FROM_HEX,
                                      CVB_ILLEGAL_FROM_HEX | CVB_NONID_FROM_HEX};
    for (int iter = 0; iter < 2000 && !::testing::Test::HasFailure(); iter++) {
        std::vector<piece> pieces(len_dist(rng));
        for (piece &p : pieces)
            p = letters[piece_dist(rng)];
        const uint32_t flags = restore_flags[iter % 3] | (coin(rng) ? CVB_ILLEGAL_SUBST : 0);
        std::vector<size_t> ends;
        const bytes in = input_of(src(), pieces, &ends);
        std::vector<size_t> chunk_ends;
        for (size_t at = 1; at < pieces.size(); at++)
            if (coin(rng) == 0)
                chunk_ends.push_back(ends[at - 1]);
        chunk_ends.push_back(in.size());
        SCOPED_TRACE(describe(pieces, {}, flags));
        run_chunks(pair(), flags, in, chunk_ends, &rng);
    }
}

} // namespace
