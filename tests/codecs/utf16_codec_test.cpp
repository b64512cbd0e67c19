// The UTF-16 codec through utf16be_desc and utf16le_desc: surrogate pairs,
// unpaired surrogates and cut input, each case run in both byte orders, and
// the bytes each order gives.
#include <errno.h>

#include <vector>

#include <gtest/gtest.h>

#include "codec_test_support.h"
#include "icv/generic_iconv.h"
#include "unicode_codec_test_support.h"

namespace
{

struct byte_order {
    const char *name;
    const encoding_desc *desc;
    bool big_endian;
};
const byte_order ORDERS[] = {{"UTF-16BE", &utf16be_desc, true}, {"UTF-16LE", &utf16le_desc, false}};

// 16-bit units in the order's bytes, then the extra bytes as they are.
std::vector<unsigned char> bytes_of(const byte_order &o, const std::vector<uint16_t> &units,
                                    const std::vector<unsigned char> &extra = {})
{
    std::vector<unsigned char> bytes;
    for (uint16_t u : units) {
        const unsigned char hi = (unsigned char)(u >> 8), lo = (unsigned char)u;
        bytes.push_back(o.big_endian ? hi : lo);
        bytes.push_back(o.big_endian ? lo : hi);
    }
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    return bytes;
}

struct units_case {
    std::vector<uint16_t> units;
    std::vector<unsigned char> extra; // a trailing odd byte
    std::vector<read_unit> read;
};

TEST(Utf16Reader, SurrogatesPairOrAreIllegalAlone)
{
    const units_case cases[] = {
        {{0x0041, 0xD7FF, 0xE000, 0xFFFD},
         {},
         {chr(0x41, 2), chr(0xD7FF, 2), chr(0xE000, 2), chr(0xFFFD, 2)}},
        {{0xD800, 0xDC00, 0xD840, 0xDC21, 0xDBFF, 0xDFFF},
         {},
         {chr(0x10000, 4), chr(0x20021, 4), chr(0x10FFFF, 4)}},
        // A high surrogate before anything but a low one is illegal alone; the
        // next unit is read again.
        {{0xD800, 0x0041}, {}, {illegal(2), chr(0x41, 2)}},
        {{0xD800, 0xD800, 0xDC00}, {}, {illegal(2), chr(0x10000, 4)}},
        {{0xDBFF, 0xFEFF}, {}, {illegal(2), chr(ICV_NO_CHAR, 2)}},
        // A low surrogate alone, and a reversed pair.
        {{0xDC00, 0x0041}, {}, {illegal(2), chr(0x41, 2)}},
        {{0xDFFF, 0xD800, 0xDC00}, {}, {illegal(2), chr(0x10000, 4)}},
        {{0xDC00, 0xD800}, {}, {illegal(2), CUT}},
        // Cut input: a single byte, a high surrogate, a high surrogate and a byte.
        {{}, {0x00}, {CUT}},
        {{0x0041}, {0xD8}, {chr(0x41, 2), CUT}},
        {{0xD800}, {}, {CUT}},
        {{0xDBFF}, {0xDC}, {CUT}},
        // ... but a low surrogate cut off is a cut unit, not a lone surrogate.
        {{0x0041}, {0xDC}, {chr(0x41, 2), CUT}},
        // U+FEFF is none; U+FFFE and U+FFFF are characters.
        {{0xFEFF, 0xFFFE, 0xFFFF, 0xFEFF},
         {},
         {chr(ICV_NO_CHAR, 2), chr(0xFFFE, 2), chr(0xFFFF, 2), chr(ICV_NO_CHAR, 2)}},
    };
    for (const byte_order &o : ORDERS) {
        for (const units_case &c : cases) {
            const std::vector<unsigned char> in = bytes_of(o, c.units, c.extra);
            SCOPED_TRACE(::testing::Message() << o.name << " " << ::testing::PrintToString(in));
            EXPECT_EQ(read_units(*o.desc, in), c.read);
        }
    }
}

// The same bytes mean different characters in the two orders.
TEST(Utf16Codec, ByteOrdersAreToldApart)
{
    struct order_case {
        std::vector<unsigned char> in;
        std::vector<read_unit> be, le;
    };
    const order_case cases[] = {
        {{0xFE, 0xFF}, {chr(ICV_NO_CHAR, 2)}, {chr(0xFFFE, 2)}},
        {{0xFF, 0xFE}, {chr(0xFFFE, 2)}, {chr(ICV_NO_CHAR, 2)}},
        {{0x00, 0x41}, {chr(0x41, 2)}, {chr(0x4100, 2)}},
        {{0xD8, 0x40, 0xDC, 0x21}, {chr(0x20021, 4)}, {chr(0x40D8, 2), chr(0x21DC, 2)}},
        {{0x40, 0xD8, 0x21, 0xDC}, {chr(0x40D8, 2), chr(0x21DC, 2)}, {chr(0x20021, 4)}},
        {{0x00, 0xD8, 0x00, 0xDC}, {chr(0xD8, 2), chr(0xDC, 2)}, {chr(0x10000, 4)}},
    };
    for (const order_case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.in));
        EXPECT_EQ(read_units(utf16be_desc, c.in), c.be);
        EXPECT_EQ(read_units(utf16le_desc, c.in), c.le);
    }
}

TEST(Utf16Writer, WritesUnitsInTheOrderOfItsDescriptor)
{
    struct write_case {
        uint32_t u;
        std::vector<uint16_t> units;
    };
    const write_case cases[] = {
        {0x0000, {0x0000}},          {0x00E9, {0x00E9}},          {0xD7FF, {0xD7FF}},
        {0xE000, {0xE000}},          {0xFFFF, {0xFFFF}},          {0x10000, {0xD800, 0xDC00}},
        {0x20021, {0xD840, 0xDC21}}, {0x2F9D4, {0xD87E, 0xDDD4}}, {0x10FFFF, {0xDBFF, 0xDFFF}},
    };
    generic_iconv_state st{};
    for (const byte_order &o : ORDERS) {
        for (const write_case &c : cases) {
            SCOPED_TRACE(::testing::Message() << o.name << " " << std::hex << c.u);
            const std::vector<unsigned char> want = bytes_of(o, c.units);
            unsigned char out[4];
            ASSERT_EQ(o.desc->output_char(&st, c.u, out, sizeof out), (int)want.size());
            EXPECT_EQ(std::vector<unsigned char>(out, out + want.size()), want);
        }
    }
}

} // namespace
