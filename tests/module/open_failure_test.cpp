// Opening when memory runs out. The engine is linked in statically with its
// calls to malloc, calloc, free, dlopen and dlclose wrapped (-Wl,--wrap), so
// that each allocation of an open can be made to fail in turn while the
// blocks and loader references still held are counted.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>

#include "generic_iconv/engine_internal.h"

// This test's transliteration module, so that an open really takes a
// reference (the archive's own definition is then not linked in).
extern "C" const char icv_translit_module_path[] = ICV_TEST_TRANSLIT_SO;

extern "C" {
void *__real_malloc(size_t size);
void *__real_calloc(size_t n, size_t size);
void __real_free(void *p);
void *__real_dlopen(const char *path, int mode);
int __real_dlclose(void *handle);
}

namespace
{

// Counting is armed only around the calls under test: nothing else that is
// linked in (the test framework included) disturbs the counts.
struct alloc_counts {
    bool armed;
    int fail_at;        // 1-based index of the allocation that fails; 0: none
    int allocations;    // allocation calls while armed
    size_t failed_size; // bytes asked for by the failed allocation
    int live_blocks;    // allocated and not yet freed
    int live_loads;     // dlopen references not yet released
    int loads;          // successful dlopen calls
};
alloc_counts counts;

void *counted_alloc(void *(*alloc)(size_t, size_t), size_t n, size_t size)
{
    if (!counts.armed)
        return alloc(n, size);
    if (++counts.allocations == counts.fail_at) {
        counts.failed_size = n * size;
        return nullptr;
    }
    void *p = alloc(n, size);
    if (p)
        counts.live_blocks++;
    return p;
}

void arm(int fail_at)
{
    counts = alloc_counts{true, fail_at, 0, 0, 0, 0, 0};
}

} // namespace

extern "C" {
void *__wrap_malloc(size_t size)
{
    return counted_alloc([](size_t, size_t s) { return __real_malloc(s); }, 1, size);
}
void *__wrap_calloc(size_t n, size_t size)
{
    return counted_alloc(__real_calloc, n, size);
}
void __wrap_free(void *p)
{
    if (counts.armed && p)
        counts.live_blocks--;
    __real_free(p);
}
void *__wrap_dlopen(const char *path, int mode)
{
    void *h = __real_dlopen(path, mode);
    if (counts.armed && h) {
        counts.loads++;
        counts.live_loads++;
    }
    return h;
}
int __wrap_dlclose(void *handle)
{
    if (counts.armed)
        counts.live_loads--;
    return __real_dlclose(handle);
}
}

namespace
{

struct opener {
    const char *name;
    void *(*open)(void);
};

void *open_attr_translit()
{
    return _icv_open_attr((int)CVB_TRANSLIT, nullptr);
}

TEST(OpenFailure, EveryFailedAllocationGivesEnomemAndReleasesEverything)
{
    for (const opener &o :
         {opener{"_icv_open", _icv_open}, opener{"_icv_open_attr", open_attr_translit}}) {
        SCOPED_TRACE(o.name);
        bool handle_failed = false, user_data_failed = false;
        for (int fail_at = 1;; fail_at++) {
            SCOPED_TRACE(testing::Message() << "allocation " << fail_at << " fails");
            ASSERT_LE(fail_at, 8) << "an open that never stops allocating";
            arm(fail_at);
            errno = 0;
            void *cd = o.open();
            counts.armed = false;

            if (counts.allocations < fail_at) {
                // Every allocation has failed once: now the open succeeds, and
                // its close gives back all it took.
                ASSERT_NE(cd, (void *)-1);
                counts.armed = true;
                _icv_close(cd);
                counts.armed = false;
                EXPECT_EQ(counts.live_blocks, 0);
                EXPECT_EQ(counts.live_loads, 0);
                EXPECT_EQ(counts.loads, 1);
                break;
            }
            EXPECT_EQ(cd, (void *)-1);
            EXPECT_EQ(errno, ENOMEM);
            EXPECT_EQ(counts.live_blocks, 0) << "blocks left allocated";
            EXPECT_EQ(counts.live_loads, 0) << "loader references left held";
            if (counts.failed_size == sizeof(generic_iconv_state)) {
                handle_failed = true;
                EXPECT_EQ(counts.loads, 0) << "no handle, yet the module was loaded";
            } else {
                // The user data failed: the module was loaded all the same, and released.
                user_data_failed = true;
                EXPECT_EQ(counts.loads, 1);
            }
        }
        EXPECT_TRUE(handle_failed);
        EXPECT_TRUE(user_data_failed);
    }
}

} // namespace
