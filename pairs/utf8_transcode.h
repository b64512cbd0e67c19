/*
 * Block transcoding between UTF-8 and code points: the first pass of the
 * fast paths from UTF-8 (then table lookups, then packing) and the last of
 * those to UTF-8. Each form of the block passes (pairs/fast_kernel.h) has its
 * transcoder; all give the same results, and the fast paths run the one of
 * the form chosen when the library was loaded.
 */
#ifndef ICV_PAIRS_UTF8_TRANSCODE_H
#define ICV_PAIRS_UTF8_TRANSCODE_H

#include <stddef.h>
#include <stdint.h>

#include "pairs/fast_kernel.h"

struct utf8_transcoder {
    /* Decodes the well-formed UTF-8 characters at in (len bytes) to code
     * points at cps, at most max of them, stopping before the first that is
     * ill-formed (overlong, a surrogate, above U+10FFFF, a stray trail byte)
     * or cut short by the end of the input. Returns how many it wrote and
     * sets *read to the bytes they took. Reads nothing at or past in + len,
     * writes nothing at or past cps + max. */
    size_t (*decode)(const unsigned char *in, size_t len, uint32_t *cps, size_t max, size_t *read);
    /* Encodes n code points (each a Unicode scalar value) to UTF-8 at out,
     * which has room bytes, stopping before the first that does not fit.
     * Returns how many it encoded and sets *written to their bytes. Writes
     * nothing at or past out + *written. */
    size_t (*encode)(const uint32_t *cps, size_t n, unsigned char *out, size_t room,
                     size_t *written);
};

/* The transcoder of a form of the block passes, which the CPU must have. */
const utf8_transcoder &utf8_transcoder_for(fast_passes passes);

/* The transcoder of the form in use. */
inline const utf8_transcoder &utf8_transcoder_in_use(void)
{
    return utf8_transcoder_for(fast_passes_in_use());
}

#endif
