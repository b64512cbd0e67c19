/*
 * glibc gconv module for UCS-2BE (glibc's UNICODEBIG) to BIG5-HKSCS2008.
 *
 * It converts nothing itself: every byte of output comes from the icv module
 * UCS-2BE%BIG5-HKSCS2008.so, loaded through libicvhost (the same search as
 * icvconv's) and driven through its entry points _icv_open, _icv_iconv and
 * _icv_close. What this file does is translate between glibc's step protocol
 * and the module's iconv-style calls.
 *
 * State. glibc shares a step (and step->__data) among all descriptors that
 * use it and gives no per-descriptor open or close; a descriptor owns only
 * the 8 bytes of *data->__statep, zero at iconv_open. A module handle kept
 * across calls could therefore never be freed when the descriptor is closed.
 * So no handle outlives a gconv call: each call opens one, brings it to the
 * descriptor's state, converts, reads the state back into *__statep and
 * closes the handle.
 *
 * The only state a handle carries from one call to the next here is a base
 * letter (U+00CA or U+00EA) whose bytes were consumed at the end of the input
 * and which waits for a combining mark: the hex restore flags, the other
 * source of such state, are never set by this adapter, and the UCS-2 codec's
 * user data only records that it was set up. The waiting letter is kept in
 * __statep->__value.__wch (0: none). To bring a fresh handle to that state,
 * the letter's two UCS-2 bytes are converted alone first: the module consumes
 * them and holds the letter exactly as if the earlier call had used this
 * handle. Afterwards the handle's comp_buf (public in generic_iconv_state)
 * says whether a letter waits.
 *
 * The module is loaded by gconv_init and unloaded by gconv_end, which glibc
 * calls when the last descriptor using the step is closed; nothing else is
 * allocated beyond one call.
 */
#include <dlfcn.h>
#include <errno.h>
#include <gconv.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/auxv.h>

#include "generic_iconv/icv_assert.h"
#include "icv/generic_iconv.h"
#include "icv/host.h"

#define GCONV_EXPORT extern "C" __attribute__((visibility("default")))

#ifndef ICV_GCONV_MODULE_DIR_FROM_HERE
#error "ICV_GCONV_MODULE_DIR_FROM_HERE must be defined"
#endif

namespace
{

constexpr char FROM_CODE[] = "UCS-2BE";
constexpr char TO_CODE[] = "BIG5-HKSCS2008";
constexpr char GCONV_FROM_NAME[] = "UNICODEBIG//";
constexpr char GCONV_TO_NAME[] = "BIG5-HKSCS2008//";

constexpr int UCS2_UNIT_BYTES = 2;
// A waiting letter written alone in front of the next character's form.
constexpr int MAX_BYTES_PER_UNIT = 4;

/* The open module handle of one gconv call, and the module it belongs to. */
struct call_handle {
    const icvh_entries *entries;
    void *cd;
};

uint32_t waiting_letter(const __mbstate_t *state)
{
    const uint32_t letter = state->__value.__wch;
    ICV_ASSERT(letter <= 0xFFFF, "letter <= 0xFFFF");
    return letter;
}

void store_waiting_letter(__mbstate_t *state, uint32_t letter)
{
    state->__count = 0;
    state->__value.__wch = letter;
}

/* The letter the handle holds for a combining mark, or 0. */
uint32_t letter_held_by(const call_handle &h)
{
    const auto *st = static_cast<const generic_iconv_state *>(h.cd);
    ICV_ASSERT(st->comp_buf_len <= 1 && st->restore_buf_len == 0,
               "st->comp_buf_len <= 1 && st->restore_buf_len == 0");
    return st->comp_buf_len == 1 ? st->comp_buf[0] : 0;
}

/* Opens a handle and gives it the waiting letter. False when the module
 * cannot open one (out of memory); nothing is then left to close. */
bool open_call_handle(const icvh_module *module, uint32_t letter, call_handle *h)
{
    h->entries = icvh_module_entries(module);
    h->cd = h->entries->icv_open();
    if (h->cd == nullptr || h->cd == reinterpret_cast<void *>(-1))
        return false;
    if (letter != 0) {
        unsigned char unit[UCS2_UNIT_BYTES] = {static_cast<unsigned char>(letter >> 8),
                                               static_cast<unsigned char>(letter)};
        char *in = reinterpret_cast<char *>(unit);
        size_t in_left = sizeof unit;
        char scratch[8]; // the letter is consumed and held: nothing is written
        char *out = scratch;
        size_t out_left = sizeof scratch;
        const size_t r = h->entries->icv_iconv(h->cd, &in, &in_left, &out, &out_left);
        ICV_ASSERT(r == 0 && in_left == 0 && out == scratch && letter_held_by(*h) == letter,
                   "r == 0 && in_left == 0 && out == scratch && letter_held_by(*h) == letter");
    }
    return true;
}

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
 * A call with input. With __GCONV_IGNORE_ERRORS an illegal unit is skipped
 * and counted as glibc's own modules do, the rest is converted, and the call
 * still ends with __GCONV_ILLEGAL_INPUT unless the output filled up or the
 * input ended inside a unit. consume_incomplete is not honoured: only iconv(3)
 * reaches this step, and a cut-off unit is left unconsumed (EINVAL).
 */
int convert_input(const icvh_module *module, __gconv_step_data *data, const unsigned char **inptrp,
                  const unsigned char *inend, unsigned char **outbufstart, size_t *irreversible)
{
    unsigned char *const outbuf = outbufstart != nullptr ? *outbufstart : data->__outbuf;
    call_handle h;
    if (!open_call_handle(module, waiting_letter(data->__statep), &h))
        return __GCONV_ILLEGAL_DESCRIPTOR; // glibc has no status for lack of memory

    const bool ignore_errors = (data->__flags & __GCONV_IGNORE_ERRORS) != 0;
    char *in = reinterpret_cast<char *>(const_cast<unsigned char *>(*inptrp));
    size_t in_left = static_cast<size_t>(inend - *inptrp);
    char *out = reinterpret_cast<char *>(outbuf);
    size_t out_left = static_cast<size_t>(data->__outbufend - outbuf);
    size_t replaced = 0;
    size_t skipped = 0;
    int status;
    for (;;) {
        const size_t r = h.entries->icv_iconv(h.cd, &in, &in_left, &out, &out_left);
        if (r != static_cast<size_t>(-1)) {
            replaced += r;
            status = skipped > 0 ? __GCONV_ILLEGAL_INPUT : __GCONV_EMPTY_INPUT;
            break;
        }
        const int err = errno;
        // Characters replaced before the failure are written and count too.
        replaced += static_cast<const generic_iconv_state *>(h.cd)->non_id_count;
        if (err == EILSEQ && ignore_errors && in_left >= UCS2_UNIT_BYTES) {
            in += UCS2_UNIT_BYTES;
            in_left -= UCS2_UNIT_BYTES;
            skipped++;
            continue;
        }
        status = status_of_failure(err);
        break;
    }
    store_waiting_letter(data->__statep, letter_held_by(h));
    h.entries->icv_close(h.cd);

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
int flush_waiting_letter(const icvh_module *module, __gconv_step_data *data)
{
    ++data->__invocation_counter;
    const uint32_t letter = waiting_letter(data->__statep);
    if (letter == 0) {
        store_waiting_letter(data->__statep, 0);
        return __GCONV_OK;
    }
    call_handle h;
    if (!open_call_handle(module, letter, &h))
        return __GCONV_ILLEGAL_DESCRIPTOR;
    char *out = reinterpret_cast<char *>(data->__outbuf);
    size_t out_left = static_cast<size_t>(data->__outbufend - data->__outbuf);
    const size_t r = h.entries->icv_iconv(h.cd, nullptr, nullptr, &out, &out_left);
    const int status = r == static_cast<size_t>(-1) ? status_of_failure(errno) : __GCONV_OK;
    store_waiting_letter(data->__statep, letter_held_by(h));
    h.entries->icv_close(h.cd);
    data->__outbuf = reinterpret_cast<unsigned char *>(out);
    return status;
}

/* The module at the place the install layout fixes beside this adapter. */
icvh_module *module_beside_adapter()
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&module_beside_adapter), &info) == 0 ||
        info.dli_fname == nullptr)
        return nullptr;
    const char *slash = strrchr(info.dli_fname, '/');
    if (slash == nullptr)
        return nullptr;
    char path[PATH_MAX];
    const int n =
        snprintf(path, sizeof path, "%.*s/%s/%s%%%s.so", static_cast<int>(slash - info.dli_fname),
                 info.dli_fname, ICV_GCONV_MODULE_DIR_FROM_HERE, FROM_CODE, TO_CODE);
    if (n < 0 || static_cast<size_t>(n) >= sizeof path)
        return nullptr;
    return icvh_module_load(path);
}

} // namespace

GCONV_EXPORT int gconv_init(__gconv_step *step)
{
    if (strcasecmp(step->__from_name, GCONV_FROM_NAME) != 0 ||
        strcasecmp(step->__to_name, GCONV_TO_NAME) != 0)
        return __GCONV_NOCONV;
    const int saved_errno = errno;
    // In a setuid program the environment must not choose the code that is
    // loaded (glibc ignores GCONV_PATH there for the same reason).
    icvh_module *module = getauxval(AT_SECURE) != 0 ? module_beside_adapter()
                                                    : icvh_module_find(FROM_CODE, TO_CODE, nullptr);
    errno = saved_errno;
    if (module == nullptr)
        return __GCONV_NOCONV;

    step->__data = module;
    step->__min_needed_from = UCS2_UNIT_BYTES;
    step->__max_needed_from = UCS2_UNIT_BYTES;
    step->__min_needed_to = 1;
    step->__max_needed_to = MAX_BYTES_PER_UNIT;
    step->__stateful = 1; // a letter may wait between calls
    return __GCONV_OK;
}

GCONV_EXPORT void gconv_end(__gconv_step *step)
{
    icvh_module_close(static_cast<icvh_module *>(step->__data));
    step->__data = nullptr;
}

GCONV_EXPORT int gconv(__gconv_step *step, __gconv_step_data *data, const unsigned char **inptrp,
                       const unsigned char *inend, unsigned char **outbufstart,
                       size_t *irreversible, int do_flush, int consume_incomplete)
{
    (void)consume_incomplete;
    // No module line leaves BIG5-HKSCS2008, so this step always ends the chain
    // and writes straight into the caller's buffer.
    if ((data->__flags & __GCONV_IS_LAST) == 0)
        return __GCONV_ILLEGAL_DESCRIPTOR;
    const auto *module = static_cast<const icvh_module *>(step->__data);
    const int saved_errno = errno; // the module clears errno; iconv(3) callers keep theirs
    int status;
    if (do_flush == 0) {
        status = convert_input(module, data, inptrp, inend, outbufstart, irreversible);
    } else if (do_flush == 1) {
        status = flush_waiting_letter(module, data);
    } else {
        // Reset without output: a waiting letter is dropped, as glibc's own
        // stateful modules drop theirs, so it cannot reach the next conversion.
        store_waiting_letter(data->__statep, 0);
        status = __GCONV_OK;
    }
    errno = saved_errno;
    return status;
}
