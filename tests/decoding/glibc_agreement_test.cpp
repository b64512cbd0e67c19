// Our decoder against glibc's BIG5-HKSCS, every code alone, where the two
// should agree; where they differ by design, the table says what each gives.
#include <gtest/gtest.h>

#include <map>

#include "decoding_modules.h"
#include "glibc_iconv.h"

namespace
{

struct decoded {
    bytes out; // UTF-32LE
    int err;
    size_t consumed;
    bool operator==(const decoded &) const = default;
};

// The whole input in one call, then the end-of-input call.
decoded glibc_decode(iconv_t cd, const bytes &in)
{
    const iconv_outcome o = iconv_pieces(cd, std::string_view((const char *)in.data(), in.size()));
    return {bytes(o.out.begin(), o.out.end()), o.err, o.consumed};
}

const target_form UTF32LE = {"UTF-32LE", unit_form::utf32, false, 0xFFFD};

// Where glibc decodes otherwise, and what it gives instead of our result.
const std::map<bytes, decoded> GLIBC_DIFFERS = {
    // Its charmap has no row for the seven codes that ours keys by U+FFFD;
    // we decode them as plain Big5 does, since text holds them.
    {{0xA1, 0xC3}, {{}, EILSEQ, 0}},
    {{0xA1, 0xC5}, {{}, EILSEQ, 0}},
    {{0xA1, 0xFE}, {{}, EILSEQ, 0}},
    {{0xA2, 0x40}, {{}, EILSEQ, 0}},
    {{0xA2, 0xCC}, {{}, EILSEQ, 0}},
    {{0xA2, 0xCE}, {{}, EILSEQ, 0}},
    {{0xA1, 0x5A}, {{}, EILSEQ, 0}},
    // A lone 0x80 is U+0080 to glibc; to us an illegal byte, as 0xFF is.
    {{0x80}, {form_bytes(UTF32LE, {0x80}), 0, 1}},
};

TEST(GlibcAgreement, EveryCodeAlone)
{
    const glibc_descriptor glibc("UTF-32LE", "BIG5-HKSCS");
    ASSERT_TRUE(glibc.ok()) << "glibc has no BIG5-HKSCS";
    module_handle ours(module_path("BIG5-HKSCS2008", UTF32LE.name), 0);
    ASSERT_TRUE(ours.ok());

    size_t mismatches = 0, differences_seen = 0;
    for (const bytes &in : every_code_alone()) {
        const call_result r = ours.convert(in);
        const decoded got = {r.out, r.err, r.consumed};
        const decoded theirs = glibc_decode(glibc.get(), in);
        auto differs = GLIBC_DIFFERS.find(in);
        if (differs != GLIBC_DIFFERS.end()) {
            differences_seen++;
            EXPECT_EQ(theirs, differs->second) << "glibc, input " << hex_of(in);
            EXPECT_NE(got, theirs) << "input " << hex_of(in);
            continue;
        }
        if (got == theirs)
            continue;
        if (++mismatches <= 10)
            ADD_FAILURE() << "input " << hex_of(in) << "\n  glibc " << hex_of(theirs.out)
                          << "errno " << theirs.err << " consumed " << theirs.consumed
                          << "\n  ours  " << hex_of(got.out) << "errno " << got.err << " consumed "
                          << got.consumed;
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(differences_seen, GLIBC_DIFFERS.size());
}

} // namespace
