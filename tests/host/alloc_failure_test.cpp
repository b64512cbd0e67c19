// icvh_open with each of its allocations failing in turn, in a process that
// has not loaded the module yet, so that the dynamic loader's allocations are
// among them: every failure is ENOMEM, never an abort or another error.
#include <errno.h>

#include <string>

#include <gtest/gtest.h>

#include "failing_malloc.h"
#include "icv/host.h"

TEST(HostAllocationFailure, OpenGivesEnomemWhereverMemoryRunsOut)
{
    long points = 0;
    for (long n = 0;; n++) {
        failing_malloc::fail_at(n);
        errno = 0;
        icvh_t cd = icvh_open("BIG5-HKSCS2008", "UCS-2BE");
        const int err = errno;
        const bool reached = failing_malloc::disarm();
        if (!reached) {
            ASSERT_NE(cd, nullptr) << icvh_error();
            icvh_close(cd);
            break;
        }
        points++;
        if (cd != nullptr) { // the allocation was one the open could do without
            icvh_close(cd);
            continue;
        }
        EXPECT_EQ(err, ENOMEM) << "allocation " << n << ": " << icvh_error();
    }
    EXPECT_GT(points, 10);
}
