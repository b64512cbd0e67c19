// Inputs that between them take every path of the conversion: ASCII,
// two-byte characters, the four composed characters and their base letters
// followed by anything, replacement, both hex strings, hex restore, illegal
// and cut-off units, NUL and byte-order marks. Each vector also states, pass
// by pass, what the conversion does with it: the input a pass commits, the
// bytes it writes (all or nothing), what it adds to the count, and whether
// its bytes wait in the handle for the end-of-input call. From that the exact
// effect of any output room follows (expect_with_room).
#ifndef ICV_TESTS_RELIABILITY_TEST_VECTORS_H
#define ICV_TESTS_RELIABILITY_TEST_VECTORS_H

#include <vector>

#include "reliability_support.h"

// One pass of the conversion loop.
struct pass_effect {
    size_t in;            // input bytes the pass commits
    bytes out;            // what it writes, all or nothing
    int count = 0;        // non-identical characters it counts
    bool pending = false; // consumed now, written by the end-of-input call
};

struct test_vector {
    const char *name;
    uint32_t flags;
    bytes input;
    std::vector<pass_effect> passes;
    int end_err = 0; // error at the character after the last pass: 0, EILSEQ, EINVAL
};

inline bytes hexstr(const char *prefix, unsigned char hi, unsigned char lo)
{
    static const char digits[] = "0123456789ABCDEF";
    bytes s;
    for (unsigned char b : {hi, lo}) {
        s += prefix;
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

inline pass_effect one(size_t in, bytes out, int count = 0)
{
    return {in, std::move(out), count};
}
inline pass_effect waits(size_t in, bytes out)
{
    return {in, std::move(out), 0, true};
}
// One ASCII character per pass.
inline std::vector<pass_effect> ascii_passes(const std::string &text)
{
    std::vector<pass_effect> v;
    for (char c : text)
        v.push_back(one(2, bytes(1, c)));
    return v;
}
template <typename... More>
inline std::vector<pass_effect> cat(std::vector<pass_effect> a, const More &...more)
{
    (a.insert(a.end(), more.begin(), more.end()), ...);
    return a;
}

// Runs long enough for the pair's block conversion of plain characters.
inline const std::string LONG_TEXT = "The quick brown fox jumps over the lazy dog";
inline bytes cjk_run_input(int n)
{
    bytes b;
    for (int i = 0; i < n; i++)
        b += ucs2({i % 3 == 0 ? 0x4E00u : i % 3 == 1 ? 0x3000u : 0x00A2u});
    return b;
}
inline std::vector<pass_effect> cjk_run_passes(int n)
{
    std::vector<pass_effect> v;
    for (int i = 0; i < n; i++)
        v.push_back(one(2, i % 3 == 0 ? "\xA4\x40" : i % 3 == 1 ? "\xA1\x40" : "\xA2\x46"));
    return v;
}

inline const std::vector<test_vector> &test_vectors()
{
    static const std::vector<test_vector> v = {
        {"long_ascii", 0, ucs2_text(LONG_TEXT), ascii_passes(LONG_TEXT)},
        {"long_two_byte", 0, cjk_run_input(21), cjk_run_passes(21)},
        {"long_ascii_then_cut_unit", 0, ucs2_text(LONG_TEXT) + bytes(1, '\0'),
         ascii_passes(LONG_TEXT), EINVAL},
        {"long_ascii_then_illegal", 0, ucs2_text(LONG_TEXT) + ucs2({0xDBFF}) + ucs2_text(LONG_TEXT),
         ascii_passes(LONG_TEXT), EILSEQ},
        {"long_runs_between_specials", CVB_NONID_TO_HEX,
         ucs2_text(LONG_TEXT) + cjk_run_input(17) + ucs2({0x00CA, 0x0304, 0x0000}) +
             ucs2_text(LONG_TEXT) + ucs2({0x02CD}) + cjk_run_input(18) + ucs2({0x00EA}),
         cat(ascii_passes(LONG_TEXT), cjk_run_passes(17),
             std::vector<pass_effect>{one(4, "\x88\x62"), one(2, bytes(1, '\0'))},
             ascii_passes(LONG_TEXT),
             std::vector<pass_effect>{one(2, hexstr("NI--", 0x02, 0xCD), 1)}, cjk_run_passes(18),
             std::vector<pass_effect>{waits(2, "\x88\xA7")})},
        {"ascii", 0, ucs2_text("Hi!"), ascii_passes("Hi!")},
        {"two_byte",
         0,
         ucs2({0x4E00, 0x3000, 0x00A2}),
         {one(2, "\xA4\x40"), one(2, "\xA1\x40"), one(2, "\xA2\x46")}},
        {"ascii_and_two_byte",
         0,
         ucs2({0x41, 0x4E00, 0x42}),
         {one(2, "A"), one(2, "\xA4\x40"), one(2, "B")}},
        {"composed_ea_0304", 0, ucs2({0x00EA, 0x0304}), {one(4, "\x88\xA3")}},
        {"composed_ea_030c", 0, ucs2({0x00EA, 0x030C}), {one(4, "\x88\xA5")}},
        {"composed_ca_0304", 0, ucs2({0x00CA, 0x0304}), {one(4, "\x88\x62")}},
        {"composed_ca_030c", 0, ucs2({0x00CA, 0x030C}), {one(4, "\x88\x64")}},
        {"ca_then_ascii", 0, ucs2({0x00CA, 0x41}), {one(2, "\x88\x66"), one(2, "A")}},
        {"ea_then_two_byte", 0, ucs2({0x00EA, 0x4E00}), {one(2, "\x88\xA7"), one(2, "\xA4\x40")}},
        {"ca_then_composed",
         0,
         ucs2({0x00CA, 0x00EA, 0x0304}),
         {one(2, "\x88\x66"), one(4, "\x88\xA3")}},
        {"ca_mark_then_mark_in_one_call",
         0,
         ucs2({0x00CA, 0xFEFF, 0x0304}),
         {one(2, "\x88\x66"), one(2, ""), one(2, "?", 1)}},
        {"ca_at_end", 0, ucs2({0x41, 0x00CA}), {one(2, "A"), waits(2, "\x88\x66")}},
        {"ea_mark_at_end", 0, ucs2({0x00EA, 0xFEFF}), {waits(4, "\x88\xA7")}},
        {"ca_ca", 0, ucs2({0x00CA, 0x00CA}), {one(2, "\x88\x66"), waits(2, "\x88\x66")}},
        {"ca_then_illegal", 0, ucs2({0x00CA, 0xD800}), {one(2, "\x88\x66")}, EILSEQ},
        {"ca_then_cut_unit", 0, bytes("\x00\xCA\x03", 3), {waits(2, "\x88\x66")}, EINVAL},
        {"ca_illegal_mark_dropped",
         CVB_ILLEGAL_DROP,
         ucs2({0x00CA, 0xD800, 0x0304}),
         {one(2, "\x88\x66"), one(2, ""), one(2, "?", 1)}},
        {"ca_composed_then_ea_composed",
         0,
         ucs2({0x00CA, 0x030C, 0x00EA, 0x030C}),
         {one(4, "\x88\x64"), one(4, "\x88\xA5")}},
        {"mark_alone", 0, ucs2({0x0304}), {one(2, "?", 1)}},
        {"unmapped_counted_twice", 0, ucs2({0x0304, 0x02CD}), {one(2, "?", 1), one(2, "?", 1)}},
        {"illegal_replaced",
         CVB_ILLEGAL_SUBST,
         ucs2({0x41, 0xD800, 0x42}),
         {one(2, "A"), one(2, "?"), one(2, "B")}},
        {"illegal_to_hex",
         CVB_ILLEGAL_TO_HEX,
         ucs2({0xD800, 0xFFFE}),
         {one(2, hexstr("IL--", 0xD8, 0x00)), one(2, hexstr("IL--", 0xFF, 0xFE))}},
        {"nonid_to_hex",
         CVB_NONID_TO_HEX,
         ucs2({0x41, 0x0304}),
         {one(2, "A"), one(2, hexstr("NI--", 0x03, 0x04), 1)}},
        {"nonid_dropped", CVB_NONID_DROP, ucs2({0x0304, 0x41}), {one(2, "", 1), one(2, "A")}},
        {"both_hex_strings",
         CVB_ILLEGAL_TO_HEX | CVB_NONID_TO_HEX,
         ucs2({0xDFFF, 0x0304}),
         {one(2, hexstr("IL--", 0xDF, 0xFF)), one(2, hexstr("NI--", 0x03, 0x04), 1)}},
        {"replacement_before_hex",
         CVB_ILLEGAL_SUBST | CVB_ILLEGAL_TO_HEX,
         ucs2({0xD800}),
         {one(2, "?")}},
        {"nonid_hex_before_translit",
         CVB_NONID_TO_HEX | CVB_TRANSLIT,
         ucs2({0x02CD}),
         {one(2, hexstr("NI--", 0x02, 0xCD), 1)}},
        {"drop_before_all",
         CVB_ILLEGAL_SUBST | CVB_ILLEGAL_DROP | CVB_ILLEGAL_TO_HEX | CVB_NONID_DROP |
             CVB_NONID_TO_HEX | CVB_TRANSLIT,
         ucs2({0x0304, 0xD800, 0x41}),
         {one(2, "", 1), one(2, ""), one(2, "A")}},
        {"hex_restore", CVB_ILLEGAL_FROM_HEX, ucs2_text("IL--41"), {one(12, "A")}},
        {"hex_restore_lower_case",
         CVB_ILLEGAL_FROM_HEX | CVB_NONID_FROM_HEX,
         ucs2_text("NI--ff"),
         {one(12, "\xFF")}},
        {"hex_restore_not_digits", CVB_NONID_FROM_HEX, ucs2_text("NI--az"), ascii_passes("NI--az")},
        {"hex_restore_after_text", CVB_ILLEGAL_FROM_HEX, ucs2_text("ILIL--41"),
         cat(ascii_passes("IL"), std::vector<pass_effect>{one(12, "A")})},
        {"hex_restore_waits",
         CVB_ILLEGAL_FROM_HEX,
         ucs2_text("AIL"),
         {one(2, "A"), waits(4, "IL")}},
        {"hex_restore_waits_five", CVB_NONID_FROM_HEX, ucs2_text("NI--4"), {waits(10, "NI--4")}},
        {"hex_restore_cut_unit", CVB_ILLEGAL_FROM_HEX, ucs2_text("IL-") + bytes(1, '\0'),
         ascii_passes("IL-"), EINVAL},
        {"ca_then_hex_restore",
         CVB_ILLEGAL_FROM_HEX,
         ucs2({0x00CA}) + ucs2_text("IL--41"),
         {one(2, "\x88\x66"), one(12, "A")}},
        {"illegal_unit", 0, ucs2({0x41, 0xDC00, 0x42}), {one(2, "A")}, EILSEQ},
        {"illegal_first", 0, ucs2({0xFFFF, 0x41}), {}, EILSEQ},
        {"cut_unit", 0, bytes("\x00\x41\x00", 3), {one(2, "A")}, EINVAL},
        {"single_byte", 0, bytes("\x41", 1), {}, EINVAL},
        {"nul", 0, ucs2({0x41, 0x0000, 0x42}), {one(2, "A"), one(2, bytes(1, '\0')), one(2, "B")}},
        {"byte_order_mark_first", 0, ucs2({0xFEFF, 0x41}), {one(2, ""), one(2, "A")}},
        {"byte_order_marks_only", 0, ucs2({0xFEFF, 0xFEFF}), {one(2, ""), one(2, "")}},
        {"reversed_mark_dropped",
         CVB_ILLEGAL_DROP,
         ucs2({0xFFFE, 0x41}),
         {one(2, ""), one(2, "A")}},
        {"mixed",
         0,
         ucs2({0x41, 0x00CA, 0x0304, 0x4E00, 0xFEFF, 0x00EA, 0x41, 0x0304, 0x0000, 0x02CD, 0x3000,
               0x00EA}),
         {one(2, "A"), one(4, "\x88\x62"), one(2, "\xA4\x40"), one(2, ""), one(2, "\x88\xA7"),
          one(2, "A"), one(2, "?", 1), one(2, bytes(1, '\0')), one(2, "?", 1), one(2, "\xA1\x40"),
          waits(2, "\x88\xA7")}},
        {"mixed_with_hex",
         CVB_ILLEGAL_TO_HEX | CVB_NONID_TO_HEX,
         ucs2({0x00EA, 0xD800, 0x030C, 0x00CA, 0x030C, 0xFEFF, 0x02CD, 0x41}),
         {one(2, "\x88\xA7"), one(2, hexstr("IL--", 0xD8, 0x00)),
          one(2, hexstr("NI--", 0x03, 0x0C), 1), one(4, "\x88\x64"), one(2, ""),
          one(2, hexstr("NI--", 0x02, 0xCD), 1), one(2, "A")}},
    };
    return v;
}

// Test names already say which vector; keep gtest from dumping the record.
inline void PrintTo(const test_vector &v, std::ostream *os)
{
    *os << v.name;
}

// What one call with all the input and `room` bytes of output, followed (when
// it succeeds) by an end-of-input call with the room that is left, must do.
struct expected_calls {
    bool call_ok;
    int call_err; // E2BIG, EILSEQ, EINVAL when !call_ok
    size_t consumed;
    uint64_t count;
    bytes written; // by the call
    bool eoi_ok;   // the end-of-input call (made only after a successful call)
    bytes eoi_written;
};

// A pass starts only while output room is left; it writes its bytes whole or
// stops the call with E2BIG; a call whose output is exactly full with input
// left fails with E2BIG.
inline expected_calls expect_with_room(const test_vector &v, size_t room)
{
    expected_calls e{true, 0, 0, 0, {}, true, {}};
    bytes pending;
    for (const pass_effect &p : v.passes) {
        if (room == 0 || (!p.pending && p.out.size() > room)) {
            e.call_ok = false;
            e.call_err = E2BIG;
            return e;
        }
        e.consumed += p.in;
        e.count += (uint64_t)p.count;
        if (p.pending) {
            pending = p.out;
        } else {
            e.written += p.out;
            room -= p.out.size();
        }
    }
    if (v.end_err != 0) {
        e.call_ok = false;
        e.call_err = room == 0 ? E2BIG : v.end_err;
        return e;
    }
    if (pending.size() > room)
        e.eoi_ok = false;
    else
        e.eoi_written = pending;
    return e;
}

inline size_t needed_room(const test_vector &v)
{
    size_t n = 0;
    for (const pass_effect &p : v.passes)
        n += p.out.size();
    return n;
}

#endif
