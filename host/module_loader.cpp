// Loading a module by path: dlopen, the interface version, the entry points.
//
// A module file is loaded once and stays loaded until the process ends: the
// next open of the same file (by any path) costs a stat and a look-up instead
// of a dlopen and a dlclose. Loaded files are told apart by device and inode,
// which cannot be reused while the file stays mapped.
#include <dlfcn.h>
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <memory>
#include <mutex>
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

// Fills `e` from `dl`; false (with the error recorded) when the module is unusable.
bool resolve_entries(void *dl, const std::string &path, icvh_entries &e)
{
    const auto *version = static_cast<const int32_t *>(dlsym(dl, "_lib_version"));
    if (version == nullptr) {
        fail(ELIBBAD, quoted(path) + ": missing symbol '_lib_version'");
        return false;
    }
    e.lib_version = *version;
    if (e.lib_version != supported_lib_version) {
        fail(ELIBBAD, quoted(path) + ": interface version " + std::to_string(e.lib_version) +
                          " (_lib_version), expected " + std::to_string(supported_lib_version));
        return false;
    }
    const char *missing = nullptr;
    if (!resolve(dl, "_icv_open", e.icv_open))
        missing = "_icv_open";
    else if (!resolve(dl, "_icv_iconv", e.icv_iconv))
        missing = "_icv_iconv";
    else if (!resolve(dl, "_icv_close", e.icv_close))
        missing = "_icv_close";
    if (missing != nullptr) {
        fail(ELIBBAD, quoted(path) + ": missing symbol '" + missing + "'");
        return false;
    }
    resolve(dl, "_icv_open_attr", e.icv_open_attr);
    resolve(dl, "_icv_iconvstr", e.icv_iconvstr);
    resolve(dl, "_icv_iconvctl", e.icv_iconvctl);
    return true;
}

// dlopen reports lack of memory only in its message (or in errno, when the
// message itself could not be allocated).
bool out_of_memory(const char *why, int err)
{
    return err == ENOMEM || why == nullptr || strstr(why, strerror(ENOMEM)) != nullptr ||
           strstr(why, "out of memory") != nullptr;
}

// dlopen's handle of `file`, or nullptr with the error recorded.
void *open_object(const std::string &file, const std::string &path)
{
    dlerror();
    errno = 0;
    void *dl = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (dl != nullptr)
        return dl;
    const int err = errno;
    const char *why = dlerror();
    if (out_of_memory(why, err))
        icvh_detail::fail_out_of_memory();
    else
        fail(ELIBBAD, "cannot load " + quoted(path) + ": " + why);
    return nullptr;
}

// The files loaded so far; never freed, as the files are never unloaded.
std::mutex loaded_lock;
icvh_loaded_module *loaded_list;

// The loaded module of `file` (whose status is `sb`), loaded now if it was
// not; nullptr with the error recorded when it cannot be.
const icvh_loaded_module *loaded_module(const std::string &file, const std::string &path,
                                        const struct stat &sb)
{
    std::lock_guard<std::mutex> hold(loaded_lock);
    for (const icvh_loaded_module *l = loaded_list; l != nullptr; l = l->next)
        if (l->dev == sb.st_dev && l->ino == sb.st_ino)
            return l;
    auto l = std::make_unique<icvh_loaded_module>(
        icvh_loaded_module{sb.st_dev, sb.st_ino, nullptr, {}, loaded_list});
    l->dl = open_object(file, path);
    if (l->dl == nullptr)
        return nullptr;
    bool usable = false;
    try {
        usable = resolve_entries(l->dl, path, l->entries);
    } catch (...) {
        dlclose(l->dl);
        throw;
    }
    if (!usable) {
        const int err = errno;
        dlclose(l->dl);
        errno = err;
        return nullptr;
    }
    loaded_list = l.release();
    return loaded_list;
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
        auto m = std::make_unique<icvh_module>(icvh_module{nullptr, path});
        m->loaded = loaded_module(file, path, sb);
        return m->loaded != nullptr ? m.release() : nullptr;
    } catch (const std::bad_alloc &) {
        icvh_detail::fail_out_of_memory();
        return nullptr;
    }
}

extern "C" ICVH_API const icvh_entries *icvh_module_entries(const icvh_module *m)
{
    return m ? &m->loaded->entries : nullptr;
}

extern "C" ICVH_API const char *icvh_module_path(const icvh_module *m)
{
    return m ? m->path.c_str() : nullptr;
}

extern "C" ICVH_API void *icvh_module_symbol(const icvh_module *m, const char *name)
{
    return m != nullptr && name != nullptr ? dlsym(m->loaded->dl, name) : nullptr;
}

extern "C" ICVH_API void icvh_module_close(icvh_module *m)
{
    delete m; // the file stays loaded for the next open
}
