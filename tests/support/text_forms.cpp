/*
 * Encodes code points into the bytes of each encoding, by plain arithmetic for the Unicode forms
 * and through big5_code_of for Big5-HKSCS. One static list pairs each form's encoder with its test
 * of which characters it has; form_named picks an entry, and text and ascii run its encoder over a
 * string. An encoder returns no bytes for a code point it cannot write, so such a character drops
 * out of the text without an error.
 */
#include "text_forms.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "big5_data_file.h"

namespace
{

bool is_surrogate(uint32_t cp)
{
    return cp >= 0xD800 && cp <= 0xDFFF;
}

bool is_scalar(uint32_t cp)
{
    return cp <= 0x10FFFF && !is_surrogate(cp);
}

void put16(bytes &b, uint32_t u, bool big)
{
    b += (char)(big ? u >> 8 : u & 0xFF);
    b += (char)(big ? u & 0xFF : u >> 8);
}

// Above U+FFFF the value less 0x10000 is split into two halves of ten bits: U+1F600 leaves 0xF600,
// which gives D83D and DE00. A surrogate value passes through as a single unit.
bytes utf16(uint32_t cp, bool big)
{
    bytes b;
    if (cp <= 0xFFFF) {
        put16(b, cp, big);
    } else if (cp <= 0x10FFFF) {
        put16(b, 0xD800 + ((cp - 0x10000) >> 10), big);
        put16(b, 0xDC00 + ((cp - 0x10000) & 0x3FF), big);
    }
    return b;
}

bytes utf32(uint32_t cp, bool big)
{
    bytes b;
    // The shifts run 24, 16, 8, 0 for big-endian and the reverse for little-endian. Range is not
    // checked here, so the list entries test is_scalar first.
    for (int i = 0; i < 4; i++)
        b += (char)(cp >> (big ? 24 - 8 * i : 8 * i));
    return b;
}

// The limit keeps utf16 from writing a surrogate pair. Lone surrogates still get bytes, although
// ucs2_has denies them.
bytes ucs2be(uint32_t cp)
{
    return cp <= 0xFFFF ? utf16(cp, true) : bytes();
}

bytes ucs2le(uint32_t cp)
{
    return cp <= 0xFFFF ? utf16(cp, false) : bytes();
}

bytes utf8(uint32_t cp)
{
    bytes b;
    // Without this test the three-byte branch would encode surrogates.
    if (!is_scalar(cp))
        return b;
    if (cp < 0x80) {
        b += (char)cp;
    } else if (cp < 0x800) {
        b += (char)(0xC0 | cp >> 6);
        b += (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+4E2D gives E4 B8 AD: its top four bits, then two groups of six.
        b += (char)(0xE0 | cp >> 12);
        b += (char)(0x80 | (cp >> 6 & 0x3F));
        b += (char)(0x80 | (cp & 0x3F));
    } else {
        b += (char)(0xF0 | cp >> 18);
        b += (char)(0x80 | (cp >> 12 & 0x3F));
        b += (char)(0x80 | (cp >> 6 & 0x3F));
        b += (char)(0x80 | (cp & 0x3F));
    }
    return b;
}

bytes big5(uint32_t cp)
{
    const std::optional<uint32_t> code = big5_code_of(cp);
    bytes b;
    if (!code)
        return b;
    // A single-byte code must not be preceded by a zero byte.
    if (*code > 0xFF)
        b += (char)(*code >> 8);
    b += (char)(*code & 0xFF);
    return b;
}

// UCS-2 has no surrogates, and U+FFFE and U+FFFF are illegal in it.
bool ucs2_has(uint32_t cp)
{
    return cp <= 0xFFFF && !is_surrogate(cp) && cp != 0xFFFE && cp != 0xFFFF;
}

bool big5_has(uint32_t cp)
{
    return big5_code_of(cp).has_value();
}

// Every form of Unicode writes the replacement character where a character
// could not be converted; UCS-2 and Big5-HKSCS a question mark.
const std::vector<text_form> &all_forms()
{
    // Built on first use: other files' static data is made of these texts.
    static const std::vector<text_form> forms = {
        {"UCS-2BE", ucs2be, ucs2_has, 2, hex("D8 00"), hex("00"), 1, hex("FE FF"), hex("00 3F"),
         true, true},
        {"UCS-2LE", ucs2le, ucs2_has, 2, hex("00 D8"), hex("00"), 1, hex("FF FE"), hex("3F 00"),
         true, false},
        {"UTF-8", utf8, is_scalar, 1, hex("80"), hex("E4 B8"), 3, hex("EF BB BF"), hex("EF BF BD"),
         true, false},
        {"UTF-16BE", [](uint32_t cp) { return utf16(cp, true); }, is_scalar, 2, hex("DC 00"),
         hex("D8 3D"), 3, hex("FE FF"), hex("FF FD"), true, false},
        {"UTF-16LE", [](uint32_t cp) { return utf16(cp, false); }, is_scalar, 2, hex("00 DC"),
         hex("3D D8"), 3, hex("FF FE"), hex("FD FF"), true, false},
        {"UTF-32BE", [](uint32_t cp) { return is_scalar(cp) ? utf32(cp, true) : bytes(); },
         is_scalar, 4, hex("00 11 00 00"), hex("00 00 00"), 3, hex("00 00 FE FF"),
         hex("00 00 FF FD"), true, false},
        {"UTF-32LE", [](uint32_t cp) { return is_scalar(cp) ? utf32(cp, false) : bytes(); },
         is_scalar, 4, hex("00 00 11 00"), hex("00 00 00"), 3, hex("FF FE 00 00"),
         hex("FD FF 00 00"), true, false},
        {"BIG5-HKSCS2008", big5, big5_has, 1, hex("80"), hex("A4"), 1, bytes(), hex("3F"), false,
         false},
    };
    return forms;
}

} // namespace

bytes text_form::text(const std::vector<uint32_t> &cps) const
{
    bytes b;
    for (size_t i = 0; i < cps.size(); i++) {
        if (!is_unicode && i + 1 < cps.size()) {
            const composed_char *found = nullptr;
            for (const composed_char &c : COMPOSED_CHARS)
                if (c.base == cps[i] && c.mark == cps[i + 1])
                    found = &c;
            if (found) {
                b += (char)(found->code >> 8);
                b += (char)(found->code & 0xFF);
                // The composed code already covers the mark, so it is skipped as well as the base.
                i++;
                continue;
            }
        }
        b += encode(cps[i]);
    }
    return b;
}

bytes text_form::ascii(std::string_view s) const
{
    bytes b;
    // Reading bytes as unsigned keeps 0x80 and above from being sign-extended into huge code
    // points.
    for (unsigned char c : s)
        b += encode(c);
    return b;
}

const text_form &ucs2be_form()
{
    // Depends on UCS-2BE being first in the list, as big5hkscs_form depends on Big5-HKSCS being
    // last; new forms belong between them.
    return all_forms().front();
}

const text_form &big5hkscs_form()
{
    return all_forms().back();
}

const text_form &form_named(std::string_view name)
{
    for (const text_form &f : all_forms())
        if (name == f.name)
            return f;
    // An unknown name ends the process, so callers need not check the result. The precision is
    // needed because a string_view may lack a terminating NUL.
    std::fprintf(stderr, "no test form for the encoding \"%.*s\"\n", (int)name.size(), name.data());
    std::abort();
}
