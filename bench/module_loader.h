// Loads the built conversion module with dlopen and resolves the entry points
// a host calls, so the benchmark drives it exactly as a host would.
#ifndef ICV_BENCH_MODULE_LOADER_H
#define ICV_BENCH_MODULE_LOADER_H

#include <cstddef>
#include <string>

// The iconv(3) calling shape, shared by the module's _icv_iconv and glibc's iconv.
using iconv_style_fn = size_t (*)(void *cd, char **inbuf, size_t *inbytesleft, char **outbuf,
                                  size_t *outbytesleft);

struct loaded_module {
    void *dl_handle = nullptr;
    void *(*open)(void) = nullptr;
    iconv_style_fn iconv = nullptr;
    void (*close)(void *cd) = nullptr;
};

// The module path compiled in by CMake, unless ICV_BENCH_MODULE is set.
std::string default_module_path();
// The folder of the other modules (FROM%TO.so): $ICV_BENCH_MODULE_DIR, or the folder
// of this build's modules.
std::string default_module_dir();
// The same for the module built without its fast path (ICV_BENCH_REFERENCE_MODULE);
// empty when the build has none.
std::string default_reference_module_path();

// Throws std::runtime_error naming the path or the missing symbol.
loaded_module load_module(const std::string &path);

#endif
