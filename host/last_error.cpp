// The calling thread's last error message, beside errno.
#include <errno.h>

#include <string>
#include <utility>

#include "host_internal.h"

namespace
{
thread_local std::string last_error;
}

void icvh_detail::fail(int err, std::string message)
{
    last_error = std::move(message);
    errno = err; // last, so that nothing above can change it
}

extern "C" ICVH_API const char *icvh_error(void)
{
    return last_error.c_str();
}
