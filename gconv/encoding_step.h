/*
 * A step into BIG5-HKSCS2008: always the last of glibc's chain, so it writes
 * straight into the caller's buffer (or at *outbufstart in glibc's
 * re-entrant call from its transliteration).
 */
#ifndef ICV_GCONV_ENCODING_STEP_H
#define ICV_GCONV_ENCODING_STEP_H

#include <gconv.h>
#include <stddef.h>

#include "gconv/step_state.h"

namespace icv_gconv
{

// A call with input. A cut-off unit is left unconsumed (EINVAL). Where the
// output is full before a base letter, the module stops before it; when the
// caller asks for incomplete input to be consumed (glibc's multibyte
// functions: wcrtomb, wcsrtombs, ...) and some room is left, the letter is
// consumed and waits in the state instead, as glibc's own module does.
int encode_input(step_state &s, __gconv_step_data *data, const unsigned char **inptrp,
                 const unsigned char *inend, unsigned char **outbufstart, size_t *irreversible,
                 int consume_incomplete);

// The end of the input: the waiting letter is written on its own. When it
// does not fit, the state keeps it for a call with more room.
int encode_end_of_input(step_state &s, __gconv_step_data *data);

} // namespace icv_gconv

#endif
