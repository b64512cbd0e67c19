// What waits in a handle between calls, read and set from outside the conversion.
#include <string.h>

#include "generic_iconv/engine_internal.h"
#include "internal/icv_assert.h"

// Leaves the handle unchanged; incs must have room for all the waiting values, since no size is
// passed to check against.
size_t icv_waiting_incs(const generic_iconv_state *st, uint32_t *incs)
{
    memcpy(incs, st->comp_buf, st->comp_buf_len * sizeof st->comp_buf[0]);
    return st->comp_buf_len;
}

void icv_set_waiting_incs(generic_iconv_state *st, const uint32_t *incs, size_t n)
{
    ICV_ASSERT(n <= ICV_WAITING_MAX, "n <= ICV_WAITING_MAX");
    // With n zero, incs may be null, which memcpy does not allow even for zero bytes.
    if (n > 0)
        memcpy(st->comp_buf, incs, n * sizeof st->comp_buf[0]);
    st->comp_buf_len = n;
}

void icv_set_waiting_hex(generic_iconv_state *st, const uint32_t *incs, size_t n)
{
    ICV_ASSERT(n <= sizeof st->restore_buf / sizeof st->restore_buf[0],
               "n <= sizeof st->restore_buf / sizeof st->restore_buf[0]");
    if (n > 0)
        memcpy(st->restore_buf, incs, n * sizeof st->restore_buf[0]);
    st->restore_buf_len = n;
}

// While the saved length is nonzero, replace_with_hex_string spells out these bytes instead of the
// ones passed to it.
void icv_set_saved_bytes(generic_iconv_state *st, const unsigned char *bytes, size_t n)
{
    ICV_ASSERT(n <= sizeof st->saved_bytes, "n <= sizeof st->saved_bytes");
    if (n > 0)
        memcpy(st->saved_bytes, bytes, n);
    st->saved_bytes_len = n;
}

// Zeroing the lengths is enough to empty the buffers; the old contents stay in place.
void icv_drop_waiting(generic_iconv_state *st)
{
    st->comp_buf_len = 0;
    st->restore_buf_len = 0;
    st->saved_bytes_len = 0;
}
