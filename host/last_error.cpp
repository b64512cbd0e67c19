// The calling thread's last error message, beside errno.
//
// The message lives in a fixed per-thread array: a thread_local object with a
// destructor (a std::string) makes the C library register that destructor at
// the thread's first failure, and when that registration finds no memory the
// process is stopped. A long message is cut short.
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>

#include "host_internal.h"

namespace
{
thread_local char last_error[512];
}

void icvh_detail::fail(int err, const std::string &message)
{
    failf(err, "%s", message.c_str());
}

void icvh_detail::failf(int err, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(last_error, sizeof last_error, format, args);
    va_end(args);
    errno = err; // last, so that nothing above can change it
}

void icvh_detail::fail_out_of_memory()
{
    failf(ENOMEM, "out of memory");
}

extern "C" ICVH_API const char *icvh_error(void)
{
    return last_error;
}
