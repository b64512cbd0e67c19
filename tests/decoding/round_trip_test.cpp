// Decoding and encoding back. Every code of the data round-trips through
// every form but the fifteen decode-only codes, whose characters encode as
// another code or none. With the hex flags, whatever does not decode is kept
// as IL--/NI-- text and encoding that text back with the restore flags gives
// the original bytes exactly: on the committed sample, and on random bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "decoding_modules.h"
#include "icv/behavior_flags.h"
#include "decoding_reference.h"

namespace
{

const uint32_t HEX_TEXT = CVB_ILLEGAL_TO_HEX | CVB_NONID_TO_HEX;
const uint32_t FROM_HEX_TEXT = CVB_ILLEGAL_FROM_HEX | CVB_NONID_FROM_HEX;

// Decode-only codes and what encoding their character gives (0: no code).
const code_and_char DECODE_ONLY[] = {
    {0xA1C3, 0},      {0xA1C5, 0},      {0xA15A, 0},      {0xA1FE, 0xA241}, {0xA240, 0xA242},
    {0xA2CC, 0xA451}, {0xA2CE, 0xA4CA}, {0xA27E, 0xF9FA}, {0xA2A1, 0xF9FB}, {0xA2A4, 0xF9F9},
    {0xF9E9, 0xA2A5}, {0xF9EA, 0xA2A6}, {0xF9EB, 0xA2A7}, {0xF9FC, 0xA2A2}, {0xF9FD, 0xA2A3},
};

bool is_decode_only(uint32_t code)
{
    for (const code_and_char &c : DECODE_ONLY)
        if (c.code == code)
            return true;
    return false;
}

bytes code_bytes(uint32_t code)
{
    return {(unsigned char)(code >> 8), (unsigned char)code};
}

class RoundTrip : public ::testing::TestWithParam<target_form>
{
protected:
    const target_form &form() const { return GetParam(); }
    std::string decoder() const { return module_path("BIG5-HKSCS2008", form().name); }
    std::string encoder() const { return module_path(form().name, "BIG5-HKSCS2008"); }

    // Decodes with the hex flags and encodes back with the restore flags.
    void expect_hex_round_trip(const module_handle &dec, const module_handle &enc, const bytes &in)
    {
        const call_result text = dec.convert(in);
        ASSERT_EQ(text.err, 0) << hex_of(in);
        const call_result back = enc.convert(text.out);
        ASSERT_EQ(back.err, 0) << hex_of(in);
        EXPECT_EQ(back.out, in) << "decoded as " << hex_of(text.out);
    }
};

TEST_P(RoundTrip, EveryCodeButTheDecodeOnlyOnes)
{
    module_handle dec(decoder(), 0), enc(encoder(), 0);
    ASSERT_TRUE(dec.ok() && enc.ok());
    size_t mismatches = 0;
    for (const auto &[code, chars] : decoding_reference()) {
        if (is_decode_only(code) || (form().form == unit_form::ucs2 && chars[0] > 0xFFFF))
            continue; // a plane-2 character in UCS-2 is non-identical
        const bytes in = code_bytes(code), text = form_bytes(form(), chars);
        const call_result decoded = dec.convert(in), encoded = enc.convert(text);
        if (decoded.err == 0 && decoded.out == text && encoded.err == 0 && encoded.out == in)
            continue;
        if (++mismatches <= 10)
            ADD_FAILURE() << "code " << hex_of(in) << "decodes as " << hex_of(decoded.out)
                          << "(errno " << decoded.err << "), " << hex_of(text) << "encodes as "
                          << hex_of(encoded.out) << "(errno " << encoded.err << ")";
    }
    EXPECT_EQ(mismatches, 0u);
}

TEST_P(RoundTrip, DecodeOnlyCodesEncodeAsAnotherCodeOrNone)
{
    module_handle dec(decoder(), 0), enc(encoder(), CVB_NONID_STOP);
    ASSERT_TRUE(dec.ok() && enc.ok());
    for (const code_and_char &c : DECODE_ONLY) {
        SCOPED_TRACE(hex_of(code_bytes(c.code)));
        const call_result decoded = dec.convert(code_bytes(c.code));
        ASSERT_EQ(decoded.err, 0);
        const call_result encoded = enc.convert(decoded.out);
        if (c.ucs4 == 0) {
            EXPECT_EQ(encoded.err, EILSEQ);
            EXPECT_TRUE(encoded.out.empty());
        } else {
            EXPECT_EQ(encoded.err, 0);
            EXPECT_EQ(encoded.out, code_bytes(c.ucs4));
        }
    }
}

bytes read_sample(const char *name)
{
    std::ifstream file(std::string(ICV_TEST_SAMPLES_DIR) + "/" + name, std::ios::binary);
    return bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

TEST_P(RoundTrip, HexTextRestoresTheSampleExactly)
{
    const bytes sample = read_sample("undecodable.big5hkscs");
    ASSERT_FALSE(sample.empty());
    module_handle dec(decoder(), HEX_TEXT), enc(encoder(), FROM_HEX_TEXT);
    ASSERT_TRUE(dec.ok() && enc.ok());
    if (form().form == unit_form::utf8) {
        EXPECT_EQ(dec.convert(sample).out, read_sample("undecodable.utf8"));
    }
    expect_hex_round_trip(dec, enc, sample);
}

// Random bytes, read unit by unit as the decoder does: a decode-only code
// gets another second byte (its character would encode as another code),
// and a lead byte at the end gets a newline (cut off, it is not consumed).
bytes random_input(std::mt19937 &rng)
{
    std::uniform_int_distribution<int> byte(0, 255), length(0, 48);
    bytes in(length(rng));
    for (unsigned char &b : in)
        b = (unsigned char)byte(rng);
    for (size_t i = 0; i < in.size(); i++) {
        if (!is_lead(in[i]))
            continue;
        if (i + 1 == in.size()) {
            in.push_back('\n');
        } else if (is_trail(in[i + 1])) {
            while (is_decode_only((uint32_t)in[i] << 8 | in[i + 1]))
                in[i + 1] = (unsigned char)(0xA1 + byte(rng) % 94);
        }
        i += in[i + 1] >= 0x80 || is_trail(in[i + 1]); // the second byte is the lead's
    }
    return in;
}

TEST_P(RoundTrip, HexTextRestoresRandomBytesExactly)
{
    module_handle dec(decoder(), HEX_TEXT), enc(encoder(), FROM_HEX_TEXT);
    ASSERT_TRUE(dec.ok() && enc.ok());
    std::mt19937 rng(2008);
    for (int i = 0; i < 2000 && !HasFailure(); i++)
        expect_hex_round_trip(dec, enc, random_input(rng));
}

INSTANTIATE_TEST_SUITE_P(decoding, RoundTrip, ::testing::ValuesIn(TARGET_FORMS),
                         target_form_test_name);

} // namespace
