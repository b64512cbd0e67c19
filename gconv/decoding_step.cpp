// See decoding_step.h.
#include "gconv/decoding_step.h"

#include <string.h>

#include <algorithm>

#include "gconv/call_handle.h"
#include "icv/generic_iconv.h"
#include "internal/icv_assert.h"

namespace icv_gconv
{
namespace
{

// Room for the module's output for one character: two code points.
constexpr size_t character_room = 16;

// Splits the module's output for one character, out[0..n), into its code
// points with the target codec's reader: true when there are two, with the
// bytes of the first in *first and the second as an inc in *second.
bool two_code_points(const step_state &s, const unsigned char *out, size_t n, size_t *first,
                     uint32_t *second)
{
    generic_iconv_state reader{};
    uint32_t inc = 0;
    const int a = n > 0 ? s.target_codec->read_char(&reader, out, n, &inc) : 0;
    if (reader._errno != 0 || a <= 0 || static_cast<size_t>(a) >= n)
        return false;
    const int b = s.target_codec->read_char(&reader, out + a, n - static_cast<size_t>(a), second);
    if (reader._errno != 0 || static_cast<size_t>(a + b) != n)
        return false;
    *first = static_cast<size_t>(a);
    return true;
}

// Writes the waiting code point at *out, if there is one: false when it does
// not fit (it keeps waiting).
bool hand_over_waiting(const step_state &s, __mbstate_t *state, unsigned char **out,
                       const unsigned char *out_end)
{
    const uint32_t waiting = held_code_point(state);
    if (waiting == 0)
        return true;
    generic_iconv_state writer{};
    const int n =
        s.target_codec->output_char(&writer, waiting, *out, static_cast<size_t>(out_end - *out));
    if (n <= 0)
        return false; // ICV_NO_ROOM: the code point came from this form, so it has one
    *out += n;
    hold_code_point(state, 0);
    return true;
}

// The waiting code point, then the module's output for the input.
pass_result decode_pass(const step_state &s, const call_handle &h, __mbstate_t *state,
                        const unsigned char **in, const unsigned char *in_end, unsigned char **out,
                        unsigned char *out_end)
{
    if (!hand_over_waiting(s, state, out, out_end))
        return {__GCONV_FULL_OUTPUT, 0, 0};
    return h.convert(in, in_end, out, out_end);
}

// The character at *in converted alone into out[0..character_room); *in
// moves past it. Returns the bytes written.
size_t convert_character(const step_state &s, const call_handle &h, const unsigned char **in,
                         const unsigned char *in_end, unsigned char *out)
{
    const unsigned char *const code_end =
        in_end - *in > s.r.max_needed_from ? *in + s.r.max_needed_from : in_end;
    unsigned char *out_end = out;
    h.convert(in, code_end, &out_end, out + character_room);
    return static_cast<size_t>(out_end - out);
}

// Converts the round again from its start with the output cut where the next
// step stopped (`taken`), so that the input ends at the same character.
pass_result back_up(const step_state &s, const call_handle &h, __mbstate_t *state,
                    const unsigned char **in, const unsigned char *in_end, unsigned char *out_start,
                    const unsigned char *taken)
{
    unsigned char *out = out_start;
    const pass_result p =
        decode_pass(s, h, state, in, in_end, &out, const_cast<unsigned char *>(taken));
    if (out == taken)
        return p;
    // The next step took the first code point of a composed code: the code
    // is consumed, its second code point waits.
    unsigned char character[character_room];
    const size_t n = convert_character(s, h, in, in_end, character);
    size_t first = 0;
    uint32_t second = 0;
    ICV_ASSERT(two_code_points(s, character, n, &first, &second) &&
                   first == static_cast<size_t>(taken - out) && memcmp(character, out, first) == 0,
               "two_code_points(s, character, n, &first, &second) && first == taken - out && "
               "memcmp(character, out, first) == 0");
    hold_code_point(state, second);
    return p;
}

// The room does not hold all of the code at *in, which the module writes all
// or nothing: when it stands for two code points and the first fits, the
// first is written, the code consumed and the second waits in the state for
// the next call, as glibc's own BIG5-HKSCS does as the last step (mbrtowc has
// room for one wide character). A character of one code point does not fit
// even alone, and stays.
void split_composed_code(const step_state &s, const call_handle &h, __mbstate_t *state,
                         const unsigned char **in, const unsigned char *in_end, unsigned char **out,
                         const unsigned char *out_end)
{
    if (*in == in_end)
        return;
    unsigned char character[character_room];
    const unsigned char *code = *in;
    const size_t n = convert_character(s, h, &code, in_end, character);
    size_t first = 0;
    uint32_t second = 0;
    if (!two_code_points(s, character, n, &first, &second) ||
        first > static_cast<size_t>(out_end - *out))
        return;
    memcpy(*out, character, first);
    *out += first;
    *in = code;
    hold_code_point(state, second);
}

// The module's output for the input, in the caller's room (the last step).
pass_result convert_into_room(const step_state &s, const call_handle &h, __mbstate_t *state,
                              const unsigned char **in, const unsigned char *in_end,
                              unsigned char **out, unsigned char *out_end)
{
    const pass_result p = h.convert(in, in_end, out, out_end);
    if (p.status == __GCONV_FULL_OUTPUT)
        split_composed_code(s, h, state, in, in_end, out, out_end);
    return p;
}

// The character whose first bytes the state keeps, completed with the input:
// __GCONV_EMPTY_INPUT when it is done with and the input goes on.
pass_result complete_stored(const step_state &s, const call_handle &h, __mbstate_t *state,
                            const unsigned char **in, const unsigned char *in_end,
                            unsigned char **out, unsigned char *out_end, int consume_incomplete)
{
    const size_t kept = stored_byte_count(state);
    unsigned char unit[sizeof state->__value.__wchb];
    ICV_ASSERT(kept < sizeof unit && s.r.max_needed_from <= static_cast<int>(sizeof unit),
               "kept < sizeof unit && s.r.max_needed_from <= static_cast<int>(sizeof unit)");
    memcpy(unit, state->__value.__wchb, kept);
    const size_t added = std::min(static_cast<size_t>(in_end - *in),
                                  static_cast<size_t>(s.r.max_needed_from) - kept);
    memcpy(unit + kept, *in, added);
    const unsigned char *u = unit;
    pass_result p = convert_into_room(s, h, state, &u, unit + kept + added, out, out_end);
    const size_t used = static_cast<size_t>(u - unit);
    if (p.status == __GCONV_INCOMPLETE_INPUT && consume_incomplete) {
        store_bytes(state, unit, kept + added);
        *in += added;
        return p;
    }
    if (p.status == __GCONV_FULL_OUTPUT && used == 0)
        return p; // nothing written: the bytes stay kept
    // Done with, or illegal: an illegal unit begins with the kept bytes, and
    // they are dropped so that a caller that goes on is not held there.
    store_bytes(state, nullptr, 0);
    if (used > kept)
        *in += used - kept;
    if (p.status == __GCONV_FULL_OUTPUT && *in < in_end)
        return p;
    if (p.status == __GCONV_FULL_OUTPUT)
        p.status = __GCONV_EMPTY_INPUT;
    return p;
}

// The last step: the waiting code point, the kept bytes, then the input, all
// written into the caller's room. With consume_incomplete a character cut off
// at the end of the input is consumed and kept in the state.
pass_result decode_into_room(const step_state &s, const call_handle &h, __mbstate_t *state,
                             const unsigned char **in, const unsigned char *in_end,
                             unsigned char **out, unsigned char *out_end, int consume_incomplete)
{
    if (!hand_over_waiting(s, state, out, out_end))
        return {__GCONV_FULL_OUTPUT, 0, 0};
    pass_result first{__GCONV_EMPTY_INPUT, 0, 0};
    if (stored_byte_count(state) > 0) {
        first = complete_stored(s, h, state, in, in_end, out, out_end, consume_incomplete);
        if (first.status != __GCONV_EMPTY_INPUT)
            return first;
    }
    pass_result p = convert_into_room(s, h, state, in, in_end, out, out_end);
    if (p.status == __GCONV_INCOMPLETE_INPUT && consume_incomplete) {
        ICV_ASSERT(in_end - *in < s.r.max_needed_from, "in_end - *in < s.r.max_needed_from");
        store_bytes(state, *in, static_cast<size_t>(in_end - *in));
        *in = in_end;
    }
    p.replaced += first.replaced;
    p.skipped += first.skipped;
    return p;
}

} // namespace

int decode_input(step_state &s, __gconv_step *step, __gconv_step_data *data,
                 const unsigned char **inptrp, const unsigned char *inend,
                 unsigned char **outbufstart, size_t *irreversible, int consume_incomplete,
                 __gconv_fct next)
{
    const call_handle h(s, data->__flags, 0);
    if (!h.ok())
        return __GCONV_ILLEGAL_DESCRIPTOR; // glibc has no status for lack of memory
    size_t lost = 0;
    int status;
    if (next == nullptr || outbufstart != nullptr) {
        // The last step, or a re-entrant call: the output stays where it is written.
        unsigned char *out = outbufstart != nullptr ? *outbufstart : data->__outbuf;
        const pass_result p = decode_into_room(s, h, data->__statep, inptrp, inend, &out,
                                               data->__outbufend, consume_incomplete);
        lost = p.replaced + p.skipped;
        status = p.status;
        if (outbufstart != nullptr) {
            *outbufstart = out;
        } else {
            data->__outbuf = out;
            ++data->__invocation_counter;
        }
    } else {
        bool skipped = false;
        do {
            const unsigned char *const round_in = *inptrp;
            const __mbstate_t round_state = *data->__statep;
            unsigned char *const out_start = data->__outbuf;
            unsigned char *out = out_start;
            pass_result p =
                decode_pass(s, h, data->__statep, inptrp, inend, &out, data->__outbufend);
            ++data->__invocation_counter;
            status = p.status;
            if (out > out_start) {
                const unsigned char *taken = out_start;
                const int result = next(step + 1, data + 1, &taken, out, nullptr, irreversible, 0,
                                        consume_incomplete);
                if (result != __GCONV_EMPTY_INPUT) {
                    if (taken != out) {
                        *inptrp = round_in;
                        *data->__statep = round_state;
                        p = back_up(s, h, data->__statep, inptrp, inend, out_start, taken);
                    }
                    status = result;
                } else if (status == __GCONV_FULL_OUTPUT) {
                    status = __GCONV_OK; // all handed over: another round
                }
            }
            lost += p.replaced + p.skipped;
            skipped = skipped || p.skipped > 0;
        } while (status == __GCONV_OK);
        // Skipped units are reported at the end, as glibc's modules do.
        if (status == __GCONV_EMPTY_INPUT && skipped)
            status = __GCONV_ILLEGAL_INPUT;
    }
    if (irreversible != nullptr)
        *irreversible += lost;
    return status;
}

int decode_end_of_input(const step_state &s, __gconv_step *step, __gconv_step_data *data,
                        size_t *irreversible, int consume_incomplete, __gconv_fct next)
{
    if (next == nullptr) {
        return hand_over_waiting(s, data->__statep, &data->__outbuf, data->__outbufend)
                   ? __GCONV_OK
                   : __GCONV_FULL_OUTPUT;
    }
    if (held_code_point(data->__statep) != 0) {
        unsigned char *out = data->__outbuf;
        const __mbstate_t before = *data->__statep;
        hand_over_waiting(s, data->__statep, &out, data->__outbufend);
        const unsigned char *taken = data->__outbuf;
        const int result =
            next(step + 1, data + 1, &taken, out, nullptr, irreversible, 0, consume_incomplete);
        if (taken != out)
            *data->__statep = before;
        if (result != __GCONV_EMPTY_INPUT)
            return result;
    }
    return next(step + 1, data + 1, nullptr, nullptr, nullptr, irreversible, 1, consume_incomplete);
}

} // namespace icv_gconv
