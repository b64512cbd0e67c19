// The UTF-32 codec through utf32be_desc and utf32le_desc: values that are no
// scalar value, cut units, and the bytes of each byte order.
#include <errno.h>

#include <vector>

#include <gtest/gtest.h>

#include "codec_test_support.h"
#include "icv/generic_iconv.h"
#include "unicode_codec_test_support.h"

namespace
{

// Turns the whole vector round, so {0x00, 0x02, 0x00, 0x21} becomes {0x21, 0x00, 0x02, 0x00}. That
// equals a change of byte order only while the vector holds a single unit; two units would also
// swap places.
std::vector<unsigned char> reversed(std::vector<unsigned char> bytes)
{
    return {bytes.rbegin(), bytes.rend()};
}

struct unit_case {
    std::vector<unsigned char> be; // one unit or less, big-endian; little-endian reverses it
    read_unit read;
};

// The rows stand on both sides of each limit: D7FF and E000 around the surrogates, 10FFFF and
// 110000 at the top. 01 00 00 41 would pass for U+0041 if the reader ignored the highest byte.
TEST(Utf32Reader, OneUnitInEitherOrder)
{
    const unit_case cases[] = {
        {{0x00, 0x00, 0x00, 0x00}, chr(0x0, 4)},
        {{0x00, 0x00, 0x00, 0x41}, chr(0x41, 4)},
        {{0x00, 0x00, 0xD7, 0xFF}, chr(0xD7FF, 4)},
        {{0x00, 0x00, 0xE0, 0x00}, chr(0xE000, 4)},
        {{0x00, 0x00, 0xFE, 0xFF}, chr(ICV_NO_CHAR, 4)},
        {{0x00, 0x00, 0xFF, 0xFE}, chr(0xFFFE, 4)},
        {{0x00, 0x00, 0xFF, 0xFF}, chr(0xFFFF, 4)},
        {{0x00, 0x01, 0x00, 0x00}, chr(0x10000, 4)},
        {{0x00, 0x02, 0x00, 0x21}, chr(0x20021, 4)},
        {{0x00, 0x10, 0xFF, 0xFF}, chr(0x10FFFF, 4)},
        {{0x00, 0x00, 0xD8, 0x00}, illegal(4)},
        {{0x00, 0x00, 0xDF, 0xFF}, illegal(4)},
        {{0x00, 0x11, 0x00, 0x00}, illegal(4)},
        {{0x01, 0x00, 0x00, 0x41}, illegal(4)},
        {{0x80, 0x00, 0x00, 0x00}, illegal(4)},
        {{0xFF, 0xFE, 0x00, 0x00}, illegal(4)},
        {{0xFF, 0xFF, 0xFF, 0xFF}, illegal(4)},
        {{0x00}, CUT},
        {{0x00, 0x00}, CUT},
        {{0x00, 0x00, 0x00}, CUT},
    };
    for (const unit_case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.be));
        // Comparing whole lists also checks that no second unit follows the first.
        EXPECT_EQ(read_units(utf32be_desc, c.be), std::vector<read_unit>{c.read});
        EXPECT_EQ(read_units(utf32le_desc, reversed(c.be)), std::vector<read_unit>{c.read});
    }
}

// An illegal unit takes its 4 bytes and no more; the next unit is read.
TEST(Utf32Reader, NextUnitFollowsAnIllegalOne)
{
    // Eleven bytes: DC00 at offset 0, U+0042 at 4, and three left over at 8. read_units advances
    // by the returned count, so a wrong length for the first unit would misalign the rest.
    const std::vector<unsigned char> in = {0x00, 0x00, 0xDC, 0x00, 0x00, 0x00,
                                           0x00, 0x42, 0x00, 0x00, 0x00};
    EXPECT_EQ(read_units(utf32be_desc, in),
              (std::vector<read_unit>{illegal(4), chr(0x42, 4), CUT}));
}

TEST(Utf32Codec, ByteOrdersAreToldApart)
{
    const std::vector<unsigned char> le_bom = {0xFF, 0xFE, 0x00, 0x00};
    EXPECT_EQ(read_units(utf32le_desc, le_bom), std::vector<read_unit>{chr(ICV_NO_CHAR, 4)});
    // Big-endian, the same bytes are 0xFFFE0000, above 0x10FFFF, hence illegal.
    EXPECT_EQ(read_units(utf32be_desc, le_bom), std::vector<read_unit>{illegal(4)});

    generic_iconv_state st{};
    unsigned char out[4];
    // The assertion must stop the test on a short write, since out is uninitialised and all 4
    // bytes are compared next.
    ASSERT_EQ(utf32be_desc.output_char(&st, 0x20021, out, sizeof out), 4);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 4),
              (std::vector<unsigned char>{0x00, 0x02, 0x00, 0x21}));
    ASSERT_EQ(utf32le_desc.output_char(&st, 0x20021, out, sizeof out), 4);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 4),
              (std::vector<unsigned char>{0x21, 0x00, 0x02, 0x00}));
}

} // namespace
