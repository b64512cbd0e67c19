/*
 * glibc gconv module BIG5-HKSCS2008: glibc's iconv(3) and iconv(1) reach the
 * icv modules to and from BIG5-HKSCS2008 through it.
 *
 * It converts nothing itself: every byte of output comes from an icv module
 * (routes.h says which serves which of glibc's steps), driven through its
 * entry points _icv_open, _icv_iconv, _icv_iconvctl and _icv_close with
 * glibc's conventions (call_handle.h). What this file does is take glibc's
 * calls to the step: setting it up, a call with input, the end of the input
 * and the reset, for a step into BIG5-HKSCS2008 (encoding_step.h, always the
 * last of the chain) or out of it (decoding_step.h: the last step for the
 * common Unicode forms, followed by glibc's own steps for the rest).
 */
#include <errno.h>
#include <gconv.h>

#include <new>

#include "gconv/decoding_step.h"
#include "gconv/encoding_step.h"
#include "gconv/installed_module.h"
#include "gconv/next_step.h"
#include "gconv/routes.h"
#include "gconv/step_state.h"

#define GCONV_EXPORT extern "C" __attribute__((visibility("default")))

using icv_gconv::step_state;

extern "C" {
GCONV_EXPORT int gconv_init(__gconv_step *step);
GCONV_EXPORT void gconv_end(__gconv_step *step);
GCONV_EXPORT int gconv(__gconv_step *step, __gconv_step_data *data, const unsigned char **inptrp,
                       const unsigned char *inend, unsigned char **outbufstart,
                       size_t *irreversible, int do_flush, int consume_incomplete);
}

GCONV_EXPORT int gconv_init(__gconv_step *step)
{
    const icv_gconv::route *r = icv_gconv::find_route(step->__from_name, step->__to_name);
    if (r == nullptr)
        return __GCONV_NOCONV;
    const int saved_errno = errno;
    const icvh_module *module = icv_gconv::installed_module(*r);
    const auto *target_codec =
        module != nullptr
            ? static_cast<const encoding_desc *>(icvh_module_symbol(module, r->to_desc))
            : nullptr;
    auto *s = target_codec != nullptr ? new (std::nothrow)
                                            step_state{*r, {module, *r}, target_codec}
                                      : nullptr;
    if (s != nullptr && !s->pool.open_first()) {
        delete s;
        s = nullptr;
    }
    errno = saved_errno;
    if (s == nullptr)
        return __GCONV_NOCONV;

    step->__data = s;
    step->__min_needed_from = r->unit_bytes;
    step->__max_needed_from = r->max_needed_from;
    step->__min_needed_to = r->min_needed_to;
    step->__max_needed_to = r->max_needed_to;
    step->__stateful = 1; // a code point may wait between calls
    return __GCONV_OK;
}

GCONV_EXPORT void gconv_end(__gconv_step *step)
{
    delete static_cast<step_state *>(step->__data);
    step->__data = nullptr;
}

namespace
{

int encode(step_state &s, __gconv_step_data *data, const unsigned char **inptrp,
           const unsigned char *inend, unsigned char **outbufstart, size_t *irreversible,
           int do_flush, int consume_incomplete)
{
    // No module line leaves BIG5-HKSCS2008 towards another step: this step
    // always ends the chain and writes straight into the caller's buffer.
    if ((data->__flags & __GCONV_IS_LAST) == 0)
        return __GCONV_ILLEGAL_DESCRIPTOR;
    if (do_flush == 0)
        return icv_gconv::encode_input(s, data, inptrp, inend, outbufstart, irreversible,
                                       consume_incomplete);
    if (do_flush == 1)
        return icv_gconv::encode_end_of_input(s, data);
    // Reset without output: a waiting letter is dropped, as glibc's own
    // stateful modules drop theirs, so it cannot reach the next conversion.
    icv_gconv::clear_step_state(data->__statep);
    return __GCONV_OK;
}

int decode(step_state &s, __gconv_step *step, __gconv_step_data *data, const unsigned char **inptrp,
           const unsigned char *inend, unsigned char **outbufstart, size_t *irreversible,
           int do_flush, int consume_incomplete)
{
    // A step before others calls the next one, found at the first call.
    __gconv_fct next = nullptr;
    if ((data->__flags & __GCONV_IS_LAST) == 0) {
        next = s.next_step.load(std::memory_order_acquire);
        if (next == nullptr) {
            next = icv_gconv::next_step_function(step, gconv);
            if (next == nullptr)
                return __GCONV_ILLEGAL_DESCRIPTOR;
            s.next_step.store(next, std::memory_order_release);
        }
    }
    if (do_flush == 0)
        return icv_gconv::decode_input(s, step, data, inptrp, inend, outbufstart, irreversible,
                                       consume_incomplete, next);
    if (do_flush == 1)
        return icv_gconv::decode_end_of_input(s, step, data, irreversible, consume_incomplete,
                                              next);
    // Reset: the waiting code point and kept bytes are dropped, and the next
    // steps reset too.
    icv_gconv::clear_step_state(data->__statep);
    return next == nullptr ? __GCONV_OK
                           : next(step + 1, data + 1, nullptr, nullptr, nullptr, irreversible,
                                  do_flush, consume_incomplete);
}

} // namespace

GCONV_EXPORT int gconv(__gconv_step *step, __gconv_step_data *data, const unsigned char **inptrp,
                       const unsigned char *inend, unsigned char **outbufstart,
                       size_t *irreversible, int do_flush, int consume_incomplete)
{
    auto &s = *static_cast<step_state *>(step->__data);
    const int saved_errno = errno; // the module clears errno; iconv(3) callers keep theirs
    const int status = s.r.decodes ? decode(s, step, data, inptrp, inend, outbufstart, irreversible,
                                            do_flush, consume_incomplete)
                                   : encode(s, data, inptrp, inend, outbufstart, irreversible,
                                            do_flush, consume_incomplete);
    errno = saved_errno;
    return status;
}
