// See failing_malloc.h. The C library's own entry points do the allocating.
#include "failing_malloc.h"

#include <errno.h>
#include <stddef.h>

#include <atomic>

// Calling these keeps the replacements below from calling themselves.
extern "C" void *__libc_malloc(size_t size);
extern "C" void *__libc_calloc(size_t count, size_t size);
extern "C" void *__libc_realloc(void *p, size_t size);

namespace
{

std::atomic<long> countdown{-1}; // allocations to let through; -1: not armed
std::atomic<bool> failed{false};

bool fail_this_one()
{
    long n = countdown.load(std::memory_order_relaxed);
    while (n >= 0) {
        // On a lost race n is reloaded and tried again, so each allocation takes its own number.
        // After fail_at(2), two calls pass and the third finds 0 and fails; the counter is then
        // -1, so later calls pass again.
        if (countdown.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) {
            if (n != 0)
                return false;
            failed.store(true, std::memory_order_relaxed);
            errno = ENOMEM;
            return true;
        }
    }
    return false;
}

} // namespace

void failing_malloc::fail_at(long n)
{
    // Cleared before arming, so that a failure right after arming is not wiped out.
    failed = false;
    countdown = n;
}

bool failing_malloc::disarm()
{
    countdown = -1;
    return failed;
}

extern "C" void *malloc(size_t size)
{
    return fail_this_one() ? nullptr : __libc_malloc(size);
}

extern "C" void *calloc(size_t count, size_t size)
{
    return fail_this_one() ? nullptr : __libc_calloc(count, size);
}

extern "C" void *realloc(void *p, size_t size)
{
    return fail_this_one() ? nullptr : __libc_realloc(p, size);
}
