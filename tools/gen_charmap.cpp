// Build-time generator of the charmap BIG5-HKSCS2008 in localedef's format, from which
// `localedef -i zh_HK -f BIG5-HKSCS2008 DIR/NAME` builds a locale whose multibyte functions
// reach the codec through the gconv adapter.
//
//   gen_charmap <BIG5-HKSCS2008>
//
// It is linked with the codec and its generated tables (made from data/BIG5-HKSCS2008.txt)
// and asks the codec how it decodes every lead/trail pair, so that what localedef stores in a
// locale (its strings in the multibyte form, its character classes) agrees with what the
// adapter reads and writes. A code is a charmap row when its code points encode back to it:
// localedef refuses a row of two symbols ("invalid encoding given", also in glibc's own
// TSCII), so the four codes that stand for a letter and a combining mark are comment rows of
// their two symbols, as in glibc's BIG5-HKSCS: the multibyte functions read and write them
// through the adapter all the same. A code whose code point encodes to another code is listed
// as an %IRREVERSIBLE% comment, as glibc's charmaps list theirs; code points that encode to a
// code decoding to something else (the private-use keys of the composed codes, U+FFFD) have
// no row.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "encodings/BIG5-HKSCS2008.h"
#include "generator_support.h"

namespace
{

constexpr const char *tool = "gen_charmap";

std::string symbol(uint32_t cp)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, cp > 0xFFFF ? "<U%08X>" : "<U%04X>", static_cast<unsigned>(cp));
    return buf;
}

std::string byte_field(uint32_t code)
{
    char buf[16];
    if (code < 0x100)
        std::snprintf(buf, sizeof buf, "/x%02x", static_cast<unsigned>(code));
    else
        std::snprintf(buf, sizeof buf, "/x%02x/x%02x", static_cast<unsigned>(code >> 8),
                      static_cast<unsigned>(code & 0xFF));
    return buf;
}

// The code points a code decodes to: one, two for a composed code, none without a row.
std::vector<uint32_t> decoded(uint32_t code)
{
    uint32_t inc = code;
    for (const code_pair &row : hkscs2008_pinc_tab)
        if (row.key == code)
            inc = row.value;
    uint32_t ucs4[1];
    size_t len = 0;
    if (big5hk2008_inc_to_ucs4(ucs4, &len, inc) <= 0)
        return {};
    if (ucs4[0] < ICV_PINC_BASE)
        return {ucs4[0]};
    for (const comp_row &row : unicode_comp_hk_tab)
        if (row.pinc == ucs4[0])
            return std::vector<uint32_t>(row.seq, row.seq + row.seq_len);
    generator::fail(tool, "code " + byte_field(code) + " decodes to a pinc without a sequence");
}

// Whether the codec writes `cps` as `code`.
bool encodes_back(const std::vector<uint32_t> &cps, uint32_t code)
{
    uint32_t inc = 0;
    if (cps.size() == 1)
        return ucs4_to_big5hk2008_inc(&inc, cps.data(), sizeof(uint32_t)) > 0 && inc == code;
    for (const comp_row &row : unicode_comp_hk_tab)
        if (row.seq_len == cps.size() && std::equal(cps.begin(), cps.end(), row.seq))
            for (const code_pair &pinc : pinc_hkscs2008_tab)
                if (pinc.key == row.pinc)
                    return pinc.value == code;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        generator::fail(tool, "usage: gen_charmap <charmap>");
    std::string rows, irreversible, widths;
    size_t row_count = 0;
    for (uint32_t b = 0; b < 0x80; b++)
        rows += symbol(b) + " " + byte_field(b) + "\n";
    for (unsigned lead = 0; lead <= 0xFF; lead++)
        for (unsigned trail = 0; trail <= 0xFF; trail++) {
            if (!is_big5hk_lead(static_cast<unsigned char>(lead)) ||
                !is_big5hk_trail(static_cast<unsigned char>(trail)))
                continue;
            const uint32_t code = lead << 8 | trail;
            const std::vector<uint32_t> cps = decoded(code);
            if (cps.empty())
                continue;
            std::string symbols;
            for (uint32_t cp : cps)
                symbols += symbol(cp);
            const std::string line = symbols + " " + byte_field(code) + "\n";
            if (!encodes_back(cps, code)) {
                irreversible += "%IRREVERSIBLE%" + line;
            } else if (cps.size() > 1) {
                rows += "%" + line;
            } else {
                rows += line;
                row_count++;
                // Big5's two-byte characters take two columns, as glibc's charmaps say.
                widths += symbol(cps[0]) + " 2\n";
            }
        }
    const std::string text =
        "<code_set_name> BIG5-HKSCS2008\n"
        "<comment_char> %\n"
        "<escape_char> /\n"
        "<mb_cur_min> 1\n"
        "<mb_cur_max> 2\n"
        "% alias BIG5HKSCS2008\n"
        "% alias BIG5-HKSCS:2008\n"
        "%\n"
        "% generated file, do not edit; regenerate with tools/gen_charmap.cpp (the build does\n"
        "% this) from the codec's tables, which come from data/BIG5-HKSCS2008.txt.\n"
        "% " +
        std::to_string(row_count) +
        " two-byte rows. The rows of two symbols are comments, as localedef refuses\n"
        "% them; the %IRREVERSIBLE% codes decode to a code point written as another code.\n"
        "\nCHARMAP\n" +
        rows + irreversible + "END CHARMAP\n\nWIDTH\n" + widths + "END WIDTH\n";
    generator::write_file(tool, argv[1], text);
    return 0;
}
