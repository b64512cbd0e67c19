// See call_handle.h.
#include "gconv/call_handle.h"

#include <errno.h>

#include "internal/icv_assert.h"
#include "icv/generic_iconv.h"

namespace icv_gconv
{
namespace
{

// Gives the code here a view into the handle's own fields, which the entry points don't report.
// The handle must be non-null, so callers check the loan first.
const generic_iconv_state &state_of(const void *cd)
{
    return *static_cast<const generic_iconv_state *>(cd);
}

// Returns 0 for no letter, so 0 can't stand for a letter itself. The assertion keeps the single
// return value a full account of what waits: more than one code point, or any restore bytes, would
// be lost.
uint32_t letter_held_by(const void *cd)
{
    const generic_iconv_state &st = state_of(cd);
    ICV_ASSERT(st.comp_buf_len <= 1 && st.restore_buf_len == 0,
               "st.comp_buf_len <= 1 && st.restore_buf_len == 0");
    return st.comp_buf_len == 1 ? st.comp_buf[0] : 0;
}

int behaviour_for(int gconv_flags)
{
    return (gconv_flags & __GCONV_TRANSLIT) != 0 ? static_cast<int>(CVB_TRANSLIT)
                                                 : static_cast<int>(CVB_NONID_STOP);
}

// Must get the errno of the failed call itself. Anything but the three conversion errors ends as
// an illegal descriptor.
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

char *as_chars(const unsigned char *p)
{
    return reinterpret_cast<char *>(const_cast<unsigned char *>(p));
}

} // namespace

// The flags are set on every loan because the destructor doesn't put them back, and they are set
// before the letter is converted. Without a handle the constructor stops early, and the caller
// must check ok() before any other method.
call_handle::call_handle(step_state &s, int gconv_flags, uint32_t letter)
    : s_(s), loan_(s.pool.borrow()), ignore_errors_((gconv_flags & __GCONV_IGNORE_ERRORS) != 0)
{
    if (loan_.cd == nullptr)
        return;
    int flags = behaviour_for(gconv_flags);
    const int set = s_.pool.entries().icv_iconvctl(loan_.cd, CVCTL_SET_FLAGS, &flags);
    ICV_ASSERT(set == 0, "set == 0");
    if (letter != 0)
        take_letter(letter);
}

call_handle::~call_handle()
{
    if (loan_.cd == nullptr)
        return;
    // A letter left here would come out in the next borrower's text. The call with null input
    // writes it to scratch, so a caller that needs the letter must read letter() before this runs.
    if (letter_held_by(loan_.cd) != 0) {
        char scratch[8];
        char *out = scratch;
        size_t out_left = sizeof scratch;
        iconv(nullptr, nullptr, &out, &out_left);
        ICV_ASSERT(letter_held_by(loan_.cd) == 0, "letter_held_by(loan_.cd) == 0");
    }
    s_.pool.give_back(loan_);
}

// Const although the handle's state changes: only the pointer to it is a member. On failure errno
// is left for the caller to read.
size_t call_handle::iconv(char **in, size_t *in_left, char **out, size_t *out_left) const
{
    return s_.pool.entries().icv_iconv(loan_.cd, in, in_left, out, out_left);
}

uint32_t call_handle::letter() const
{
    return letter_held_by(loan_.cd);
}

// The bytes of the unit at `in` as the module's own source codec reads them,
// on a copy of the handle so that the handle is left as it is.
size_t call_handle::unit_length(const unsigned char *in, size_t in_left) const
{
    generic_iconv_state probe = state_of(loan_.cd);
    probe._errno = 0;
    uint32_t inc;
    const int n = probe.from_enc->read_char(&probe, in, in_left, &inc);
    // Zero means no unit could be read, and convert() then stops instead of skipping, since a skip
    // of no bytes would loop forever.
    return n > 0 ? static_cast<size_t>(n) : 0;
}

// The letter's source unit alone: consumed and held, nothing written.
void call_handle::take_letter(uint32_t letter)
{
    const int n = s_.r.unit_bytes;
    unsigned char unit[4];
    for (int i = 0; i < n; i++) {
        // Lays the letter out in source byte order. For 0x00CA in two-byte units, big-endian
        // shifts by 8 then 0 and gives 00 CA; little-endian shifts by 0 then 8 and gives CA 00.
        const int shift = 8 * (s_.r.big_endian_source ? n - 1 - i : i);
        unit[i] = static_cast<unsigned char>(letter >> shift);
    }
    char *in = reinterpret_cast<char *>(unit);
    size_t in_left = static_cast<size_t>(n);
    char scratch[8];
    char *out = scratch;
    size_t out_left = sizeof scratch;
    const size_t r = iconv(&in, &in_left, &out, &out_left);
    ICV_ASSERT(r == 0 && in_left == 0 && out == scratch && letter_held_by(loan_.cd) == letter,
               "r == 0 && in_left == 0 && out == scratch && letter_held_by(loan_.cd) == letter");
}

void call_handle::take_letter_at(const unsigned char **in, const unsigned char *in_end) const
{
    const size_t n = static_cast<size_t>(s_.r.unit_bytes);
    // With a letter already waiting, this conversion could send that letter's output to scratch
    // and lose it. A partial unit is left in the input too.
    if (letter() != 0 || static_cast<size_t>(in_end - *in) < n)
        return;
    char *i = as_chars(*in);
    size_t in_left = n;
    char scratch[8];
    char *out = scratch;
    size_t out_left = sizeof scratch;
    // Any other unit is written into scratch space and leaves the handle as it was.
    const size_t r = iconv(&i, &in_left, &out, &out_left);
    if (r == 0 && in_left == 0 && out == scratch && letter() != 0)
        *in += n;
}

pass_result call_handle::convert(const unsigned char **in, const unsigned char *in_end,
                                 unsigned char **out, unsigned char *out_end) const
{
    char *i = as_chars(*in);
    size_t in_left = static_cast<size_t>(in_end - *in);
    char *o = as_chars(*out);
    size_t out_left = static_cast<size_t>(out_end - *out);
    pass_result p{__GCONV_EMPTY_INPUT, 0, 0};
    for (;;) {
        // Each turn resumes where the last stopped, as the call moves all four positions. With
        // two-byte units and an illegal second of three, the first call stops with 4 bytes left,
        // the skip leaves 2, and the next call converts the third.
        const size_t r = iconv(&i, &in_left, &o, &out_left);
        if (r != static_cast<size_t>(-1)) {
            p.replaced += r;
            // Applied only once the rest is converted. If the output fills after a skip, the
            // status is still full output, with the skip counted in p.skipped.
            if (p.skipped > 0)
                p.status = __GCONV_ILLEGAL_INPUT;
            break;
        }
        const int err = errno;
        // Characters replaced before the failure are written and count too.
        p.replaced += state_of(loan_.cd).non_id_count;
        // Only EILSEQ is skipped. A unit cut off at the end (EINVAL) still stops the pass, so the
        // caller can complete it later.
        if (err == EILSEQ && ignore_errors_) {
            const size_t n = unit_length(reinterpret_cast<unsigned char *>(i), in_left);
            if (n > 0) {
                i += n;
                in_left -= n;
                p.skipped++;
                continue;
            }
        }
        p.status = status_of_failure(err);
        break;
    }
    *in = reinterpret_cast<const unsigned char *>(i);
    *out = reinterpret_cast<unsigned char *>(o);
    return p;
}

// Success is __GCONV_OK here, not __GCONV_EMPTY_INPUT as in convert(), and a count returned by the
// call is not passed on. *out moves on failure too.
int call_handle::flush(unsigned char **out, unsigned char *out_end) const
{
    char *o = as_chars(*out);
    size_t out_left = static_cast<size_t>(out_end - *out);
    const size_t r = iconv(nullptr, nullptr, &o, &out_left);
    *out = reinterpret_cast<unsigned char *>(o);
    return r == static_cast<size_t>(-1) ? status_of_failure(errno) : __GCONV_OK;
}

} // namespace icv_gconv
