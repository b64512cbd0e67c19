// Validation as a chain of two modules. Big5-HKSCS:2008 is decoded into
// UTF-32BE and encoded again, one character at a time, so that what the
// encoder cannot write stops the conversion where its character starts in
// the input; the codes whose characters encode to another code come out as
// that code. A Unicode form, which has no module into another form, is
// checked by its module into Big5-HKSCS:2008 whose output is thrown away,
// and what that module takes is copied, as encoding it again in the same
// form would give the same bytes; an illegal sequence that the flags take
// is replaced by what that module writes for it, brought back into the form
// by the module from Big5-HKSCS:2008.
#include "validation.h"

#include <errno.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <new>

#include "host_internal.h"

struct icvh_validation {
    bool copy = false; // a Unicode form: checked and copied
    icvh_t reader = nullptr;
    icvh_t writer = nullptr;
    icvh_t fixer = nullptr; // copy: the reader with the illegal flags
    unsigned flags = 0;
    char mid[1024];
    // What the writer wrote that the caller's output had no room for yet.
    char held[4096];
    size_t held_start = 0, held_len = 0;
};

namespace icvh_detail
{

namespace
{

constexpr char chain_code[] = "UTF-32BE";
constexpr char check_code[] = "BIG5-HKSCS2008";
constexpr unsigned illegal_flags = CVB_ILLEGAL_DROP | CVB_ILLEGAL_SUBST | CVB_ILLEGAL_TO_HEX;
constexpr unsigned restore_flags = CVB_ILLEGAL_FROM_HEX | CVB_NONID_FROM_HEX;
constexpr size_t failed = static_cast<size_t>(-1);

// What each stage takes of the flags: the input is read once, by the reader.
unsigned writer_flags(const icvh_validation &v, unsigned flags)
{
    return v.copy ? 0 : flags & ~(restore_flags | illegal_flags);
}
unsigned reader_flags(const icvh_validation &v, unsigned flags)
{
    return v.copy ? CVB_NONID_DROP | (flags & CVB_LAST_INPUT) : flags;
}
unsigned fixer_flags(unsigned flags)
{
    return CVB_NONID_DROP | (flags & (illegal_flags | CVB_LAST_INPUT));
}

void close_stages(icvh_validation *v)
{
    for (icvh_t h : {v->reader, v->writer, v->fixer})
        if (h != nullptr)
            icvh_close(h);
    v->reader = v->writer = v->fixer = nullptr;
}

bool open_stages(icvh_validation *v, const char *code, const char *partner, const char *module_dir,
                 unsigned flags)
{
    if (strcasecmp(icvh_canonical_name(code), partner) == 0) {
        errno = EINVAL; // no chain through the encoding itself
        return false;
    }
    v->reader = icvh_open_in(partner, code, module_dir, reader_flags(*v, flags));
    if (v->reader != nullptr)
        v->writer = icvh_open_in(code, partner, module_dir, writer_flags(*v, flags));
    if (v->writer != nullptr && v->copy)
        v->fixer = icvh_open_in(partner, code, module_dir, fixer_flags(flags));
    if (v->writer != nullptr && (!v->copy || v->fixer != nullptr))
        return true;
    const int err = errno;
    close_stages(v);
    errno = err;
    return false;
}

// Moves what is held into the output; false while some is still held.
bool flush_held(icvh_validation *v, char **outbuf, size_t *outbytesleft)
{
    const size_t n = std::min(v->held_len, *outbytesleft);
    memcpy(*outbuf, v->held + v->held_start, n);
    *outbuf += n, *outbytesleft -= n;
    v->held_start += n, v->held_len -= n;
    if (v->held_len > 0)
        return false;
    v->held_start = 0;
    return true;
}

// Runs [in, in + len) through the writer into the held output, then as much
// of that as fits into the caller's output, so that what a character gives
// is written whole however little room a call has.
size_t write_through(icvh_validation *v, const char *in, size_t len, char **outbuf,
                     size_t *outbytesleft)
{
    char *held = v->held;
    size_t held_left = sizeof v->held;
    const size_t w = icvh_iconv(v->writer, const_cast<char **>(&in), &len, &held, &held_left);
    const int err = errno;
    v->held_start = 0;
    v->held_len = sizeof v->held - held_left;
    flush_held(v, outbuf, outbytesleft);
    errno = err;
    return w;
}

size_t out_of_room()
{
    errno = E2BIG;
    return failed;
}

// Chain, one step: a character the reader decodes is encoded before the
// next one is read; the input pointer passes it only once it is written.
size_t chain_step(icvh_validation *v, char **inbuf, size_t *inbytesleft, char **outbuf,
                  size_t *outbytesleft)
{
    char *in = *inbuf;
    size_t in_left = *inbytesleft;
    size_t produced = 0;
    size_t consumed = 0;
    size_t r = 0;
    int err = 0;
    // Room for one code point, more for a code that stands for two or hex text.
    for (size_t room = 4;; room *= 2) {
        char *mid = v->mid;
        size_t mid_left = room;
        r = icvh_iconv(v->reader, &in, &in_left, &mid, &mid_left);
        err = errno;
        consumed = *inbytesleft - in_left;
        produced = room - mid_left;
        if (consumed > 0 || produced > 0 || r != failed || err != E2BIG || room == sizeof v->mid)
            break;
    }
    if (consumed == 0 && produced == 0) {
        errno = r == failed ? err : EIO;
        return failed;
    }
    const size_t w = write_through(v, v->mid, produced, outbuf, outbytesleft);
    if (w == failed)
        return failed; // the input stays before the character
    *inbuf = in;
    *inbytesleft = in_left;
    return w + (r == failed ? 0 : r);
}

// Copy: an illegal sequence at *inbuf that the flags take, replaced.
size_t copy_fix(icvh_validation *v, char **inbuf, size_t *inbytesleft, char **outbuf,
                size_t *outbytesleft)
{
    // The shortest input that the fixer takes is the sequence.
    for (size_t k = 1; k <= std::min<size_t>(*inbytesleft, 8); ++k) {
        char *in = *inbuf;
        size_t in_left = k;
        char *mid = v->mid;
        size_t mid_left = sizeof v->mid;
        const size_t r = icvh_iconv(v->fixer, &in, &in_left, &mid, &mid_left);
        icvh_iconv(v->fixer, nullptr, nullptr, nullptr, nullptr);
        if (in_left == k)
            continue;
        if (write_through(v, v->mid, sizeof v->mid - mid_left, outbuf, outbytesleft) == failed)
            return failed;
        *inbuf = in;
        *inbytesleft -= k - in_left;
        return r == failed ? 0 : r;
    }
    errno = EILSEQ;
    return failed;
}

// Copy, one step: what the reader takes of the input, or an illegal
// sequence replaced.
size_t copy_step(icvh_validation *v, char **inbuf, size_t *inbytesleft, char **outbuf,
                 size_t *outbytesleft)
{
    // The reader writes at most two bytes for each byte it takes.
    const size_t take = std::min({*inbytesleft, *outbytesleft, sizeof v->mid / 2});
    if (take == 0)
        return out_of_room();
    char *in = *inbuf;
    size_t in_left = take;
    char *mid = v->mid;
    size_t mid_left = sizeof v->mid;
    const size_t r = icvh_iconv(v->reader, &in, &in_left, &mid, &mid_left);
    const int err = errno;
    const size_t consumed = take - in_left;
    memcpy(*outbuf, *inbuf, consumed);
    *outbuf += consumed, *outbytesleft -= consumed;
    *inbuf = in, *inbytesleft -= consumed;
    if (r != failed || consumed > 0)
        return 0;
    const bool cut_short = err == EINVAL && take == *inbytesleft;
    if (err == EINVAL && take < *inbytesleft) {
        errno = E2BIG; // a character longer than the room left
        return failed;
    }
    const bool taken = err == EILSEQ || (cut_short && (v->flags & CVB_LAST_INPUT));
    if (!taken || (v->flags & illegal_flags) == 0) {
        errno = err;
        return failed;
    }
    return copy_fix(v, inbuf, inbytesleft, outbuf, outbytesleft);
}

// The end of the input: what the reader holds goes through the writer.
size_t finish(icvh_validation *v, char **outbuf, size_t *outbytesleft)
{
    if (!flush_held(v, outbuf, outbytesleft))
        return out_of_room();
    char *mid = v->mid;
    size_t mid_left = sizeof v->mid;
    if (icvh_iconv(v->reader, nullptr, nullptr, &mid, &mid_left) == failed)
        return failed;
    if (!v->copy) {
        const size_t produced = sizeof v->mid - mid_left;
        if (produced > 0 && write_through(v, v->mid, produced, outbuf, outbytesleft) == failed)
            return failed;
        if (!flush_held(v, outbuf, outbytesleft))
            return out_of_room();
    }
    return icvh_iconv(v->writer, nullptr, nullptr, outbuf, outbytesleft);
}

int set_flags(icvh_validation *v, unsigned flags)
{
    int reader = static_cast<int>(reader_flags(*v, flags));
    int writer = static_cast<int>(writer_flags(*v, flags));
    if (icvh_ctl(v->reader, CVCTL_SET_FLAGS, &reader) != 0 ||
        icvh_ctl(v->writer, CVCTL_SET_FLAGS, &writer) != 0)
        return -1;
    if (v->fixer != nullptr) {
        int fixer = static_cast<int>(fixer_flags(flags));
        if (icvh_ctl(v->fixer, CVCTL_SET_FLAGS, &fixer) != 0)
            return -1;
    }
    v->flags = flags;
    return 0;
}

} // namespace

icvh_validation *validation_open(const char *code, const char *module_dir, unsigned flags)
{
    icvh_validation *v = new (std::nothrow) icvh_validation;
    if (v == nullptr) {
        fail_out_of_memory();
        return nullptr;
    }
    v->flags = flags;
    if (!open_stages(v, code, chain_code, module_dir, flags) && errno != ENOMEM) {
        v->copy = true;
        open_stages(v, code, check_code, module_dir, flags);
    }
    if (v->reader == nullptr) {
        const int err = errno;
        delete v;
        errno = err;
        return nullptr;
    }
    return v;
}

void validation_close(icvh_validation *v)
{
    close_stages(v);
    delete v;
}

size_t validation_iconv(icvh_validation *v, char **inbuf, size_t *inbytesleft, char **outbuf,
                        size_t *outbytesleft)
{
    if (inbuf == nullptr || *inbuf == nullptr) {
        if (outbuf == nullptr || *outbuf == nullptr) {
            for (icvh_t h : {v->reader, v->writer, v->fixer})
                if (h != nullptr)
                    icvh_iconv(h, nullptr, nullptr, nullptr, nullptr);
            v->held_start = v->held_len = 0;
            return 0;
        }
        return finish(v, outbuf, outbytesleft);
    }
    if (inbytesleft == nullptr || outbuf == nullptr || *outbuf == nullptr ||
        outbytesleft == nullptr) {
        errno = EINVAL;
        return failed;
    }
    size_t count = 0;
    while (*inbytesleft > 0) {
        if (!flush_held(v, outbuf, outbytesleft))
            return out_of_room();
        const size_t n = v->copy ? copy_step(v, inbuf, inbytesleft, outbuf, outbytesleft)
                                 : chain_step(v, inbuf, inbytesleft, outbuf, outbytesleft);
        if (n == failed)
            return failed;
        count += n;
    }
    return flush_held(v, outbuf, outbytesleft) ? count : out_of_room();
}

int validation_ctl(icvh_validation *v, int request, void *arg)
{
    switch (request) {
    case CVCTL_GET_FLAGS:
        *static_cast<int *>(arg) = static_cast<int>(v->flags);
        return 0;
    case CVCTL_SET_FLAGS:
        return set_flags(v, static_cast<unsigned>(*static_cast<int *>(arg)));
    default: // the other requests concern what cannot be written
        return icvh_ctl(v->writer, request, arg);
    }
}

icvh_t validation_reader(const icvh_validation *v)
{
    return v->reader;
}

icvh_t validation_writer(const icvh_validation *v)
{
    return v->writer;
}

} // namespace icvh_detail
