/*
 * Finding the function of the step after this one in glibc's chain.
 *
 * A step that is not the last calls the next step itself. glibc keeps the
 * function pointers of the steps it loaded from shared objects (its own
 * modules, and this adapter) mangled with the process's pointer guard, and
 * demangles one before each call. The guard is private to glibc, but this
 * step's own pointers were mangled with it too: from step->__fct and the
 * address of this adapter's gconv the guard follows for the call, and is kept
 * nowhere. gconv_init checks that derivation on __init_fct and __end_fct
 * before it accepts a step that must call another.
 */
#ifndef ICV_GCONV_NEXT_STEP_H
#define ICV_GCONV_NEXT_STEP_H

#include <gconv.h>

namespace icv_gconv
{

// The adapter's own entry points, as glibc found them by name.
struct own_entry_points {
    __gconv_fct fct;
    __gconv_init_fct init;
    __gconv_end_fct end;
};

// True when glibc's pointers in `own` (the step being set up) can be read:
// not mangled, or mangled in the way next_step_function undoes.
bool next_step_reachable(const __gconv_step *own, const own_entry_points &e);

// The function of the step after `own` in the chain, or nullptr when its
// pointer cannot be demangled.
__gconv_fct next_step_function(const __gconv_step *own, __gconv_fct own_fct);

} // namespace icv_gconv

#endif
