// The Unicode and decoding modules against glibc's BIG5-HKSCS, in process,
// on random texts where the two convert alike: the same bytes out, however
// our side is handed its input and output room. Where glibc converts
// otherwise by design, the tables below say what it gives and why, and a
// test keeps them true.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "big5_data_file.h"
#include "glibc_iconv.h"
#include "random_texts.h"
#include "reliability_support.h"

namespace
{

constexpr size_t TEXTS_PER_MODULE = 3000;
constexpr size_t LONGEST_TEXT = 24; // items, as random_texts counts them

const char *BIG5_HKSCS = "BIG5-HKSCS2008";

bool is_big5(const char *form)
{
    return std::strcmp(form, BIG5_HKSCS) == 0;
}

// glibc's name of a form the modules convert.
const char *glibc_name(const char *form)
{
    return is_big5(form) ? "BIG5-HKSCS" : form;
}

// A code point that glibc's BIG5-HKSCS encodes otherwise: its bytes there,
// empty where glibc has no code for it (EILSEQ).
struct glibc_encoding {
    uint32_t cp;
    const char *code;
};
const glibc_encoding GLIBC_ENCODES_OTHERWISE[] = {
    // Box-drawing characters with two codes each: the table writes the codes
    // of HKSCS-2008 (0xA2A5 ...), glibc the Big5-ETEN extension's (0xF9xx).
    {0x255E, "F9 E9"},
    {0x2561, "F9 EB"},
    {0x256A, "F9 EA"},
    {0x256F, "F9 FD"},
    {0x2570, "F9 FC"},
    // The private-use keys of the four composed codes: glibc writes those
    // codes only for the base letter and combining mark they stand for.
    {0xF325, ""},
    {0xF327, ""},
    {0xF344, ""},
    {0xF346, ""},
    // The table keys the seven codes the charmap lacks by U+FFFD, so
    // U+FFFD is written as 0xA15A; glibc has no code for it.
    {0xFFFD, ""},
    // The table has no row for U+0080; glibc writes it as the single byte
    // 0x80 (and reads a lone 0x80 back as U+0080).
    {0x0080, "80"},
};

bool glibc_encodes_otherwise(uint32_t cp)
{
    for (const glibc_encoding &d : GLIBC_ENCODES_OTHERWISE)
        if (d.cp == cp)
            return true;
    return false;
}

// Decoding, glibc rejects the seven codes keyed by U+FFFD (its charmap has
// no row for them; we decode them as plain Big5 does) and writes no plane-2
// character in UCS-2BE (EILSEQ, where ours writes a replacement and counts
// it). Every other code decodes alike.
std::vector<uint32_t> codes_decoded_alike(const text_form &target)
{
    std::map<uint32_t, uint32_t> decoded;
    for (const big5_row &r : big5_file_rows())
        decoded[r.code] = r.code_point;
    return kept(data_file_codes(), [&](uint32_t code) {
        const uint32_t cp = decoded.at(code);
        return cp != 0xFFFD && target.has(cp);
    });
}

// Cuts the input at up to four places and gives small output rooms (or
// ample room) and a small first room to the end-of-input call.
split_plan random_plan(random_texts &r, size_t n)
{
    split_plan p;
    for (size_t k = r.between(0, 4); k > 0; k--)
        p.in_bounds.push_back(r.between(1, n));
    if (r.between(0, 3) != 0)
        for (size_t k = r.between(1, 3); k > 0; k--)
            p.out_sizes.push_back(r.between(1, 9));
    p.eoi_room = r.between(0, 4);
    return p;
}

std::vector<module_param> params_where(bool (*wanted)(const module_under_test &))
{
    std::vector<module_param> v;
    for (const module_param &p : module_params())
        if (wanted(*p.module))
            v.push_back(p);
    return v;
}

class glibc_agreement : public module_suite<module_param>
{
protected:
    void SetUp() override
    {
        module_suite::SetUp();
        glibc_ = std::make_unique<glibc_descriptor>(glibc_name(m->to), glibc_name(m->from));
        ASSERT_TRUE(glibc_->ok()) << "glibc cannot convert " << m->from << " to " << m->to;
    }

    // Converts `in` both ways, ours in the pieces of a random plan, and
    // fails when they differ; true when they agree.
    bool agrees(random_texts &r, const bytes &in)
    {
        const iconv_outcome theirs = iconv_pieces(glibc_->get(), in);
        const split_plan plan = random_plan(r, in.size());
        const conversion_outcome ours = convert_pieces(api, 0, in, plan);
        for (const std::string &what : ours.violations)
            ADD_FAILURE() << what << "; input " << hex_of(in);
        const bool same = theirs.err == 0 && ours.err == 0 && !ours.excluded &&
                          ours.count_sum == 0 && ours.out == theirs.out;
        if (!same)
            ADD_FAILURE() << "input " << hex_of(in) << "\n  glibc " << hex_of(theirs.out)
                          << " errno " << theirs.err << "\n  ours  " << hex_of(ours.out)
                          << " errno " << ours.err << " count " << ours.count_sum
                          << (ours.excluded ? " (excluded: " + ours.exclusion + ")" : "");
        return same && ours.violations.empty();
    }

    // Random texts until the number wanted, or the fifth disagreement.
    template <typename Draw> void compare_random_texts(Draw draw)
    {
        random_texts r(0x5EED0000 + (uint64_t)(m - modules_under_test().data()));
        size_t disagreements = 0;
        for (size_t i = 0; i < TEXTS_PER_MODULE && disagreements < 5; i++)
            if (!agrees(r, draw(r)))
                disagreements++;
    }

    std::unique_ptr<glibc_descriptor> glibc_;
};

class GlibcEncodingAgreement : public glibc_agreement
{
};

TEST_P(GlibcEncodingAgreement, EveryKeyAloneButTheListed)
{
    std::vector<uint32_t> code_points = data_file_keys();
    for (const glibc_encoding &d : GLIBC_ENCODES_OTHERWISE)
        if (std::find(code_points.begin(), code_points.end(), d.cp) == code_points.end())
            code_points.push_back(d.cp);
    size_t listed_seen = 0, mismatches = 0;
    for (uint32_t cp : code_points) {
        if (!src().has(cp))
            continue;
        const bytes in = src().text({cp});
        const iconv_outcome theirs = iconv_pieces(glibc_->get(), in);
        const conversion_outcome ours = convert_one_shot(api, 0, in);
        for (const glibc_encoding &d : GLIBC_ENCODES_OTHERWISE) {
            if (d.cp != cp)
                continue;
            listed_seen++;
            EXPECT_EQ(hex_of(theirs.out), hex_of(hex(d.code))) << "glibc, U+" << std::hex << cp;
            EXPECT_EQ(theirs.err, *d.code ? 0 : EILSEQ) << "glibc, U+" << std::hex << cp;
            EXPECT_NE(hex_of(ours.out), hex_of(theirs.out)) << "U+" << std::hex << cp;
        }
        if (glibc_encodes_otherwise(cp) || (theirs.err == 0 && ours.out == theirs.out))
            continue;
        if (++mismatches <= 10)
            ADD_FAILURE() << "U+" << std::hex << cp << ": glibc " << hex_of(theirs.out) << " errno "
                          << std::dec << theirs.err << ", ours " << hex_of(ours.out);
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(listed_seen, std::size(GLIBC_ENCODES_OTHERWISE));
}

TEST_P(GlibcEncodingAgreement, RandomTextsInRandomPieces)
{
    const std::vector<uint32_t> keys = kept(data_file_keys(), [&](uint32_t cp) {
        return src().has(cp) && !glibc_encodes_otherwise(cp);
    });
    compare_random_texts(
        [&](random_texts &r) { return src().text(r.code_points(keys, LONGEST_TEXT)); });
}

class GlibcDecodingAgreement : public glibc_agreement
{
};

TEST_P(GlibcDecodingAgreement, RandomCodesInRandomPieces)
{
    const std::vector<uint32_t> codes = codes_decoded_alike(dst());
    compare_random_texts([&](random_texts &r) { return r.big5_codes(codes, LONGEST_TEXT); });
}

INSTANTIATE_TEST_SUITE_P(encoding, GlibcEncodingAgreement,
                         ::testing::ValuesIn(params_where([](const module_under_test &m) {
                             return is_big5(m.to);
                         })),
                         module_case_name<::testing::TestParamInfo<module_param>>);
INSTANTIATE_TEST_SUITE_P(decoding, GlibcDecodingAgreement,
                         ::testing::ValuesIn(params_where([](const module_under_test &m) {
                             return is_big5(m.from);
                         })),
                         module_case_name<::testing::TestParamInfo<module_param>>);

} // namespace
