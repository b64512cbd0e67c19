// See encoding_step.h.
#include "gconv/encoding_step.h"

#include "gconv/call_handle.h"

namespace icv_gconv
{

int encode_input(step_state &s, __gconv_step_data *data, const unsigned char **inptrp,
                 const unsigned char *inend, unsigned char **outbufstart, size_t *irreversible,
                 int consume_incomplete)
{
    unsigned char *out = outbufstart != nullptr ? *outbufstart : data->__outbuf;
    const call_handle h(s, data->__flags, held_code_point(data->__statep));
    if (!h.ok())
        return __GCONV_ILLEGAL_DESCRIPTOR; // glibc has no status for lack of memory
    const pass_result p = h.convert(inptrp, inend, &out, data->__outbufend);
    // glibc's own module reads a character only while some room is left.
    if (p.status == __GCONV_FULL_OUTPUT && consume_incomplete && out < data->__outbufend)
        h.take_letter_at(inptrp, inend);
    hold_code_point(data->__statep, h.letter());
    if (irreversible != nullptr)
        *irreversible += p.replaced + p.skipped;
    if (outbufstart != nullptr) {
        // A re-entrant call: the caller takes the output position from here.
        *outbufstart = out;
    } else {
        data->__outbuf = out;
        ++data->__invocation_counter;
    }
    return p.status;
}

int encode_end_of_input(step_state &s, __gconv_step_data *data)
{
    ++data->__invocation_counter;
    // With no letter held there is nothing to write, so no handle is needed.
    if (held_code_point(data->__statep) == 0)
        return __GCONV_OK;
    const call_handle h(s, data->__flags, held_code_point(data->__statep));
    if (!h.ok())
        return __GCONV_ILLEGAL_DESCRIPTOR;
    const int status = h.flush(&data->__outbuf, data->__outbufend);
    hold_code_point(data->__statep, h.letter());
    return status;
}

} // namespace icv_gconv
