/*
 * What the adapter keeps for one glibc step (step->__data, shared by every
 * descriptor that uses the step) and for one descriptor (*data->__statep, 8
 * bytes, zero at iconv_open).
 *
 * A descriptor's state is one code point in __statep->__value.__wch (0:
 * none). Encoding, it is a base letter (U+00CA or U+00EA) whose bytes were
 * consumed and which waits for a combining mark; decoding, it is the second
 * code point of a composed code whose first one the next step took.
 */
#ifndef ICV_GCONV_STEP_STATE_H
#define ICV_GCONV_STEP_STATE_H

#include <gconv.h>
#include <stdint.h>

#include "gconv/handle_pool.h"
#include "gconv/routes.h"

namespace icv_gconv
{

struct step_state {
    const route &r;
    handle_pool pool;
};

inline uint32_t held_code_point(const __mbstate_t *state)
{
    return state->__value.__wch;
}

inline void hold_code_point(__mbstate_t *state, uint32_t code_point)
{
    state->__count = 0;
    state->__value.__wch = code_point;
}

} // namespace icv_gconv

#endif
