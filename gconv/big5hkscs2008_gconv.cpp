/*
 * glibc gconv module BIG5-HKSCS2008: glibc's iconv(3) and iconv(1) reach the
 * icv modules to BIG5-HKSCS2008 through it.
 *
 * It converts nothing itself: every byte of output comes from an icv module
 * (routes.h says which serves which of glibc's steps), driven through its
 * entry points _icv_open, _icv_iconv, _icv_iconvctl and _icv_close. What this
 * file does is translate between glibc's step protocol and the module's
 * iconv-style calls, with glibc's conventions:
 *   - a character the target cannot represent is an error at it, as in
 *     glibc's own modules (the module's CVB_NONID_STOP);
 *   - with //IGNORE (iconv -c) such characters and illegal input are skipped
 *     and counted, the rest is converted, and the call still ends with
 *     __GCONV_ILLEGAL_INPUT, as glibc's modules do so that iconv -c keeps
 *     iconv's exit status;
 *   - with //TRANSLIT (which glibc passes to steps after its internal form)
 *     the module's transliteration is tried, then "?".
 *
 * State. A descriptor owns only the 8 bytes of *data->__statep, zero at
 * iconv_open; module handles are borrowed per call from the step's pool
 * (handle_pool.h). The only state a handle carries from one call to the next
 * here is a base letter (U+00CA or U+00EA) whose bytes were consumed at the
 * end of the input and which waits for a combining mark: the hex restore
 * flags, the other source of such state, are never set by this adapter. The
 * waiting letter is kept in __statep->__value.__wch (0: none). To bring a
 * borrowed handle to that state, the letter's source unit is converted alone
 * first: the module consumes it and holds the letter exactly as if the earlier
 * call had used this handle. Afterwards the handle's comp_buf (public in
 * generic_iconv_state) says whether a letter waits; it is then written into
 * scratch space so that the handle goes back holding nothing.
 */
#include <errno.h>
#include <gconv.h>
#include <stdint.h>

#include <new>

#include "gconv/handle_pool.h"
#include "gconv/installed_module.h"
#include "gconv/routes.h"
#include "generic_iconv/icv_assert.h"
#include "icv/generic_iconv.h"

#define GCONV_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{

using icv_gconv::handle_pool;
using icv_gconv::route;

/* What glibc's step->__data points to. */
struct step_state {
    const route &r;
    handle_pool pool;
};

uint32_t waiting_letter(const __mbstate_t *state)
{
    return state->__value.__wch;
}

void store_waiting_letter(__mbstate_t *state, uint32_t letter)
{
    state->__count = 0;
    state->__value.__wch = letter;
}

/* The letter the handle holds for a combining mark, or 0. */
uint32_t letter_held_by(const void *cd)
{
    const auto *st = static_cast<const generic_iconv_state *>(cd);
    ICV_ASSERT(st->comp_buf_len <= 1 && st->restore_buf_len == 0,
               "st->comp_buf_len <= 1 && st->restore_buf_len == 0");
    return st->comp_buf_len == 1 ? st->comp_buf[0] : 0;
}

/* The behaviour flags for glibc's flags of the step data. */
int behaviour_for(int gconv_flags)
{
    // Transliteration falls back to the replacement character, "?", as
    // glibc's does for what it cannot transliterate.
    return (gconv_flags & __GCONV_TRANSLIT) != 0 ? static_cast<int>(CVB_TRANSLIT)
                                                 : static_cast<int>(CVB_NONID_STOP);
}

/* A handle borrowed for one call, set to the call's flags and holding the
 * descriptor's waiting letter; given back holding nothing. */
class call_handle
{
public:
    call_handle(step_state &s, const __gconv_step_data *data) : s_(s), loan_(s.pool.borrow())
    {
        if (loan_.cd == nullptr)
            return;
        int flags = behaviour_for(data->__flags);
        const int set = entries().icv_iconvctl(loan_.cd, CVCTL_SET_FLAGS, &flags);
        ICV_ASSERT(set == 0, "set == 0");
        const uint32_t letter = waiting_letter(data->__statep);
        if (letter != 0)
            take_letter(letter);
    }
    ~call_handle()
    {
        if (loan_.cd == nullptr)
            return;
        if (letter_held_by(loan_.cd) != 0) {
            char scratch[8];
            char *out = scratch;
            size_t out_left = sizeof scratch;
            entries().icv_iconv(loan_.cd, nullptr, nullptr, &out, &out_left);
            ICV_ASSERT(letter_held_by(loan_.cd) == 0, "letter_held_by(loan_.cd) == 0");
        }
        s_.pool.give_back(loan_);
    }
    call_handle(const call_handle &) = delete;
    call_handle &operator=(const call_handle &) = delete;

    bool ok() const { return loan_.cd != nullptr; }
    size_t iconv(char **in, size_t *in_left, char **out, size_t *out_left) const
    {
        return entries().icv_iconv(loan_.cd, in, in_left, out, out_left);
    }
    uint64_t non_identical() const
    {
        return static_cast<const generic_iconv_state *>(loan_.cd)->non_id_count;
    }
    uint32_t letter() const { return letter_held_by(loan_.cd); }

private:
    const icvh_entries &entries() const { return s_.pool.entries(); }

    // The letter's source unit alone: consumed and held, nothing written.
    void take_letter(uint32_t letter)
    {
        const int n = s_.r.unit_bytes;
        unsigned char unit[4];
        for (int i = 0; i < n; i++) {
            const int shift = 8 * (s_.r.big_endian_source ? n - 1 - i : i);
            unit[i] = static_cast<unsigned char>(letter >> shift);
        }
        char *in = reinterpret_cast<char *>(unit);
        size_t in_left = static_cast<size_t>(n);
        char scratch[8];
        char *out = scratch;
        size_t out_left = sizeof scratch;
        const size_t r = iconv(&in, &in_left, &out, &out_left);
        ICV_ASSERT(
            r == 0 && in_left == 0 && out == scratch && letter_held_by(loan_.cd) == letter,
            "r == 0 && in_left == 0 && out == scratch && letter_held_by(loan_.cd) == letter");
    }

    step_state &s_;
    handle_pool::loan loan_;
};

int status_of_failure(int err)
{
    switch (err) {
    case E2BIG:
        return __GCONV_FULL_OUTPUT;
    case EINVAL:
        return __GCONV_INCOMPLETE_INPUT;
    case EILSEQ:
        return __GCONV_ILLEGAL_INPUT;
    default:
        return __GCONV_ILLEGAL_DESCRIPTOR;
    }
}

/*
 * A call with input. With __GCONV_IGNORE_ERRORS a unit the module stops at
 * (illegal, or a character the target cannot represent) is skipped and
 * counted, the rest is converted, and the call still ends with
 * __GCONV_ILLEGAL_INPUT unless the output filled up or the input ended inside
 * a unit. consume_incomplete is not honoured: only iconv(3) reaches this
 * step, and a cut-off unit is left unconsumed (EINVAL).
 */
int convert_input(step_state &s, __gconv_step_data *data, const unsigned char **inptrp,
                  const unsigned char *inend, unsigned char **outbufstart, size_t *irreversible)
{
    unsigned char *const outbuf = outbufstart != nullptr ? *outbufstart : data->__outbuf;
    const call_handle h(s, data);
    if (!h.ok())
        return __GCONV_ILLEGAL_DESCRIPTOR; // glibc has no status for lack of memory

    const bool ignore_errors = (data->__flags & __GCONV_IGNORE_ERRORS) != 0;
    const size_t unit = static_cast<size_t>(s.r.unit_bytes);
    char *in = reinterpret_cast<char *>(const_cast<unsigned char *>(*inptrp));
    size_t in_left = static_cast<size_t>(inend - *inptrp);
    char *out = reinterpret_cast<char *>(outbuf);
    size_t out_left = static_cast<size_t>(data->__outbufend - outbuf);
    size_t replaced = 0;
    size_t skipped = 0;
    int status;
    for (;;) {
        const size_t r = h.iconv(&in, &in_left, &out, &out_left);
        if (r != static_cast<size_t>(-1)) {
            replaced += r;
            status = skipped > 0 ? __GCONV_ILLEGAL_INPUT : __GCONV_EMPTY_INPUT;
            break;
        }
        const int err = errno;
        // Characters replaced before the failure are written and count too.
        replaced += h.non_identical();
        if (err == EILSEQ && ignore_errors && in_left >= unit) {
            in += unit;
            in_left -= unit;
            skipped++;
            continue;
        }
        status = status_of_failure(err);
        break;
    }
    store_waiting_letter(data->__statep, h.letter());

    *inptrp = reinterpret_cast<const unsigned char *>(in);
    if (irreversible != nullptr)
        *irreversible += replaced + skipped;
    if (outbufstart != nullptr) {
        // A re-entrant call: the caller takes the output position from here.
        *outbufstart = reinterpret_cast<unsigned char *>(out);
    } else {
        data->__outbuf = reinterpret_cast<unsigned char *>(out);
        ++data->__invocation_counter;
    }
    return status;
}

/* The end of the input: the waiting letter is written on its own. When it does
 * not fit, the state keeps it for a call with more room. */
int flush_waiting_letter(step_state &s, __gconv_step_data *data)
{
    ++data->__invocation_counter;
    if (waiting_letter(data->__statep) == 0)
        return __GCONV_OK;
    const call_handle h(s, data);
    if (!h.ok())
        return __GCONV_ILLEGAL_DESCRIPTOR;
    char *out = reinterpret_cast<char *>(data->__outbuf);
    size_t out_left = static_cast<size_t>(data->__outbufend - data->__outbuf);
    const size_t r = h.iconv(nullptr, nullptr, &out, &out_left);
    const int status = r == static_cast<size_t>(-1) ? status_of_failure(errno) : __GCONV_OK;
    store_waiting_letter(data->__statep, h.letter());
    data->__outbuf = reinterpret_cast<unsigned char *>(out);
    return status;
}

} // namespace

GCONV_EXPORT int gconv_init(__gconv_step *step)
{
    const route *r = icv_gconv::find_route(step->__from_name, step->__to_name);
    // A decoding step is followed by glibc's own steps, which this adapter
    // does not drive yet.
    if (r == nullptr || r->decodes)
        return __GCONV_NOCONV;
    const int saved_errno = errno;
    const icvh_module *module = icv_gconv::installed_module(*r);
    auto *s = module != nullptr ? new (std::nothrow) step_state{*r, {module, *r}} : nullptr;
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
    step->__min_needed_to = 1;
    step->__max_needed_to = r->max_needed_to;
    step->__stateful = 1; // a letter may wait between calls
    return __GCONV_OK;
}

GCONV_EXPORT void gconv_end(__gconv_step *step)
{
    delete static_cast<step_state *>(step->__data);
    step->__data = nullptr;
}

GCONV_EXPORT int gconv(__gconv_step *step, __gconv_step_data *data, const unsigned char **inptrp,
                       const unsigned char *inend, unsigned char **outbufstart,
                       size_t *irreversible, int do_flush, int consume_incomplete)
{
    (void)consume_incomplete;
    // Only encoding steps are set up, and no module line leaves
    // BIG5-HKSCS2008: this step always ends the chain and writes straight
    // into the caller's buffer.
    if ((data->__flags & __GCONV_IS_LAST) == 0)
        return __GCONV_ILLEGAL_DESCRIPTOR;
    auto &s = *static_cast<step_state *>(step->__data);
    const int saved_errno = errno; // the module clears errno; iconv(3) callers keep theirs
    int status;
    if (do_flush == 0) {
        status = convert_input(s, data, inptrp, inend, outbufstart, irreversible);
    } else if (do_flush == 1) {
        status = flush_waiting_letter(s, data);
    } else {
        // Reset without output: a waiting letter is dropped, as glibc's own
        // stateful modules drop theirs, so it cannot reach the next conversion.
        store_waiting_letter(data->__statep, 0);
        status = __GCONV_OK;
    }
    errno = saved_errno;
    return status;
}
