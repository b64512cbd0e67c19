/*
 * How a fast path joins a build, and how it commits a run.
 *
 * Every fast path is an icv_fast_path entry (generic_iconv/engine_internal.h)
 * naming the pair it serves. ICV_LINK_FAST_PATHS puts entries in the linker
 * section icv_fast_paths, so that a build's list is whatever fast-path
 * sources it links: a module links its own pair's, the fuzz target and the
 * Python extension link every one, and linked_fast_path_for picks the
 * handle's by its descriptors.
 */
#ifndef ICV_PAIRS_FAST_PATH_H
#define ICV_PAIRS_FAST_PATH_H

#include <stddef.h>

#include "generic_iconv/engine_internal.h"

/* Defines the list `name` of entries (pointers to icv_fast_path) and adds
 * them to the build's list. The name is a hidden global symbol, which a
 * static library's users can ask for (-Wl,--undefined) to link the entries. */
#define ICV_LINK_FAST_PATHS(name, ...)                                                             \
    extern "C"                                                                                     \
        [[gnu::used, gnu::visibility("hidden"),                                                    \
          gnu::section("icv_fast_paths")]] const icv_fast_path *const name[] = {__VA_ARGS__}

// The bounds of the section, set by the linker.
extern "C" [[gnu::visibility("hidden")]] const icv_fast_path *const __start_icv_fast_paths[];
extern "C" [[gnu::visibility("hidden")]] const icv_fast_path *const __stop_icv_fast_paths[];

/* The linked entry for the handle's two descriptors, or NULL. A compiler may
 * align a list beyond its pointers, and the padding between lists reads as
 * NULL entries. */
inline const icv_fast_path *linked_fast_path_for(const generic_iconv_state *st)
{
    for (const icv_fast_path *const *e = __start_icv_fast_paths; e != __stop_icv_fast_paths; e++)
        if (*e != NULL && (*e)->from == st->from_enc && (*e)->to == st->to_enc)
            return *e;
    return NULL;
}

/* Ends a run that read the call's input up to in and wrote its output up to
 * out: moves the call's pointers and counts there, and leaves the handle as
 * every committed pass leaves it. */
inline void commit_fast_run(generic_iconv_state *st, const unsigned char *in, unsigned char *out,
                            char **inbuf, size_t *inbytesleft, char **outbuf, size_t *outbytesleft)
{
    const size_t consumed = (size_t)(in - (const unsigned char *)*inbuf);
    *inbuf += consumed;
    *inbytesleft -= consumed;
    *outbytesleft -= (size_t)(out - (unsigned char *)*outbuf);
    *outbuf = (char *)out;
    if (consumed > 0)
        st->saved_bytes_len = 0;
}

#endif
