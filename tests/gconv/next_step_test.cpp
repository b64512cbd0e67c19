// The next step's function as the decoding step finds it: demangled with the
// guard its own pointer was mangled with, and called only when it is a loaded
// object's `gconv`.
#include <dlfcn.h>
#include <gconv.h>

#include <gtest/gtest.h>

#include "gconv/next_step.h"

namespace
{

int own_gconv(__gconv_step *, __gconv_step_data *, const unsigned char **, const unsigned char *,
              unsigned char **, size_t *, int, int)
{
    return __GCONV_OK;
}

template <typename P> uintptr_t bits_of(P p)
{
    return reinterpret_cast<uintptr_t>(p);
}

__gconv_fct mangled(uintptr_t plain, uintptr_t guard)
{
    return reinterpret_cast<__gconv_fct>(icv_gconv::mangled_pointer(plain, guard));
}

// Any non-null value: glibc's record of a step it loaded from a shared object.
__gconv_loaded_object *const loaded = reinterpret_cast<__gconv_loaded_object *>(&own_gconv);

struct fake_module {
    void *handle = dlopen(ICV_TEST_FAKE_NEXT_STEP, RTLD_NOW | RTLD_LOCAL);
    ~fake_module()
    {
        if (handle != nullptr)
            dlclose(handle);
    }
    uintptr_t symbol(const char *name) const { return bits_of(dlsym(handle, name)); }
};

} // namespace

TEST(GconvNextStep, LoadedStepIsCalledThroughItsDemangledGconv)
{
    fake_module m;
    ASSERT_NE(m.handle, nullptr) << dlerror();
    const uintptr_t guard = 0x5DEECE66Du * 0x9E3779B97F4A7C15u;
    __gconv_step steps[2] = {};
    steps[0].__shlib_handle = loaded;
    steps[0].__fct = mangled(bits_of(&own_gconv), guard);
    steps[1].__shlib_handle = loaded;
    steps[1].__fct = mangled(m.symbol("gconv"), guard);

    const __gconv_fct next = icv_gconv::next_step_function(&steps[0], &own_gconv);
    ASSERT_EQ(bits_of(next), m.symbol("gconv"));
    size_t irreversible = 0;
    EXPECT_EQ(next(&steps[1], nullptr, nullptr, nullptr, nullptr, &irreversible, 1, 0),
              __GCONV_EMPTY_INPUT);
    EXPECT_EQ(irreversible, 101u);
}

TEST(GconvNextStep, AnythingButALoadedGconvIsRefused)
{
    // Each of these would have the step jump to an address that is no
    // module's gconv: it must fail instead.
    fake_module m;
    ASSERT_NE(m.handle, nullptr) << dlerror();
    const uintptr_t guard = 0x2545F4914F6CDD1Du;
    const struct {
        const char *name;
        uintptr_t next_plain; // the next step's function before mangling
        uintptr_t next_guard; // the guard the next step's pointer was mangled with
        bool own_loaded;      // the adapter's step came from a shared object
    } cases[] = {
        {"a pointer mangled with another guard", m.symbol("gconv"), guard ^ 0x1000, true},
        {"another function of the module", m.symbol("gconv_init"), guard, true},
        {"an address inside gconv", m.symbol("gconv") + 1, guard, true},
        {"a function of the program", bits_of(&own_gconv), guard, true},
        {"a step of ours whose pointer glibc did not mangle", m.symbol("gconv"), guard, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        __gconv_step steps[2] = {};
        steps[0].__shlib_handle = c.own_loaded ? loaded : nullptr;
        steps[0].__fct = c.own_loaded ? mangled(bits_of(&own_gconv), guard) : &own_gconv;
        steps[1].__shlib_handle = loaded;
        steps[1].__fct = mangled(c.next_plain, c.next_guard);
        EXPECT_EQ(icv_gconv::next_step_function(&steps[0], &own_gconv), nullptr);
    }
}

TEST(GconvNextStep, BuiltInStepIsCalledAsItIs)
{
    // glibc mangles only the pointers of the steps it loaded.
    __gconv_step steps[2] = {};
    steps[0].__shlib_handle = loaded;
    steps[0].__fct = mangled(bits_of(&own_gconv), 0x1234);
    steps[1].__fct = &own_gconv;
    EXPECT_EQ(icv_gconv::next_step_function(&steps[0], &own_gconv), &own_gconv);
}
