// Loading a module by path: dlopen, the interface version, the entry points.
#include <dlfcn.h>
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <memory>
#include <new>
#include <string>

#include "host_internal.h"

using icvh_detail::fail;

namespace
{

constexpr int32_t supported_lib_version = 1;

std::string quoted(const std::string &path)
{
    return "module '" + path + "'";
}

template <typename Fn> bool resolve(void *dl, const char *symbol, Fn *&slot)
{
    slot = reinterpret_cast<Fn *>(dlsym(dl, symbol));
    return slot != nullptr;
}

// Fills `m->entries`; false (with the error recorded) when the module is unusable.
bool resolve_entries(icvh_module *m)
{
    icvh_entries &e = m->entries;
    const auto *version = static_cast<const int32_t *>(dlsym(m->dl, "_lib_version"));
    if (version == nullptr) {
        fail(ELIBBAD, quoted(m->path) + ": missing symbol '_lib_version'");
        return false;
    }
    e.lib_version = *version;
    if (e.lib_version != supported_lib_version) {
        fail(ELIBBAD, quoted(m->path) + ": interface version " + std::to_string(e.lib_version) +
                          " (_lib_version), expected " + std::to_string(supported_lib_version));
        return false;
    }
    const char *missing = nullptr;
    if (!resolve(m->dl, "_icv_open", e.icv_open))
        missing = "_icv_open";
    else if (!resolve(m->dl, "_icv_iconv", e.icv_iconv))
        missing = "_icv_iconv";
    else if (!resolve(m->dl, "_icv_close", e.icv_close))
        missing = "_icv_close";
    if (missing != nullptr) {
        fail(ELIBBAD, quoted(m->path) + ": missing symbol '" + missing + "'");
        return false;
    }
    resolve(m->dl, "_icv_open_attr", e.icv_open_attr);
    resolve(m->dl, "_icv_iconvstr", e.icv_iconvstr);
    resolve(m->dl, "_icv_iconvctl", e.icv_iconvctl);
    return true;
}

} // namespace

extern "C" ICVH_API icvh_module *icvh_module_load(const char *path)
{
    try {
        if (path == nullptr || *path == '\0') {
            fail(ENOENT, "no module path given");
            return nullptr;
        }
        // A name without a slash would make dlopen search the library path.
        std::string file = strchr(path, '/') ? std::string(path) : "./" + std::string(path);
        struct stat sb;
        if (stat(file.c_str(), &sb) != 0) {
            const int err = errno;
            fail(err, quoted(path) + ": " + strerror(err));
            return nullptr;
        }
        if (!S_ISREG(sb.st_mode)) {
            fail(ELIBBAD, quoted(path) + ": not a regular file");
            return nullptr;
        }
        auto m = std::make_unique<icvh_module>(icvh_module{nullptr, path, {}});
        dlerror();
        m->dl = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (m->dl == nullptr) {
            const char *why = dlerror();
            fail(ELIBBAD, "cannot load " + quoted(path) + ": " + (why ? why : "unknown error"));
            return nullptr;
        }
        bool usable = false;
        try {
            usable = resolve_entries(m.get());
        } catch (...) {
            dlclose(m->dl);
            throw;
        }
        if (!usable) {
            const int err = errno;
            dlclose(m->dl);
            errno = err;
            return nullptr;
        }
        return m.release();
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        return nullptr;
    }
}

extern "C" ICVH_API const icvh_entries *icvh_module_entries(const icvh_module *m)
{
    return m ? &m->entries : nullptr;
}

extern "C" ICVH_API const char *icvh_module_path(const icvh_module *m)
{
    return m ? m->path.c_str() : nullptr;
}

extern "C" ICVH_API void icvh_module_close(icvh_module *m)
{
    if (m == nullptr)
        return;
    const int saved = errno; // unloading is not a failure the caller should see
    dlclose(m->dl);
    delete m;
    errno = saved;
}

extern "C" ICVH_API size_t icvh_module_iconvstr(const icvh_module *m, const char *in_str,
                                                size_t *in_left, char *out_str, size_t *out_left,
                                                int conv_flags)
{
    if (m == nullptr) {
        errno = EBADF;
        return (size_t)-1;
    }
    if (m->entries.icv_iconvstr == nullptr) {
        errno = ENOTSUP;
        return (size_t)-1;
    }
    // The module reads the input only; its prototype predates const.
    return m->entries.icv_iconvstr(const_cast<char *>(in_str), in_left, out_str, out_left,
                                   conv_flags);
}
