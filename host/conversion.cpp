// Open conversions: a module's handle together with the module that serves it.
#include <errno.h>
#include <string.h>

#include <new>
#include <string>

#include "host_internal.h"

using icvh_detail::fail;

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
    const icvh_entries &e = m->entries;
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
        const int err = errno != 0 ? errno : ENOMEM;
        fail(err, module_name(m) + ": _icv_open failed: " + strerror(err));
        return nullptr;
    }
    return cd;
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
        conv = new icvh_conv{m, nullptr};
        conv->cd = open_handle(m, flags);
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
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

extern "C" ICVH_API icvh_t icvh_open_in(const char *tocode, const char *fromcode,
                                        const char *module_dir, unsigned flags)
{
    icvh_module *m = icvh_module_find(fromcode, tocode, module_dir);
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
    return cd->module->entries.icv_iconv(cd->cd, inbuf, inbytesleft, outbuf, outbytesleft);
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
    if (cd->module->entries.icv_iconvctl == nullptr) {
        errno = ENOTSUP;
        return -1;
    }
    return cd->module->entries.icv_iconvctl(cd->cd, request, arg);
}

extern "C" ICVH_API icvh_module *icvh_conv_module(icvh_t cd)
{
    return cd ? cd->module : nullptr;
}

extern "C" ICVH_API int icvh_close(icvh_t cd)
{
    if (cd == nullptr) {
        errno = EBADF;
        return -1;
    }
    cd->module->entries.icv_close(cd->cd);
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
