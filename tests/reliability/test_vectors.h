// Inputs that between them take every path of the conversion: ASCII,
// two-byte characters, the four composed characters and their base letters
// followed by anything, replacement, both hex strings, hex restore, illegal
// and cut-off characters, NUL and byte-order marks. Each vector also states,
// pass by pass, what the conversion does with it: the input a pass commits,
// the bytes it writes (all or nothing), what it adds to the count, and
// whether its bytes wait in the handle for the end-of-input call. From that
// the exact effect of any output room follows (expect_with_room).
//
// The vectors are written once in code points and the facts of the forms,
// and built for every module under test in its own two forms; a vector
// that needs what a module's forms lack (a byte-order mark, a
// non-identical character) is left out for that module.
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
    std::string name;
    uint32_t flags;
    bytes input;
    std::vector<pass_effect> passes;
    int end_err = 0; // error at the character after the last pass: 0, EILSEQ, EINVAL
};

struct module_vector {
    const module_under_test *module;
    std::string name;
    test_vector v;
};

// Test names already say which vector; keep gtest from dumping the record.
inline void PrintTo(const module_vector &mv, std::ostream *os)
{
    *os << mv.module->test_name() << " " << mv.name;
}

// Builds a module's vectors from pieces of input and the passes they take.
class vector_builder
{
public:
    // A piece of input and its passes; `possible` is false when the module's
    // forms cannot express it.
    struct piece {
        bytes in;
        std::vector<pass_effect> passes;
        bool possible = true;
    };

    explicit vector_builder(const module_under_test &m)
        : src(m.from_form()), dst(m.to_form()), composes(m.composes()),
          nonid_cp(m.non_identical_char())
    {
    }

    const text_form &src, &dst;
    const bool composes;
    const std::optional<uint32_t> nonid_cp;

    // A character converted as it is.
    piece ch(uint32_t cp) const
    {
        const bytes in = src.encode(cp), out = dst.encode(cp);
        return {in, {{in.size(), out}}, !in.empty() && !out.empty() && src.has(cp)};
    }
    piece text(const std::string &ascii) const
    {
        piece p;
        for (char c : ascii)
            p = p + ch((unsigned char)c);
        return p;
    }
    piece run(const std::vector<uint32_t> &cps) const
    {
        piece p;
        for (uint32_t cp : cps)
            p = p + ch(cp);
        return p;
    }
    // A base letter with its combining mark: one character.
    piece composed(uint32_t base, uint32_t mark) const
    {
        const bytes in = src.text({base, mark});
        return {in, {{in.size(), dst.text({base, mark})}}};
    }
    // A base letter that nothing follows in the call: when the source
    // composes it waits in the handle for the end-of-input call.
    piece letter_at_end(uint32_t base) const
    {
        piece p = ch(base);
        p.passes.back().pending = composes;
        return p;
    }
    // The byte-order mark, read as no character; absent in `optional` use.
    piece mark() const
    {
        const bytes &m = src.byte_order_mark;
        return {m, {{m.size(), ""}}, !m.empty()};
    }
    piece optional_mark() const
    {
        piece p = mark();
        return p.possible ? p : piece{};
    }
    // A combining mark that follows no letter: no form in the target, so
    // replaced and counted.
    piece lone_mark(uint32_t cp) const
    {
        const bytes in = src.encode(cp);
        return {in, {{in.size(), dst.replacement, 1}}, composes && !in.empty()};
    }
    // The source's ill-formed unit, with what the flags make of it.
    piece illegal(const bytes &out) const
    {
        return {src.illegal_unit, {{src.illegal_unit.size(), out}}};
    }
    bytes illegal_hex() const { return dst.ascii(hex_replacement("IL--", src.illegal_unit)); }
    // A character without a form in the target, counted, with what the
    // flags make of it.
    piece nonid(bytes (vector_builder::*out)() const) const
    {
        if (!nonid_cp)
            return {{}, {}, false};
        const bytes in = src.encode(*nonid_cp);
        return {in, {{in.size(), (this->*out)(), 1}}};
    }
    bytes replaced() const { return dst.replacement; }
    bytes dropped() const { return {}; }
    bytes nonid_hex() const
    {
        return nonid_cp ? dst.ascii(hex_replacement("NI--", src.encode(*nonid_cp))) : bytes();
    }
    // Hex text in the source that the restore turns into the byte `b`: one
    // pass, the byte written as it is.
    piece restored(const std::string &text, char b) const
    {
        const bytes in = src.ascii(text);
        return {in, {{in.size(), bytes(1, b)}}};
    }
    // Text held back as a possible hex sequence, written at the end of input.
    piece held(const std::string &text) const
    {
        const bytes in = src.ascii(text);
        return {in, {{in.size(), dst.ascii(text), 0, true}}};
    }
    piece cut() const { return {src.cut_unit, {}}; }

    friend piece operator+(piece a, const piece &b)
    {
        a.in += b.in;
        a.passes.insert(a.passes.end(), b.passes.begin(), b.passes.end());
        a.possible = a.possible && b.possible;
        return a;
    }
};

inline const std::string LONG_TEXT = "The quick brown fox jumps over the lazy dog";

// Runs long enough for a fast path's block conversion of plain characters.
inline std::vector<uint32_t> cjk_run(int n)
{
    std::vector<uint32_t> v;
    for (int i = 0; i < n; i++)
        v.push_back(i % 3 == 0 ? 0x4E00u : i % 3 == 1 ? 0x3000u : 0x00A2u);
    return v;
}

inline std::vector<test_vector> vectors_of(const module_under_test &m)
{
    const vector_builder b(m);
    using vb = vector_builder;
    struct row {
        const char *name;
        uint32_t flags;
        vb::piece p;
        int end_err = 0;
    };
    const uint32_t CA = 0x00CA, EA = 0x00EA, MACRON = 0x0304, CARON = 0x030C;
    const row rows[] = {
        {"long_ascii", 0, b.text(LONG_TEXT)},
        {"long_two_byte", 0, b.run(cjk_run(21))},
        {"long_ascii_then_cut_unit", 0, b.text(LONG_TEXT) + b.cut(), EINVAL},
        {"long_ascii_then_illegal", 0,
         b.text(LONG_TEXT) + vb::piece{b.src.illegal_unit + b.src.ascii(LONG_TEXT), {}}, EILSEQ},
        {"long_runs_between_specials", CVB_NONID_TO_HEX,
         b.text(LONG_TEXT) + b.run(cjk_run(17)) + b.composed(CA, MACRON) + b.ch(0) +
             b.text(LONG_TEXT) + b.nonid(&vb::nonid_hex) + b.run(cjk_run(18)) +
             b.letter_at_end(EA)},
        {"ascii", 0, b.text("Hi!")},
        {"two_byte", 0, b.run({0x4E00, 0x3000, 0x00A2})},
        {"ascii_and_two_byte", 0, b.run({0x41, 0x4E00, 0x42})},
        {"composed_ea_0304", 0, b.composed(EA, MACRON)},
        {"composed_ea_030c", 0, b.composed(EA, CARON)},
        {"composed_ca_0304", 0, b.composed(CA, MACRON)},
        {"composed_ca_030c", 0, b.composed(CA, CARON)},
        {"ca_then_ascii", 0, b.run({CA, 0x41})},
        {"ea_then_two_byte", 0, b.run({EA, 0x4E00})},
        {"ca_then_composed", 0, b.ch(CA) + b.composed(EA, MACRON)},
        {"ca_mark_then_nonid_in_one_call", 0, b.ch(CA) + b.mark() + b.nonid(&vb::replaced)},
        {"ca_at_end", 0, b.ch(0x41) + b.letter_at_end(CA)},
        {"ca_ca", 0, b.ch(CA) + b.letter_at_end(CA)},
        {"ca_then_illegal", 0, b.ch(CA) + vb::piece{b.src.illegal_unit, {}}, EILSEQ},
        {"ca_then_cut_unit", 0, b.letter_at_end(CA) + b.cut(), EINVAL},
        {"ca_illegal_nonid_dropped", CVB_ILLEGAL_DROP,
         b.ch(CA) + b.illegal("") + b.nonid(&vb::replaced)},
        {"ca_composed_then_ea_composed", 0, b.composed(CA, CARON) + b.composed(EA, CARON)},
        {"nonid_alone", 0, b.nonid(&vb::replaced)},
        {"nonid_counted_twice", 0, b.nonid(&vb::replaced) + b.nonid(&vb::replaced)},
        {"illegal_replaced", CVB_ILLEGAL_SUBST, b.ch(0x41) + b.illegal(b.replaced()) + b.ch(0x42)},
        {"illegal_to_hex", CVB_ILLEGAL_TO_HEX,
         b.illegal(b.illegal_hex()) + b.illegal(b.illegal_hex())},
        {"nonid_to_hex", CVB_NONID_TO_HEX, b.ch(0x41) + b.nonid(&vb::nonid_hex)},
        {"nonid_dropped", CVB_NONID_DROP, b.nonid(&vb::dropped) + b.ch(0x41)},
        {"both_hex_strings", CVB_ILLEGAL_TO_HEX | CVB_NONID_TO_HEX,
         b.illegal(b.illegal_hex()) + b.nonid(&vb::nonid_hex)},
        {"replacement_before_hex", CVB_ILLEGAL_SUBST | CVB_ILLEGAL_TO_HEX, b.illegal(b.replaced())},
        {"nonid_hex_before_translit", CVB_NONID_TO_HEX | CVB_TRANSLIT, b.nonid(&vb::nonid_hex)},
        {"drop_before_all",
         CVB_ILLEGAL_SUBST | CVB_ILLEGAL_DROP | CVB_ILLEGAL_TO_HEX | CVB_NONID_DROP |
             CVB_NONID_TO_HEX | CVB_TRANSLIT,
         b.nonid(&vb::dropped) + b.illegal("") + b.ch(0x41)},
        {"hex_restore", CVB_ILLEGAL_FROM_HEX, b.restored("IL--41", 0x41)},
        {"hex_restore_lower_case", CVB_ILLEGAL_FROM_HEX | CVB_NONID_FROM_HEX,
         b.restored("NI--ff", (char)0xFF)},
        {"hex_restore_not_digits", CVB_NONID_FROM_HEX, b.text("NI--az")},
        {"hex_restore_after_text", CVB_ILLEGAL_FROM_HEX, b.text("IL") + b.restored("IL--41", 0x41)},
        {"hex_restore_after_false_start", CVB_ILLEGAL_FROM_HEX | CVB_NONID_FROM_HEX,
         b.text("N") + b.restored("IL--41", 0x41) + b.text("IL--4") + b.restored("IL--42", 0x42) +
             b.text("NI-") + b.restored("NI--43", 0x43)},
        {"hex_restore_waits", CVB_ILLEGAL_FROM_HEX, b.ch('A') + b.held("IL")},
        {"hex_restore_waits_five", CVB_NONID_FROM_HEX, b.held("NI--4")},
        {"hex_restore_cut_unit", CVB_ILLEGAL_FROM_HEX, b.held("IL-") + b.cut(), EINVAL},
        {"ca_then_hex_restore", CVB_ILLEGAL_FROM_HEX, b.ch(CA) + b.restored("IL--41", 0x41)},
        {"illegal_unit", 0, b.ch(0x41) + vb::piece{b.src.illegal_unit + b.src.encode(0x42), {}},
         EILSEQ},
        {"illegal_first", 0, vb::piece{b.src.illegal_unit + b.src.encode(0x41), {}}, EILSEQ},
        {"cut_unit", 0, b.ch(0x41) + b.cut(), EINVAL},
        {"cut_alone", 0, b.cut(), EINVAL},
        {"nul", 0, b.run({0x41, 0, 0x42})},
        {"illegal_dropped", CVB_ILLEGAL_DROP, b.illegal("") + b.ch(0x41)},
        {"byte_order_mark_first", 0, b.mark() + b.ch(0x41)},
        {"byte_order_marks_only", 0, b.mark() + b.mark()},
        {"ea_mark_at_end", 0,
         b.src.byte_order_mark_keeps_letter_waiting
             ? vb::piece{b.src.encode(EA) + b.src.byte_order_mark,
                         {{b.src.encode(EA).size() + b.src.byte_order_mark.size(), b.dst.encode(EA),
                           0, true}},
                         !b.src.byte_order_mark.empty()}
             : b.ch(EA) + b.mark()},
        {"mixed", 0,
         b.ch(0x41) + b.composed(CA, MACRON) + b.ch(0x4E00) + b.optional_mark() + b.ch(EA) +
             b.ch(0x41) + b.nonid(&vb::replaced) + b.ch(0) + b.nonid(&vb::replaced) + b.ch(0x3000) +
             b.letter_at_end(EA)},
        {"mixed_with_hex", CVB_ILLEGAL_TO_HEX | CVB_NONID_TO_HEX,
         b.ch(EA) + b.illegal(b.illegal_hex()) + b.nonid(&vb::nonid_hex) + b.composed(CA, CARON) +
             b.optional_mark() + b.nonid(&vb::nonid_hex) + b.ch(0x41)},
    };
    std::vector<test_vector> v;
    for (const row &r : rows)
        if (r.p.possible)
            v.push_back({r.name, r.flags, r.p.in, r.p.passes, r.end_err});
    // U+FEFF after each letter of the composition rows, before each mark and
    // letter of them: the letter is written alone.
    const auto name_of = [&](uint32_t cp) {
        return cp == CA ? "ca" : cp == EA ? "ea" : cp == MACRON ? "0304" : "030c";
    };
    for (uint32_t letter : {CA, EA})
        for (uint32_t next : {MACRON, CARON, CA, EA}) {
            const vb::piece p =
                b.ch(letter) + b.mark() +
                (is_composition_base(next) ? b.letter_at_end(next) : b.lone_mark(next));
            if (p.possible)
                v.push_back(
                    {std::string(name_of(letter)) + "_mark_" + name_of(next), 0, p.in, p.passes});
        }
    // UCS-2's own rules: U+FFFE is illegal in it, not a reversed mark.
    if (&b.src == &ucs2be_form())
        v.push_back({"reversed_mark_dropped", CVB_ILLEGAL_DROP, b.src.text({0xFFFE, 0x41}),
                     (vb::piece{hex("FF FE"), {{2, ""}}} + b.ch(0x41)).passes});
    return v;
}

inline const std::vector<module_vector> &module_vectors()
{
    static const std::vector<module_vector> all = [] {
        std::vector<module_vector> a;
        for (const module_under_test &m : modules_under_test())
            for (test_vector &v : vectors_of(m))
                a.push_back({&m, v.name, std::move(v)});
        return a;
    }();
    return all;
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
