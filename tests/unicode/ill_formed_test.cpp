// Ill-formed input through each module: where an illegal unit ends (the
// maximal subparts of the Unicode Standard), what each handling of illegal
// units writes for it, and a well-formed prefix cut off by the end of the
// input, which waits in a call and is illegal only in a one-shot conversion.
#include <errno.h>
#include <stdint.h>

#include <cstdio>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "icv/behavior_flags.h"
#include "unicode_module_support.h"

namespace
{

// A case, written as its pieces, separated by blanks:
//   a letter           an ASCII character of the form, written as itself;
//   [u u ...]          one illegal unit, of these code units (hex);
//   |u u ... -n        at the end: the code units of a character less their
//                      last n bytes, a prefix that may still complete.
// A UTF-16 case is used for both byte orders, and so is a UTF-32 one.
struct ill_formed_case {
    int unit_size;
    const char *pieces;
};

const ill_formed_case CASES[] = {
    // UTF-8: the vectors of the Unicode Standard's chapter 3
    {1, "a [F1 80 80] [E1 80] [C2] b [80] c [80] [BF] d"},
    {1, "[C0] [AF] [E0] [80] [BF] [F0] [81] [82] A"},
    {1, "[ED] [A0] [80] [ED] [BF] [BF] [ED] [AF] A"},
    {1, "[F4] [91] [92] [93] [FF] A [80] [BF] B"},
    {1, "[E1 80] [E2] [F0 91 92] [F1 BF] A"},
    // overlong forms, values above U+10FFFF, bytes that never occur
    {1, "[C1] [BF] [E0] [9F] [BF] [F0] [8F] [BF] [BF] A"},
    {1, "[F4] [90] [80] [80] [F5] [80] [80] [80] A"},
    {1, "[F8] [88] [80] [80] [80] [FE] [FF] A"},
    // a surrogate pair written as two UTF-8 sequences
    {1, "A [ED] [A0] [BD] [ED] [B8] [80] B"},
    // a sequence broken off by the next character
    {1, "A [C2] B [E0 A0] C [F4 8F BF] D [ED 9F] E"},
    // prefixes cut off by the end of the input
    {1, "A |C2 80 -1"},
    {1, "A |E0 A0 80 -1"},
    {1, "A |ED 9F BF -2"},
    {1, "A |F0 9F 98 80 -1"},
    {1, "A |F4 8F BF BF -3"},
    {1, "A [80] [C0] |E1 80 80 -1"},
    // UTF-16: a lone low surrogate, a high one before a letter or another high one
    {2, "A [DC00] B"},
    {2, "A [D800] B [DBFF] [DBFF] C"},
    {2, "A [DC00] [D800] B"}, // a reversed pair
    {2, "A [DFFF] [DBFF] B"},
    // a high surrogate, or a unit, cut off
    {2, "A |D83D DE00 -2"},
    {2, "A |D83D DE00 -1"},
    {2, "A |D83D DE00 -3"},
    {2, "A |0042 -1"},
    {2, "A [DC00] |D83D DE00 -2"},
    // UTF-32: the surrogate range and values above U+10FFFF
    {4, "A [D800] B [DFFF] C"},
    {4, "A [110000] B [FFFFFFFF] C [80000000] D"},
    {4, "A |1F600 -1"},
    {4, "A |1F600 -2"},
    {4, "A |1F600 -3"},
    {4, "A [110000] |0042 -3"},
};

struct piece {
    char letter; // 0 for an illegal unit or the cut prefix
    bytes unit;  // the bytes of the unit or prefix
    bool cut;    // the prefix at the end
    size_t at;   // its offset in the input
};

// The pieces of a case in the module's form.
std::vector<piece> parse(const unicode_module &m, const std::string &text)
{
    std::vector<piece> pieces;
    size_t at = 0;
    for (size_t i = 0; i < text.size();) {
        char c = text[i];
        if (c == ' ') {
            i++;
            continue;
        }
        piece p{0, {}, c == '|', at};
        if (c != '[' && c != '|') {
            p.letter = c;
            append_scalar(m, (uint32_t)c, p.unit);
            i++;
        } else {
            size_t end = text.find(c == '[' ? ']' : '-', i);
            size_t pos = i + 1;
            while (pos < end) {
                size_t len = 0;
                uint32_t unit = (uint32_t)std::stoul(text.substr(pos, end - pos), &len, 16);
                append_unit(m, unit, p.unit);
                pos += len;
                while (pos < end && text[pos] == ' ')
                    pos++;
            }
            i = end + 1;
            if (p.cut) { // "-n", the bytes it lacks; the prefix ends the case
                p.unit.resize(p.unit.size() - std::stoul(text.substr(i)));
                i = text.size();
            }
        }
        at += p.unit.size();
        pieces.push_back(p);
    }
    return pieces;
}

// What a handling writes for the pieces before the cut prefix: the letters,
// and for each illegal unit "?", its bytes as IL--XX, or nothing.
enum class handling { subst, hex, drop };

bytes written(const std::vector<piece> &pieces, handling h)
{
    bytes out;
    for (const piece &p : pieces) {
        if (p.cut)
            break;
        if (p.letter) {
            out.push_back((unsigned char)p.letter);
        } else if (h == handling::subst) {
            out.push_back('?');
        } else if (h == handling::hex) {
            out = out + hex_text("IL--", p.unit);
        }
    }
    return out;
}

class IllFormed : public unicode_module_test
{
protected:
    void SetUp() override
    {
        unicode_module_test::SetUp();
        for (const ill_formed_case &c : CASES)
            if (c.unit_size == form().unit_size)
                cases_.push_back(parse(form(), c.pieces));
    }
    static bytes input(const std::vector<piece> &pieces)
    {
        bytes in;
        for (const piece &p : pieces)
            in.insert(in.end(), p.unit.begin(), p.unit.end());
        return in;
    }
    // The first illegal unit and the cut prefix, or null.
    static const piece *first_illegal(const std::vector<piece> &pieces)
    {
        for (const piece &p : pieces)
            if (!p.letter && !p.cut)
                return &p;
        return nullptr;
    }
    static const piece *cut(const std::vector<piece> &pieces)
    {
        return pieces.back().cut ? &pieces.back() : nullptr;
    }
    std::vector<std::vector<piece>> cases_;
};
INSTANTIATE_FOR_UNICODE_MODULES(IllFormed);

std::string describe(const std::vector<piece> &pieces)
{
    std::string s;
    for (const piece &p : pieces) {
        char hex[4];
        for (unsigned char b : p.unit) {
            std::snprintf(hex, sizeof hex, "%02X ", b);
            s += hex;
        }
        s += p.cut ? "(cut) " : p.letter ? "" : "| ";
    }
    return s;
}

// Without flags the call stops at the first illegal unit, everything before
// it written; else at a cut prefix, with EINVAL; the prefix is not consumed.
TEST_P(IllFormed, ACallStopsBeforeTheFirstIllegalUnitOrACutPrefix)
{
    for (const auto &pieces : cases_) {
        SCOPED_TRACE(describe(pieces));
        const piece *bad = first_illegal(pieces);
        const piece *stop = bad ? bad : cut(pieces);
        call_result r = call(open(), input(pieces));
        ASSERT_NE(stop, nullptr);
        EXPECT_EQ(r.result, (size_t)-1);
        EXPECT_EQ(r.err, bad ? EILSEQ : EINVAL);
        EXPECT_EQ(r.consumed, stop->at);
        std::vector<piece> before(pieces.begin(), pieces.begin() + (stop - pieces.data()));
        EXPECT_EQ(r.out, written(before, handling::drop));
    }
}

// Each flag handles every illegal unit on its own: "?" per unit, the unit's
// bytes as IL--XX, or nothing; a cut prefix still ends the call with EINVAL.
TEST_P(IllFormed, EachIllegalUnitIsReplacedOnItsOwn)
{
    const struct {
        int flags;
        handling h;
    } handlings[] = {{CVB_ILLEGAL_SUBST, handling::subst},
                     {CVB_ILLEGAL_TO_HEX, handling::hex},
                     {CVB_ILLEGAL_DROP, handling::drop}};
    for (const auto &pieces : cases_) {
        for (const auto &hd : handlings) {
            SCOPED_TRACE(testing::Message() << describe(pieces) << "flags " << hd.flags);
            bytes in = input(pieces);
            call_result r = call(open(hd.flags), in, 1024);
            EXPECT_EQ(r.out, written(pieces, hd.h));
            if (const piece *c = cut(pieces)) {
                EXPECT_EQ(r.err, EINVAL);
                EXPECT_EQ(r.consumed, c->at);
            } else {
                EXPECT_EQ(r.result, 0u);
                EXPECT_EQ(r.consumed, in.size());
            }
        }
    }
}

// A one-shot conversion has no more input: a cut prefix is one more illegal
// unit, "?" with CVB_ILLEGAL_SUBST, EINVAL with its bytes left without.
TEST_P(IllFormed, AOneShotConversionTakesACutPrefixAsIllegal)
{
    for (const auto &pieces : cases_) {
        SCOPED_TRACE(describe(pieces));
        bytes in = input(pieces);
        call_result subst = one_shot(in, CVB_ILLEGAL_SUBST);
        bytes want = written(pieces, handling::subst);
        if (cut(pieces))
            want.push_back('?');
        EXPECT_EQ(subst.out, want);
        EXPECT_EQ(subst.result, 0u);
        EXPECT_EQ(subst.consumed, in.size());

        const piece *bad = first_illegal(pieces);
        const piece *stop = bad ? bad : cut(pieces);
        call_result plain = one_shot(in, 0);
        EXPECT_EQ(plain.err, bad ? EILSEQ : EINVAL);
        EXPECT_EQ(plain.consumed, stop->at);
    }
}

} // namespace
