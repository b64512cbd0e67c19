// Decoding through glibc's iconv(3) with //IGNORE, where a lead byte makes no
// character with the byte after it. Before an ASCII byte the lead byte alone
// is skipped and the ASCII byte read again, as glibc's own BIG5-HKSCS does;
// before a byte of 80..FF the two bytes are skipped together, where glibc's
// skips the lead byte and reads the second byte again as a first byte.
#include <errno.h>

#include <string>

#include <gtest/gtest.h>

#include "gconv_test_support.h"
#include "iconv_calls.h"
#include "decoding_reference.h"

using namespace gconv_test;

namespace
{

const size_t fail = static_cast<size_t>(-1);

bool makes_a_character(unsigned lead, unsigned second)
{
    return decoding_reference().count(lead << 8 | second) != 0;
}

} // namespace

TEST(GconvDecoding, IgnoreSkipsTheLeadByteAloneBeforeAnAsciiByte)
{
    // "x", the lead byte, the ASCII byte, "y", for every such pair without a
    // character (NUL included: outside a string conversion it is a character).
    std::string in, want;
    size_t with_trail_byte = 0;
    for (unsigned lead = 0x81; lead <= 0xFE; lead++)
        for (unsigned ascii = 0; ascii < 0x80; ascii++) {
            if (makes_a_character(lead, ascii))
                continue;
            in += bytes({'x', static_cast<int>(lead), static_cast<int>(ascii), 'y'});
            want += std::string("x") + static_cast<char>(ascii) + "y";
            with_trail_byte += ascii >= 0x40 && ascii <= 0x7E;
        }
    EXPECT_EQ(with_trail_byte, 429u); // 6 * 63 of the user-defined area, 51 unassigned
    // glibc 2.36's BIG5-HKSCS is of HKSCS-2008 too: it has no character for
    // any of these pairs either.
    for (const char *from : {"BIG5-HKSCS2008", "BIG5-HKSCS"}) {
        SCOPED_TRACE(from);
        glibc_cd g("UTF-8//IGNORE", from);
        ASSERT_TRUE(g.ok());
        EXPECT_EQ(convert(g.fn(), in, in.size()), (call_record{fail, EILSEQ, in.size(), want}));
        glibc_cd stops("UTF-8", from);
        EXPECT_EQ(convert(stops.fn(), bytes({'x', 0x81, 0x41, 'y'})),
                  (call_record{fail, EILSEQ, 1, "x"}));
    }
}

TEST(GconvDecoding, IgnoreSkipsALeadByteAndANonAsciiByteTogether)
{
    const struct {
        std::string in, ours, glibc;
    } rows[] = {
        // glibc's reads A1 79 and C0 79 as characters.
        {bytes({'x', 0x81, 0xA1, 'y'}), "xy", "x\xE3\x80\x8E"},
        {bytes({'x', 0xA3, 0xC0, 'y'}), "xy", "x\xE5\x8B\xB5"},
        {bytes({'x', 0xA4, 0x40, 'y'}), "x\xE4\xB8\x80y", "x\xE4\xB8\x80y"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(hex(r.in));
        glibc_cd ours("UTF-8//IGNORE", "BIG5-HKSCS2008");
        glibc_cd peer("UTF-8//IGNORE", "BIG5-HKSCS");
        EXPECT_EQ(convert(ours.fn(), r.in).written, r.ours);
        EXPECT_EQ(convert(peer.fn(), r.in).written, r.glibc);
    }
}
