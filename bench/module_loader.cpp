/*
 * Chooses module paths from environment variables or compiled-in defaults, and load_module turns a
 * shared object into a set of typed function pointers.
 */
#include "module_loader.h"

#include <dlfcn.h>

#include <cstdlib>
#include <stdexcept>

std::string default_module_path()
{
    const char *env = std::getenv("ICV_BENCH_MODULE");
    // A variable that is set but empty counts as unset here.
    return env != nullptr && *env != '\0' ? env : ICV_BENCH_MODULE_PATH;
}

std::string default_module_dir()
{
    const char *env = std::getenv("ICV_BENCH_MODULE_DIR");
    if (env != nullptr && *env != '\0')
        return env;
    const std::string built = ICV_BENCH_MODULE_PATH;
    return built.substr(0, built.rfind('/'));
}

std::string default_reference_module_path()
{
    const char *env = std::getenv("ICV_BENCH_REFERENCE_MODULE");
    // Unlike the two functions above, an empty variable is returned as it is, so it can switch the
    // reference module off.
    return env != nullptr ? env : ICV_BENCH_REFERENCE_MODULE_PATH;
}

namespace
{

void *resolve(void *dl, const std::string &path, const char *name)
{
    void *sym = dlsym(dl, name);
    if (sym == nullptr)
        throw std::runtime_error(path + ": no symbol " + name);
    return sym;
}

} // namespace

loaded_module load_module(const std::string &path)
{
    // RTLD_NOW reports unresolved functions here rather than in the middle of a run; RTLD_LOCAL
    // keeps the equal symbol names of several modules apart.
    void *dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (dl == nullptr)
        throw std::runtime_error("cannot load " + path + ": " + dlerror());
    if (*static_cast<const int *>(resolve(dl, path, "_lib_version")) != 1)
        throw std::runtime_error(path + ": _lib_version is not 1");
    loaded_module m;
    // The pointers below stay valid only while this handle is open.
    m.dl_handle = dl;
    m.open = reinterpret_cast<void *(*)(void)>(resolve(dl, path, "_icv_open"));
    m.iconv = reinterpret_cast<iconv_style_fn>(resolve(dl, path, "_icv_iconv"));
    m.close = reinterpret_cast<void (*)(void *)>(resolve(dl, path, "_icv_close"));
    return m;
}
