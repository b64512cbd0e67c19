// Open conversions: a module's handle together with the module that serves it,
// and the calls into it. What a module reports back is checked before the
// caller sees it: a module that moves a pointer outside its buffer, lets a
// count grow, or reports success with input left would otherwise make the
// caller read or write past its buffers.
#include <errno.h>
#include <stdint.h>
#include <string.h>
#include <strings.h>

#include <new>
#include <string>

#include "byte_order_mark.h"
#include "translit_fallback.h"
#include "host_internal.h"
#include "validation.h"

using icvh_detail::fail;
using icvh_detail::failf;

namespace
{

bool failed_open(void *cd)
{
    return cd == nullptr || cd == reinterpret_cast<void *>(-1);
}

std::string module_name(const icvh_module *m)
{
    return "module '" + m->path + "'";
}

// The module's handle opened with `flags`; nullptr with the error recorded.
void *open_handle(const icvh_module *m, unsigned flags)
{
    const icvh_entries &e = m->loaded->entries;
    errno = 0;
    void *cd;
    if (flags == 0) {
        cd = e.icv_open();
    } else if (e.icv_open_attr != nullptr) {
        cd = e.icv_open_attr(static_cast<int>(flags), nullptr);
    } else if (e.icv_iconvctl != nullptr) {
        cd = e.icv_open();
        int word = static_cast<int>(flags);
        if (!failed_open(cd) && e.icv_iconvctl(cd, CVCTL_SET_FLAGS, &word) != 0) {
            const int err = errno;
            e.icv_close(cd);
            fail(err, module_name(m) + ": cannot set behaviour flags: " + strerror(err));
            return nullptr;
        }
    } else {
        fail(ENOTSUP, module_name(m) + ": no _icv_open_attr or _icv_iconvctl to set "
                                       "behaviour flags");
        return nullptr;
    }
    if (failed_open(cd)) {
        const int err = errno;
        if (err == 0)
            fail(EIO, module_name(m) + " broke the conversion contract: _icv_open failed "
                                       "without setting errno");
        else
            fail(err, module_name(m) + ": _icv_open failed: " + strerror(err));
        return nullptr;
    }
    if (dlsym(m->loaded->dl, "_generic_iconv") != nullptr)
        icv_translit_fallback::adopt(static_cast<generic_iconv_state *>(cd),
                                     icvh_detail::own_translit_module());
    return cd;
}

/* One buffer of a call as the caller passed it: its start and length. */
struct buffer_span {
    const char *start = nullptr;
    size_t left = 0;
    bool given = false;
};

buffer_span span_of(char **buf, const size_t *left)
{
    if (buf == nullptr || *buf == nullptr || left == nullptr)
        return {};
    return {*buf, *left, true};
}

// Where the module left a buffer pointer and its count: at or after the
// start, inside the buffer, and the count shrunk by what the pointer moved.
bool kept_inside(const buffer_span &before, char *const *buf, const size_t *left)
{
    if (!before.given)
        return true;
    const uintptr_t start = reinterpret_cast<uintptr_t>(before.start);
    const uintptr_t now = reinterpret_cast<uintptr_t>(*buf);
    return now >= start && now - start <= before.left && *left == before.left - (now - start);
}

constexpr char count_too_high[] = "it counted more characters not converted identically than "
                                  "it took bytes of input";

// What is wrong with a call's outcome, or nullptr when nothing is. Every
// character counted took at least one byte of input, in this call or in an
// earlier one (`uncounted`).
const char *broken_call(size_t result, int err, uint64_t uncounted, const buffer_span &in,
                        char **inbuf, size_t *inbytesleft, const buffer_span &out, char **outbuf,
                        size_t *outbytesleft)
{
    if (!kept_inside(in, inbuf, inbytesleft))
        return "the input pointer or count left the input buffer";
    if (!kept_inside(out, outbuf, outbytesleft))
        return "the output pointer or count left the output buffer";
    if (result == static_cast<size_t>(-1))
        return err == 0 ? "it failed without setting errno" : nullptr;
    if (in.given && *inbytesleft != 0)
        return "it reported success with input left";
    if (result > uncounted + (in.given ? in.left : 0))
        return count_too_high;
    return nullptr;
}

// Records that the module of `cd` broke the contract; EIO from now on.
size_t refuse_broken(icvh_t cd, const char *what)
{
    cd->broken = what;
    failf(EIO, "module '%s' broke the conversion contract: %s", cd->module->path.c_str(), what);
    return static_cast<size_t>(-1);
}

} // namespace

extern "C" ICVH_API icvh_t icvh_open_module(icvh_module *m, unsigned flags)
{
    if (m == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    icvh_conv *conv = nullptr;
    try {
        conv = new icvh_conv{m, nullptr, nullptr, 0};
        conv->cd = open_handle(m, flags);
    } catch (const std::bad_alloc &) {
        icvh_detail::fail_out_of_memory();
    }
    if (conv == nullptr || conv->cd == nullptr) {
        const int err = errno;
        delete conv;
        icvh_module_close(m);
        errno = err;
        return nullptr;
    }
    return conv;
}

namespace
{

bool same_encoding(const char *a, const char *b)
{
    return a != nullptr && b != nullptr &&
           strcasecmp(icvh_canonical_name(a), icvh_canonical_name(b)) == 0;
}

// An encoding into itself without a module of its own: the validation chain.
icvh_t open_validation(const char *code, const char *module_dir, unsigned flags)
{
    const std::string why_not_module = icvh_error();
    icvh_validation *v = icvh_detail::validation_open(code, module_dir, flags);
    if (v == nullptr) {
        if (errno == EINVAL) // no chain either: the message about the module
            fail(EINVAL, why_not_module);
        return nullptr;
    }
    icvh_conv *conv = new (std::nothrow) icvh_conv{nullptr, nullptr, nullptr, 0, v};
    if (conv == nullptr) {
        icvh_detail::validation_close(v);
        icvh_detail::fail_out_of_memory();
    }
    return conv;
}

} // namespace

extern "C" ICVH_API icvh_t icvh_open_in(const char *tocode, const char *fromcode,
                                        const char *module_dir, unsigned flags)
{
    const char *host_order, *other_order;
    if (icvh_detail::marked_name(fromcode, &host_order, &other_order) ||
        icvh_detail::marked_name(tocode, &host_order, &other_order))
        return icvh_detail::marked_open(tocode, fromcode, module_dir, flags);
    icvh_module *m = icvh_module_find(fromcode, tocode, module_dir);
    if (m == nullptr && errno == EINVAL && same_encoding(fromcode, tocode))
        return open_validation(fromcode, module_dir, flags);
    return m ? icvh_open_module(m, flags) : nullptr;
}

extern "C" ICVH_API icvh_t icvh_open(const char *tocode, const char *fromcode)
{
    return icvh_open_in(tocode, fromcode, nullptr, 0);
}

extern "C" ICVH_API size_t icvh_iconv(icvh_t cd, char **inbuf, size_t *inbytesleft, char **outbuf,
                                      size_t *outbytesleft)
{
    if (cd == nullptr) {
        errno = EBADF;
        return (size_t)-1;
    }
    if (cd->broken) {
        errno = EIO;
        return (size_t)-1;
    }
    if (cd->validation) // its stages are checked as any handle
        return icvh_detail::validation_iconv(cd->validation, inbuf, inbytesleft, outbuf,
                                             outbytesleft);
    if (cd->marked) // as are the handles of its byte orders
        return icvh_detail::marked_iconv(cd->marked, inbuf, inbytesleft, outbuf, outbytesleft);
    const buffer_span in = span_of(inbuf, inbytesleft);
    const buffer_span out = span_of(outbuf, outbytesleft);
    const int caller_errno = errno;
    errno = 0;
    const size_t r =
        cd->module->loaded->entries.icv_iconv(cd->cd, inbuf, inbytesleft, outbuf, outbytesleft);
    const int err = errno;
    if (const char *what =
            broken_call(r, err, cd->uncounted, in, inbuf, inbytesleft, out, outbuf, outbytesleft)) {
        // Nothing the module reported is passed on: the caller's pointers and
        // counts are as they were before the call.
        if (in.given) {
            *inbuf = const_cast<char *>(in.start);
            *inbytesleft = in.left;
        }
        if (out.given) {
            *outbuf = const_cast<char *>(out.start);
            *outbytesleft = out.left;
        }
        return refuse_broken(cd, what);
    }
    if (in.given)
        cd->uncounted += in.left - *inbytesleft;
    if (r == static_cast<size_t>(-1)) {
        errno = err;
        return r;
    }
    cd->uncounted -= r;
    errno = caller_errno;
    return r;
}

extern "C" ICVH_API const char *icvh_broken(icvh_t cd)
{
    if (cd != nullptr && cd->validation != nullptr) {
        const char *reader = icvh_broken(icvh_detail::validation_reader(cd->validation));
        return reader ? reader : icvh_broken(icvh_detail::validation_writer(cd->validation));
    }
    if (cd != nullptr && cd->marked != nullptr)
        return icvh_broken(icvh_detail::marked_current(cd->marked));
    if (cd == nullptr || cd->broken == nullptr)
        return nullptr;
    const int caller_errno = errno;
    failf(EIO, "module '%s' broke the conversion contract: %s", cd->module->path.c_str(),
          cd->broken);
    errno = caller_errno;
    return icvh_error();
}

extern "C" ICVH_API int icvh_ctl(icvh_t cd, int request, void *arg)
{
    if (cd == nullptr) {
        errno = EBADF;
        return -1;
    }
    if (arg == nullptr) { // the module requires an argument for every request
        errno = EINVAL;
        return -1;
    }
    if (cd->validation)
        return icvh_detail::validation_ctl(cd->validation, request, arg);
    if (cd->marked)
        return icvh_detail::marked_ctl(cd->marked, request, arg);
    const icvh_entries &e = cd->module->loaded->entries;
    if (e.icv_iconvctl == nullptr) {
        errno = ENOTSUP;
        return -1;
    }
    return e.icv_iconvctl(cd->cd, request, arg);
}

extern "C" ICVH_API icvh_module *icvh_conv_module(icvh_t cd)
{
    if (cd != nullptr && cd->validation != nullptr)
        return icvh_conv_module(icvh_detail::validation_reader(cd->validation));
    if (cd != nullptr && cd->marked != nullptr)
        return icvh_conv_module(icvh_detail::marked_current(cd->marked));
    return cd ? cd->module : nullptr;
}

extern "C" ICVH_API int icvh_close(icvh_t cd)
{
    if (cd == nullptr) {
        errno = EBADF;
        return -1;
    }
    if (cd->validation) {
        icvh_detail::validation_close(cd->validation);
        delete cd;
        return 0;
    }
    if (cd->marked) {
        icvh_detail::marked_close(cd->marked);
        delete cd;
        return 0;
    }
    cd->module->loaded->entries.icv_close(cd->cd);
    icvh_module_close(cd->module);
    delete cd;
    return 0;
}

extern "C" ICVH_API size_t icvh_iconvstr(const char *tocode, const char *fromcode,
                                         const char *module_dir, const char *in_str,
                                         size_t *in_left, char *out_str, size_t *out_left,
                                         int conv_flags)
{
    icvh_module *m = icvh_module_find(fromcode, tocode, module_dir);
    if (m == nullptr)
        return (size_t)-1;
    const size_t r = icvh_module_iconvstr(m, in_str, in_left, out_str, out_left, conv_flags);
    const int err = errno;
    icvh_module_close(m);
    errno = err;
    return r;
}

extern "C" ICVH_API size_t icvh_module_iconvstr(const icvh_module *m, const char *in_str,
                                                size_t *in_left, char *out_str, size_t *out_left,
                                                int conv_flags)
{
    if (m == nullptr) {
        errno = EBADF;
        return (size_t)-1;
    }
    const icvh_entries &e = m->loaded->entries;
    if (e.icv_iconvstr == nullptr) {
        errno = ENOTSUP;
        return (size_t)-1;
    }
    const size_t in_before = *in_left, out_before = *out_left;
    // The module reads the input only; its prototype predates const.
    const size_t r =
        e.icv_iconvstr(const_cast<char *>(in_str), in_left, out_str, out_left, conv_flags);
    const char *what = nullptr;
    if (*in_left > in_before || *out_left > out_before)
        what = "a count grew";
    else if (r != static_cast<size_t>(-1) && r > in_before - *in_left)
        what = count_too_high;
    if (what != nullptr) {
        *in_left = in_before;
        *out_left = out_before;
        failf(EIO, "module '%s' broke the conversion contract: %s", m->path.c_str(), what);
        return (size_t)-1;
    }
    return r;
}
