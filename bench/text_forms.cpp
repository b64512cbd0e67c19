/*
 * Encodes a string of code points as bytes by appending each one, in the chosen form, to one
 * growing vector, and looks up the names of a form in a table. The table and the lookup by name
 * both rely on an entry's position being the numeric value of its text_form.
 */
#include "text_forms.h"

#include <stdexcept>

namespace
{

// In the order of text_form's enumerators: names_of indexes by the enum value and
// form_from_module_name casts the index back, so a new form needs its row at the same position.
constexpr form_names all_names[] = {
    {"UCS-2BE", "UCS-2BE", "UTF-16BE", "UCS-2BE"},
    {"UTF-8", "UTF-8", "UTF-8", "UTF-8"},
    {"UTF-16BE", "UTF-16BE", "UTF-16BE", "UTF-16BE"},
    {"UTF-16LE", "UTF-16LE", "UTF-16LE", "UTF-16LE"},
    {"UTF-32BE", "UTF-32BE", "UTF-32BE", "UTF-32BE"},
    {"UTF-32LE", "UTF-32LE", "UTF-32LE", "UTF-32LE"},
    // "big5-hkscs" is an ambiguous alias in ICU: it opens ibm-1375 with a warning status.
    {"BIG5-HKSCS2008", "BIG5-HKSCS", "big5-hkscs", "Big5"},
};

void put16(std::vector<uint8_t> &out, uint32_t u, bool big_endian)
{
    const uint8_t hi = static_cast<uint8_t>(u >> 8), lo = static_cast<uint8_t>(u);
    out.insert(out.end(), big_endian ? std::initializer_list<uint8_t>{hi, lo}
                                     : std::initializer_list<uint8_t>{lo, hi});
}

void put32(std::vector<uint8_t> &out, uint32_t u, bool big_endian)
{
    // Big-endian shifts run 24, 16, 8, 0 and little-endian ones 0, 8, 16, 24.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(u >> (big_endian ? 24 - 8 * i : 8 * i)));
}

void put_utf8(std::vector<uint8_t> &out, uint32_t u)
{
    if (u < 0x80) {
        out.push_back(static_cast<uint8_t>(u));
        return;
    }
    // Counts the bytes after the lead byte. U+4E00 has two: the lead is 0xE0 | 4 = E4, then come
    // B8 and 80.
    const int trail = u < 0x800 ? 1 : u < 0x10000 ? 2 : 3;
    static constexpr uint8_t lead_bits[] = {0, 0xC0, 0xE0, 0xF0};
    out.push_back(static_cast<uint8_t>(lead_bits[trail] | u >> (6 * trail)));
    for (int i = trail - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(0x80 | ((u >> (6 * i)) & 0x3F)));
}

} // namespace

const form_names &names_of(text_form f)
{
    return all_names[static_cast<int>(f)];
}

bool form_from_module_name(const std::string &name, text_form &f)
{
    for (int i = 0; i < static_cast<int>(std::size(all_names)); ++i)
        if (name == all_names[i].module) {
            f = static_cast<text_form>(i);
            return true;
        }
    return false;
}

std::vector<uint8_t> encode_unicode(text_form f, const std::u32string &text)
{
    std::vector<uint8_t> out;
    for (char32_t cp : text) {
        const uint32_t u = cp;
        switch (f) {
        case text_form::ucs2be:
            if (u > 0xFFFF)
                throw std::invalid_argument("UCS-2 holds no code point above U+FFFF");
            put16(out, u, true);
            break;
        case text_form::utf8:
            put_utf8(out, u);
            break;
        case text_form::utf16be:
        case text_form::utf16le:
            if (u > 0xFFFF) {
                // U+20021 less 0x10000 is 0x10021: its upper bits 0x40 give D840 and its low ten
                // bits 0x21 give DC21. The high surrogate comes first in both byte orders.
                put16(out, 0xD800 + ((u - 0x10000) >> 10), f == text_form::utf16be);
                put16(out, 0xDC00 + ((u - 0x10000) & 0x3FF), f == text_form::utf16be);
            } else {
                put16(out, u, f == text_form::utf16be);
            }
            break;
        case text_form::utf32be:
        case text_form::utf32le:
            put32(out, u, f == text_form::utf32be);
            break;
        case text_form::big5:
            throw std::invalid_argument("Big5-HKSCS is not a Unicode form");
        }
    }
    return out;
}
