/*
 * A step out of BIG5-HKSCS2008 into a Unicode form, which the module of that
 * target writes: glibc's INTERNAL (UCS-4 in the host's byte order, the UTF-32
 * module of that byte order), or one of the targets a step leads to directly
 * (routes.h).
 *
 * Into INTERNAL it is the first step of glibc's chain: each round converts
 * into the step's own buffer (data->__outbuf up to __outbufend, which glibc
 * allocated) and hands that to the next step, until the input is used up or
 * a step stops. When the next step stops before the end of what it was given
 * (its output is full, or it meets a character its target lacks), the input
 * is backed up to the character it stopped at, by converting the round again
 * with the output cut there, so that the caller restarts at that character. A
 * composed code decodes to two code points, which the module writes together
 * or not at all; when the next step took the first and stopped before the
 * second, the code is consumed and the second code point waits in the
 * descriptor's state, to be handed over first by the next call.
 *
 * As the last step (a direct target; glibc's multibyte functions and iconv
 * to WCHAR_T into INTERNAL) it writes into the caller's room: with room for
 * the first code point of a composed code but not both, the code is split the
 * same way, and when the caller asks for incomplete input to be consumed
 * (mbrtowc), a character cut off at the end of the input is kept in the state
 * and completed by the next call. A chain after this step never asks for
 * that.
 */
#ifndef ICV_GCONV_DECODING_STEP_H
#define ICV_GCONV_DECODING_STEP_H

#include <gconv.h>
#include <stddef.h>

#include "gconv/step_state.h"

namespace icv_gconv
{

// A call with input; `next` is the next step's function (nullptr when
// this step is the last).
int decode_input(step_state &s, __gconv_step *step, __gconv_step_data *data,
                 const unsigned char **inptrp, const unsigned char *inend,
                 unsigned char **outbufstart, size_t *irreversible, int consume_incomplete,
                 __gconv_fct next);

// The end of the input (do_flush 1): the waiting code point is handed over,
// then the next step ends its input too.
int decode_end_of_input(const step_state &s, __gconv_step *step, __gconv_step_data *data,
                        size_t *irreversible, int consume_incomplete, __gconv_fct next);

} // namespace icv_gconv

#endif
