// Every Big5-HKSCS:2008 code alone (every single byte, every lead byte with
// every second byte) through each decoding module, against what decoding
// should give as worked out from the data file and the decoding rules
// (tests/support/decoding_reference.h), under the flags that decide what
// becomes of illegal and non-identical characters.
#include <gtest/gtest.h>

#include <cstdio>

#include "decoding_modules.h"
#include "icv/behavior_flags.h"
#include "decoding_reference.h"

namespace
{

// What the reader makes of an input: characters, illegal units, or a lead
// byte cut off by the end of the input.
struct unit {
    enum kind_ { chars, illegal, cut } kind;
    bytes in;        // its input bytes
    code_points cps; // what it decodes to (chars)
};

// The units of an input of one or two bytes.
std::vector<unit> units_of(const bytes &in)
{
    const unsigned char b = in[0];
    if (b < 0x80)
        return {{unit::chars, {b}, {b}}};
    if (!is_lead(b))
        return {{unit::illegal, {b}, {}}}; // 0x80 and 0xFF
    if (in.size() == 1)
        return {{unit::cut, {b}, {}}};
    const unsigned char t = in[1];
    const decoding_map &ref = decoding_reference();
    auto it = is_trail(t) ? ref.find((uint32_t)b << 8 | t) : ref.end();
    if (it != ref.end())
        return {{unit::chars, in, it->second}};
    // No character: before an ASCII byte the lead byte alone, the ASCII byte
    // read again; otherwise both bytes, well formed or not.
    if (t < 0x80)
        return {{unit::illegal, {b}, {}}, {unit::chars, {t}, {t}}};
    return {{unit::illegal, in, {}}};
}

// "IL--A4" / "NI--9C" for each byte.
code_points hex_text(const char *prefix, const bytes &in)
{
    std::string s;
    for (unsigned char b : in) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", b);
        s += std::string(prefix) + hex;
    }
    return text(s);
}

struct expectation {
    bytes out;
    size_t result; // (size_t)-1 on failure
    int err;
    size_t consumed;
};

expectation expected(const target_form &f, uint32_t flags, const bytes &in)
{
    code_points written;
    size_t non_id = 0, at = 0;
    for (const unit &u : units_of(in)) {
        if (u.kind == unit::cut)
            return {form_bytes(f, written), (size_t)-1, EINVAL, at};
        if (u.kind == unit::illegal) {
            if (flags & CVB_ILLEGAL_TO_HEX) {
                code_points hex = hex_text("IL--", u.in);
                written.insert(written.end(), hex.begin(), hex.end());
            } else if (flags & CVB_ILLEGAL_SUBST) {
                written.push_back(f.replacement);
            } else if (!(flags & CVB_ILLEGAL_DROP)) {
                return {form_bytes(f, written), (size_t)-1, EILSEQ, at};
            }
        } else if (f.form == unit_form::ucs2 && u.cps[0] > 0xFFFF) {
            non_id++; // a plane-2 character has no UCS-2 form
            code_points hex = hex_text("NI--", u.in);
            if (flags & CVB_NONID_TO_HEX)
                written.insert(written.end(), hex.begin(), hex.end());
            else
                written.push_back(f.replacement);
        } else {
            written.insert(written.end(), u.cps.begin(), u.cps.end());
        }
        at += u.in.size();
    }
    return {form_bytes(f, written), non_id, 0, in.size()};
}

class EveryCode : public ::testing::TestWithParam<target_form>
{
protected:
    void sweep(uint32_t flags)
    {
        module_handle h(module_path("BIG5-HKSCS2008", GetParam().name), flags);
        ASSERT_TRUE(h.ok());
        size_t mismatches = 0;
        for (const bytes &in : every_code_alone()) {
            const expectation want = expected(GetParam(), flags, in);
            const call_result got = h.convert(in);
            if (got.out == want.out && got.result == want.result && got.err == want.err &&
                got.consumed == want.consumed)
                continue;
            if (++mismatches <= 10)
                ADD_FAILURE() << "input " << hex_of(in) << "\n  want " << hex_of(want.out)
                              << "result " << (long)want.result << " errno " << want.err
                              << " consumed " << want.consumed << "\n  got  " << hex_of(got.out)
                              << "result " << (long)got.result << " errno " << got.err
                              << " consumed " << got.consumed;
        }
        EXPECT_EQ(mismatches, 0u);
    }
};

TEST_P(EveryCode, WithoutFlags)
{
    sweep(0);
}

TEST_P(EveryCode, WithHexText)
{
    sweep(CVB_ILLEGAL_TO_HEX | CVB_NONID_TO_HEX);
}

TEST_P(EveryCode, WithReplacement)
{
    sweep(CVB_ILLEGAL_SUBST);
}

TEST_P(EveryCode, WithDrop)
{
    sweep(CVB_ILLEGAL_DROP);
}

INSTANTIATE_TEST_SUITE_P(decoding, EveryCode, ::testing::ValuesIn(TARGET_FORMS),
                         target_form_test_name);

// Dropping a lead byte keeps the ASCII byte after it, whether that byte is no
// trail byte (A4 0A: a newline) or makes no character with the lead (81 41,
// 87 66); a second byte of 80..FF without a character goes with its lead.
TEST(Decoding, DroppedLeadByteKeepsTheAsciiByteAfterIt)
{
    const struct {
        bytes in;
        code_points out;
    } cases[] = {
        {{0x41, 0xA4, 0x0A, 0x42}, text("A\nB")},
        {{0x78, 0x81, 0x41, 0x79}, text("xAy")},
        {{0x78, 0x87, 0x66, 0x79}, text("xfy")},
        {{0x78, 0x86, 0x7E, 0x81, 0x40, 0x79}, text("x~@y")},
        {{0x78, 0x81, 0xA1, 0x79}, text("xy")},
        {{0x78, 0xA3, 0xC0, 0x41, 0x79}, text("xAy")},
        {{0x78, 0xA4, 0x80, 0x79}, text("xy")},
        {{0x78, 0xA4, 0x40, 0x79}, {0x78, 0x4E00, 0x79}},
        {{0x78, 0x88, 0x62, 0x79}, {0x78, 0x00CA, 0x0304, 0x79}},
    };
    for (const target_form &f : TARGET_FORMS) {
        module_handle h(module_path("BIG5-HKSCS2008", f.name), CVB_ILLEGAL_DROP);
        ASSERT_TRUE(h.ok());
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(f.name) + ", input " + hex_of(c.in));
            const call_result r = h.convert(c.in);
            EXPECT_EQ(r.err, 0);
            EXPECT_EQ(r.out, form_bytes(f, c.out));
        }
    }
}

} // namespace
