// The encoding forms a module reads or writes, as the tests see them: an
// encoder of code points to bytes written here (independent of the module's
// codecs) and the facts about the form that test cases need.
#ifndef ICV_TESTS_SUPPORT_TEXT_FORMS_H
#define ICV_TESTS_SUPPORT_TEXT_FORMS_H

#include <stddef.h>
#include <stdint.h>

#include <initializer_list>
#include <string_view>
#include <vector>

#include "byte_text.h"

struct text_form {
    const char *name; // as in module names: "UTF-16LE"
    // One code point as the form writes it; empty when it has none. The
    // UCS-2 and UTF-16 encoders also write a lone surrogate (to build
    // ill-formed input).
    bytes (*encode)(uint32_t cp);
    // Whether a reader of the form accepts the code point as a character.
    bool (*has)(uint32_t cp);
    size_t ascii_width;    // bytes of an ASCII character
    bytes illegal_unit;    // an ill-formed unit, whole: one illegal character
    bytes cut_unit;        // the start of a character, cut short by the end of the input
    size_t longest_cut;    // the most bytes a character cut short can have
    bytes byte_order_mark; // U+FEFF, which a reader drops; empty: no such character
    bytes replacement;     // written for a character without a form in the target
    bool is_unicode;       // a Unicode form (the source side composes)
    // Read by its module, a byte-order mark at a call boundary leaves a
    // letter waiting for its combining mark (UCS-2BE), though within one call
    // it ends the sequence; elsewhere it ends it wherever the input is cut.
    bool byte_order_mark_keeps_letter_waiting;

    // Code points as one text; for Big5-HKSCS the four base letter and
    // combining mark sequences become their one code.
    bytes text(std::initializer_list<uint32_t> cps) const { return text(std::vector(cps)); }
    bytes text(const std::vector<uint32_t> &cps) const;
    // ASCII text in the form.
    bytes ascii(std::string_view s) const;
};

const text_form &ucs2be_form();
const text_form &big5hkscs_form();
// The form of the given module-name half ("UTF-8"); aborts on an unknown name.
const text_form &form_named(std::string_view name);

// The four Big5-HKSCS characters that Unicode writes as a base letter and a
// combining mark.
struct composed_char {
    uint32_t base, mark, code;
};
inline constexpr composed_char COMPOSED_CHARS[] = {
    {0x00CA, 0x0304, 0x8862},
    {0x00CA, 0x030C, 0x8864},
    {0x00EA, 0x0304, 0x88A3},
    {0x00EA, 0x030C, 0x88A5},
};
inline bool is_composition_base(uint32_t cp)
{
    return cp == 0x00CA || cp == 0x00EA;
}

#endif
