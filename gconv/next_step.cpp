// See next_step.h.
#include "gconv/next_step.h"

#include <dlfcn.h>
#include <string.h>

namespace icv_gconv
{
namespace
{

// glibc's PTR_MANGLE: an xor with the guard, then a left rotation of twice
// the pointer size plus one bits on x86, none elsewhere (aarch64, ...).
#if defined(__x86_64__)
constexpr unsigned mangle_rotation = 17;
#elif defined(__i386__)
constexpr unsigned mangle_rotation = 9;
#else
constexpr unsigned mangle_rotation = 0;
#endif
constexpr unsigned pointer_bits = sizeof(uintptr_t) * 8;

template <typename P> uintptr_t bits_of(P p)
{
    return reinterpret_cast<uintptr_t>(p);
}

uintptr_t rotate_left(uintptr_t v)
{
    return mangle_rotation == 0 ? v
                                : (v << mangle_rotation) | (v >> (pointer_bits - mangle_rotation));
}

uintptr_t unrotate(uintptr_t v)
{
    return mangle_rotation == 0 ? v
                                : (v >> mangle_rotation) | (v << (pointer_bits - mangle_rotation));
}

// The guard that turned `plain` into `mangled`.
uintptr_t guard_of(uintptr_t mangled, uintptr_t plain)
{
    return unrotate(mangled) ^ plain;
}

uintptr_t demangled(uintptr_t mangled, uintptr_t guard)
{
    return unrotate(mangled) ^ guard;
}

// True when `fct` is where a loaded object defines its `gconv`.
bool is_loaded_gconv(uintptr_t fct)
{
    Dl_info where;
    return dladdr(reinterpret_cast<void *>(fct), &where) != 0 && where.dli_fname != nullptr &&
           where.dli_sname != nullptr && strcmp(where.dli_sname, "gconv") == 0 &&
           bits_of(where.dli_saddr) == fct;
}

} // namespace

uintptr_t mangled_pointer(uintptr_t plain, uintptr_t guard)
{
    return rotate_left(plain ^ guard);
}

__gconv_fct next_step_function(const __gconv_step *own, __gconv_fct own_fct)
{
    const __gconv_step *next = own + 1;
    if (next->__shlib_handle == nullptr)
        return next->__fct; // one of glibc's built-in steps
    if (own->__shlib_handle == nullptr)
        return nullptr; // this step's pointer was not mangled: no guard to be had
    const uintptr_t guard = guard_of(bits_of(own->__fct), bits_of(own_fct));
    const uintptr_t fct = demangled(bits_of(next->__fct), guard);
    return is_loaded_gconv(fct) ? reinterpret_cast<__gconv_fct>(fct) : nullptr;
}

} // namespace icv_gconv
