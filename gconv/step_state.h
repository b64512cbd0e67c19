/*
 * What the adapter keeps for one glibc step (step->__data, shared by every
 * descriptor that uses the step) and for one descriptor (*data->__statep, 8
 * bytes, zero at iconv_open).
 *
 * A descriptor's state is glibc's own modules' layout of the mbstate_t, which
 * glibc's multibyte functions share with the step: c8rtomb and mbrtoc8 keep
 * bytes of their own in __value and set the top bit of __count, leaving the
 * rest of __count to the step.
 *   __count bits 3-30: one waiting code point (0: none). Encoding, a base
 *     letter (U+00CA or U+00EA) whose bytes were consumed and which waits for
 *     a combining mark; decoding, the second code point of a composed code
 *     whose first one went out, as the target codec's inc (U+0304 or U+030C).
 *   __count bits 0-2, __value.__wchb: decoding, the bytes of a character cut
 *     off at the end of the input, which a caller that asks for incomplete
 *     input to be consumed (mbrtowc) hands over in pieces.
 * mbsinit() is true only when __count is 0, so a waiting code point or kept
 * bytes make the state a shifted one, as with glibc's modules.
 */
#ifndef ICV_GCONV_STEP_STATE_H
#define ICV_GCONV_STEP_STATE_H

#include <gconv.h>
#include <stddef.h>
#include <stdint.h>

#include <atomic>

#include "gconv/handle_pool.h"
#include "gconv/routes.h"
#include "icv/encoding_desc.h"

namespace icv_gconv
{

struct step_state {
    const route &r;
    handle_pool pool;
    // Decoding, the module's codec of the target form: it tells the code
    // points of a composed code apart in the module's output and writes a
    // second one that had to wait.
    const encoding_desc *target_codec;
    // Decoding, the next step's function once it has been found (nullptr
    // before the first call that needs it).
    std::atomic<__gconv_fct> next_step{nullptr};
};

inline constexpr unsigned stored_bytes_mask = 7;
inline constexpr unsigned code_point_shift = 3;
inline constexpr unsigned foreign_bit = 1u << 31; // glibc's c8rtomb and mbrtoc8

inline unsigned count_bits(const __mbstate_t *state)
{
    return static_cast<unsigned>(state->__count);
}

inline void set_count_bits(__mbstate_t *state, unsigned bits)
{
    state->__count = static_cast<int>(bits);
}

inline uint32_t held_code_point(const __mbstate_t *state)
{
    return (count_bits(state) & ~foreign_bit) >> code_point_shift;
}

inline void hold_code_point(__mbstate_t *state, uint32_t code_point)
{
    set_count_bits(state, (count_bits(state) & (foreign_bit | stored_bytes_mask)) |
                              code_point << code_point_shift);
}

// The bytes of a cut-off character kept in the state.
inline size_t stored_byte_count(const __mbstate_t *state)
{
    return count_bits(state) & stored_bytes_mask;
}

inline void store_bytes(__mbstate_t *state, const unsigned char *bytes, size_t n)
{
    for (size_t i = 0; i < n; i++)
        state->__value.__wchb[i] = static_cast<char>(bytes[i]);
    set_count_bits(state, (count_bits(state) & ~stored_bytes_mask) | static_cast<unsigned>(n));
}

// The state with nothing of the step's in it.
inline void clear_step_state(__mbstate_t *state)
{
    set_count_bits(state, count_bits(state) & foreign_bit);
}

} // namespace icv_gconv

#endif
