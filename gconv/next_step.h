/*
 * Finding the function of the step after this one in glibc's chain.
 *
 * A step that is not the last calls the next step itself. glibc keeps the
 * function pointers of the steps it loaded from shared objects (its own
 * modules, and this adapter) mangled with the process's pointer guard, and
 * demangles one before each call. The guard is private to glibc, but this
 * step's own pointer was mangled with it too: from step->__fct and the
 * address of this adapter's gconv the guard follows for the call, and is kept
 * nowhere. What comes out is taken only when dladdr finds it to be the
 * address of a loaded object's `gconv`, the one function glibc looks up in a
 * module: a scheme other than the one undone here gives no such address, and
 * the step fails instead of calling it.
 */
#ifndef ICV_GCONV_NEXT_STEP_H
#define ICV_GCONV_NEXT_STEP_H

#include <gconv.h>
#include <stdint.h>

namespace icv_gconv
{

// The function of the step after `own` in the chain, or nullptr when its
// pointer cannot be demangled into a loaded object's `gconv`. A step of
// glibc's own (not loaded) is called through its pointer as it is.
__gconv_fct next_step_function(const __gconv_step *own, __gconv_fct own_fct);

// glibc's pointer mangling as next_step_function undoes it, for building steps
// as glibc does.
uintptr_t mangled_pointer(uintptr_t plain, uintptr_t guard);

} // namespace icv_gconv

#endif
