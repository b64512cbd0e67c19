// See next_step.h.
#include "gconv/next_step.h"

#include <stdint.h>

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

template <typename P> uintptr_t bits_of(P p)
{
    return reinterpret_cast<uintptr_t>(p);
}

uintptr_t unrotate(uintptr_t v)
{
    constexpr unsigned width = sizeof v * 8;
    return mangle_rotation == 0 ? v : (v >> mangle_rotation) | (v << (width - mangle_rotation));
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

} // namespace

bool next_step_reachable(const __gconv_step *own, const own_entry_points &e)
{
    if (own->__shlib_handle == nullptr)
        return true; // glibc mangles only the pointers of loaded objects
    const uintptr_t guard = guard_of(bits_of(own->__fct), bits_of(e.fct));
    return demangled(bits_of(own->__init_fct), guard) == bits_of(e.init) &&
           demangled(bits_of(own->__end_fct), guard) == bits_of(e.end);
}

__gconv_fct next_step_function(const __gconv_step *own, __gconv_fct own_fct)
{
    const __gconv_step *next = own + 1;
    if (next->__shlib_handle == nullptr)
        return next->__fct; // one of glibc's built-in steps
    if (own->__shlib_handle == nullptr)
        return nullptr;
    const uintptr_t guard = guard_of(bits_of(own->__fct), bits_of(own_fct));
    return reinterpret_cast<__gconv_fct>(demangled(bits_of(next->__fct), guard));
}

} // namespace icv_gconv
