// A shared object in the place of a glibc module that follows the adapter's
// step: its `gconv` says that it was called, and with what; `gconv_init` is
// another function of the same object.
#include <gconv.h>
#include <stddef.h>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT int gconv_init(__gconv_step *)
{
    return __GCONV_OK;
}

FAKE_EXPORT int gconv(__gconv_step *, __gconv_step_data *, const unsigned char **,
                      const unsigned char *, unsigned char **, size_t *irreversible, int do_flush,
                      int)
{
    *irreversible = 100 + static_cast<size_t>(do_flush);
    return __GCONV_EMPTY_INPUT;
}
