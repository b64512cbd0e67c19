// See installed_module.h.
#include "gconv/installed_module.h"

#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <mutex>

#include "icv/generic_iconv.h"

#ifndef ICV_GCONV_MODULE_DIR_FROM_HERE
#error "ICV_GCONV_MODULE_DIR_FROM_HERE must be defined"
#endif
#if !defined(ICV_GCONV_BUILD_DIR) || !defined(ICV_GCONV_BUILD_TRANSLIT) ||                         \
    !defined(ICV_GCONV_INSTALLED_TRANSLIT)
#error                                                                                             \
    "ICV_GCONV_BUILD_DIR, ICV_GCONV_BUILD_TRANSLIT and ICV_GCONV_INSTALLED_TRANSLIT must be defined"
#endif

namespace icv_gconv
{
namespace
{

// The module file of `r` at the place the install layout fixes beside this
// adapter; false when the adapter cannot find itself or the path is too long.
bool module_path(const route &r, char (&path)[PATH_MAX])
{
    Dl_info info;
    // An address inside the adapter makes dladdr report the file this code was loaded from.
    if (dladdr(reinterpret_cast<void *>(&installed_module), &info) == 0 ||
        info.dli_fname == nullptr)
        return false;
    const char *slash = strrchr(info.dli_fname, '/');
    if (slash == nullptr)
        return false;
    // The precision cuts the name before its last slash: "/a/b.so" gives 2, so "/a", followed by
    // the module folder and a name such as "UCS-2BE%BIG5-HKSCS2008.so".
    const int n =
        snprintf(path, sizeof path, "%.*s/%s/%s%%%s.so", static_cast<int>(slash - info.dli_fname),
                 info.dli_fname, ICV_GCONV_MODULE_DIR_FROM_HERE, r.module_from, r.module_to);
    // snprintf returns the length it needed, so PATH_MAX or more means the path was cut.
    return n > 0 && static_cast<size_t>(n) < sizeof path;
}

// True when every symbol of `names` is defined by the object that defines
// `_lib_version` (the module's file itself: the host found it there).
bool defined_in_module(const icvh_module *m, const char *const *names, size_t count)
{
    Dl_info own;
    const void *version = icvh_module_symbol(m, "_lib_version");
    if (version == nullptr || dladdr(version, &own) == 0)
        return false;
    for (size_t i = 0; i < count; i++) {
        const void *sym = icvh_module_symbol(m, names[i]);
        Dl_info where;
        // Equal load bases mean one loaded object; a symbol supplied by a dependency has another
        // base.
        if (sym == nullptr || dladdr(sym, &where) == 0 || where.dli_fbase != own.dli_fbase)
            return false;
    }
    return true;
}

bool of_this_engine(const icvh_module *m, const route &r)
{
    const char *const names[] = {"_generic_iconv_open", "_generic_iconv", "_generic_iconv_close",
                                 "_icv_open",           "_icv_iconv",     "_icv_close",
                                 "_icv_iconvctl",       r.from_desc,      r.to_desc};
    // The symbol check runs first, so the entry table is read only for a module that passed it.
    return defined_in_module(m, names, sizeof names / sizeof names[0]) &&
           icvh_module_entries(m)->icv_iconvctl != nullptr;
}

struct loaded_route {
    std::atomic<const icvh_module *> module{nullptr};
    std::mutex lock;
};

loaded_route loaded[route_count];

} // namespace

const icvh_module *installed_module(const route &r)
{
    loaded_route &slot = loaded[route_index(r)];
    // A loaded module is found without the lock; acquire pairs with the release store below.
    if (const icvh_module *m = slot.module.load(std::memory_order_acquire))
        return m;
    std::lock_guard<std::mutex> hold(slot.lock);
    // Another thread may have loaded it during the wait; the mutex already orders this read, so
    // relaxed is enough.
    if (const icvh_module *m = slot.module.load(std::memory_order_relaxed))
        return m;
    char path[PATH_MAX];
    if (!module_path(r, path))
        return nullptr;
    // Loading can change errno, which the program calling iconv may still be using.
    const int saved_errno = errno;
    icvh_module *m = icvh_module_load(path);
    if (m != nullptr && !of_this_engine(m, r)) {
        icvh_module_close(m);
        m = nullptr;
    }
    errno = saved_errno;
    // After a failure this stores nullptr, so the slot stays empty and the next call tries again.
    slot.module.store(m, std::memory_order_release);
    return m;
}

const char *own_translit_module()
{
    // Found once: the adapter does not move.
    static const bool from_build = [] {
        Dl_info info;
        if (dladdr(reinterpret_cast<void *>(&own_translit_module), &info) == 0 ||
            info.dli_fname == nullptr)
            return false;
        const char *slash = strrchr(info.dli_fname, '/');
        char here[PATH_MAX], dir[PATH_MAX], build[PATH_MAX];
        if (slash == nullptr || static_cast<size_t>(slash - info.dli_fname) >= sizeof dir)
            return false;
        memcpy(dir, info.dli_fname, slash - info.dli_fname);
        dir[slash - info.dli_fname] = '\0';
        return realpath(dir, here) != nullptr && realpath(ICV_GCONV_BUILD_DIR, build) != nullptr &&
               strcmp(here, build) == 0;
    }();
    return from_build ? ICV_GCONV_BUILD_TRANSLIT : ICV_GCONV_INSTALLED_TRANSLIT;
}

bool is_engine_handle(const icvh_module *m, const route &r, const void *cd)
{
    const auto *st = static_cast<const generic_iconv_state *>(cd);
    // Descriptors are compared by address, so the same codec in another object does not match. The
    // handle is dereferenced, which is why open_handle rules out null and -1 first.
    return st->from_enc == icvh_module_symbol(m, r.from_desc) &&
           st->to_enc == icvh_module_symbol(m, r.to_desc);
}

} // namespace icv_gconv
