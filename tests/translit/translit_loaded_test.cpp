// icvh_translit_loaded: whether a handle opened through the host library has
// a transliteration module, for modules that load one, that find none, and
// that are not built on the engine.
#include <gtest/gtest.h>

#include <errno.h>

#include "icv/host.h"

namespace
{

int loaded_with(const char *module_path)
{
    icvh_module *m = icvh_module_load(module_path);
    EXPECT_NE(m, nullptr) << module_path << ": " << icvh_error();
    if (m == nullptr)
        return -2;
    icvh_t cd = icvh_open_module(m, CVB_TRANSLIT);
    EXPECT_NE(cd, nullptr) << module_path << ": " << icvh_error();
    if (cd == nullptr)
        return -2;
    errno = 0;
    const int r = icvh_translit_loaded(cd);
    const int err = errno;
    icvh_close(cd);
    errno = err;
    return r;
}

TEST(TranslitLoaded, TellsWhetherTheHandleHasATransliterationModule)
{
    EXPECT_EQ(loaded_with(ICV_TRANSLIT_CONVERSION_MODULE), 1);
    EXPECT_EQ(loaded_with(ICV_NO_TRANSLIT_FUNCTION_MODULE), 0); // module there, no function
    EXPECT_EQ(loaded_with(ICV_FAKE_MODULE), -1);
    EXPECT_EQ(errno, ENOTSUP);
    errno = 0;
    EXPECT_EQ(icvh_translit_loaded(nullptr), -1);
    EXPECT_EQ(errno, EBADF);
}

} // namespace
