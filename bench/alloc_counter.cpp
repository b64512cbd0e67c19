/*
 * Puts a counter in front of glibc's allocator: each allocating function defined below calls
 * note() and then forwards to glibc's internal entry point. The blocks therefore come from glibc's
 * own heap, and free needs no counterpart here. Sanitizer builds leave these definitions out, so
 * the count stays 0 there.
 */
#include "alloc_counter.h"

#include <cerrno>
#include <cstdlib>

// glibc's own allocator under its internal names.
extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);
extern "C" void *__libc_memalign(size_t, size_t);

namespace
{

// Single-threaded benchmark: plain globals are enough.
bool counting = false;
// Never reset: a caller subtracts two readings, as bm_convert does around its loop.
size_t counted = 0;

inline void note()
{
    if (counting)
        ++counted;
}

} // namespace

void alloc_counting(bool on)
{
    counting = on;
}

size_t allocs_counted()
{
    return counted;
}

// A sanitizer brings its own allocator, which glibc's must not stand in for.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
bool allocs_countable()
{
    return false;
}
#else
bool allocs_countable()
{
    return true;
}

extern "C" void *malloc(size_t n)
{
    note();
    return __libc_malloc(n);
}

extern "C" void *calloc(size_t count, size_t n)
{
    note();
    return __libc_calloc(count, n);
}

extern "C" void *realloc(void *p, size_t n)
{
    note();
    return __libc_realloc(p, n);
}

extern "C" void *aligned_alloc(size_t alignment, size_t n)
{
    note();
    return __libc_memalign(alignment, n);
}

extern "C" void *memalign(size_t alignment, size_t n)
{
    note();
    return __libc_memalign(alignment, n);
}

extern "C" int posix_memalign(void **p, size_t alignment, size_t n)
{
    note();
    // With 8-byte pointers, 24 passes the first test, but 24 & 23 is 16, so it is no power of two
    // and is refused.
    if (alignment % sizeof(void *) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void *q = __libc_memalign(alignment, n);
    if (q == nullptr)
        return ENOMEM;
    *p = q;
    return 0;
}
#endif
