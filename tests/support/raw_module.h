// Loads a built module with the dynamic loader, as a host does, and drives
// one conversion through its exported entry points. Written against dlopen
// and dlsym rather than the host library, so that these tests check the raw
// ABI a host relies on (symbol names, _lib_version) without its help.
#ifndef ICV_TESTS_SUPPORT_RAW_MODULE_H
#define ICV_TESTS_SUPPORT_RAW_MODULE_H

#include <dlfcn.h>
#include <errno.h>
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "icv/generic_iconv.h"

struct module_api {
    void *so = nullptr;
    std::string error; // what failed to load, when so is null
    void *(*open)(void) = nullptr;
    void *(*open_attr)(int, void *) = nullptr;
    size_t (*iconv)(void *, char **, size_t *, char **, size_t *) = nullptr;
    void (*close)(void *) = nullptr;
    const int32_t *lib_version = nullptr;
};

template <typename Fn> static bool resolve_symbol(module_api &m, const char *name, Fn &slot)
{
    slot = reinterpret_cast<Fn>(dlsym(m.so, name));
    if (slot == nullptr)
        m.error = std::string("missing symbol ") + name;
    return slot != nullptr;
}

inline module_api load_module(const char *path)
{
    module_api m;
    m.so = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (m.so == nullptr) {
        m.error = dlerror();
        return m;
    }
    if (!resolve_symbol(m, "_icv_open", m.open) ||
        !resolve_symbol(m, "_icv_open_attr", m.open_attr) ||
        !resolve_symbol(m, "_icv_iconv", m.iconv) || !resolve_symbol(m, "_icv_close", m.close) ||
        !resolve_symbol(m, "_lib_version", m.lib_version)) {
        dlclose(m.so);
        m.so = nullptr;
    }
    return m;
}

// What one conversion call did.
struct call_result {
    std::vector<unsigned char> out; // the bytes written
    size_t result;                  // the call's result
    int err;                        // errno when it failed, else 0
    size_t consumed;                // input bytes consumed
};

// One call with input, with `room` bytes of output space.
inline call_result convert_once(const module_api &m, void *cd, const std::vector<unsigned char> &in,
                                size_t room)
{
    std::vector<char> inbuf(in.begin(), in.end());
    std::vector<char> outbuf(room + 1);
    char *ip = inbuf.data();
    size_t il = inbuf.size();
    char *op = outbuf.data();
    size_t ol = room;
    size_t r = m.iconv(cd, &ip, &il, &op, &ol);
    call_result res;
    res.err = r == (size_t)-1 ? errno : 0;
    res.result = r;
    res.out.assign(outbuf.data(), op);
    res.consumed = inbuf.size() - il;
    return res;
}

#endif
