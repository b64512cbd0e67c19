/*
 * The conversion handle and the module's exported entry points.
 *
 * A host loads the module, calls _icv_open (or _icv_open_attr with behaviour
 * flags), converts with _icv_iconv, ends the input with a call whose input
 * pointer is NULL, and releases the handle with _icv_close. Failures follow
 * iconv(3): the all-ones pointer or (size_t) -1, with errno saying why.
 */
#ifndef ICV_GENERIC_ICONV_H
#define ICV_GENERIC_ICONV_H

#include <stddef.h>
#include <stdint.h>

#include "icv/behavior_flags.h"
#include "icv/encoding_desc.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(ICV_BUILDING_MODULE)
#define ICV_EXPORT __attribute__((visibility("default")))
#else
#define ICV_EXPORT
#endif

/* One row of a composition table: a code sequence and the pinc that stands for it. */
typedef struct comp_row {
    uint32_t seq[4];  /* first code first; slots beyond seq_len are 0 */
    uint64_t seq_len; /* 1 to 4 */
    uint32_t pinc;
} comp_row;

/* The outside transliteration: writes UCS-4 values to out and their byte length to *out_len. */
typedef int (*icv_translit_fn)(uint32_t *out, size_t *out_len, const uint32_t *in, size_t in_len);

/* Optional direct inc -> inc converter: -1 illegal, 0 non-identical, else one value. */
typedef int (*icv_direct_inc_conv_fn)(uint32_t *out, uint32_t inc);

/* The values of comp_mode. ICV_COMP_COMPOSE leaves a waiting sequence open
 * across bytes that are no character (a byte-order mark) when a call boundary
 * falls beside them, though within one call they end it.
 * ICV_COMP_COMPOSE_UNCUT lets them end it wherever the input is cut, as a
 * starter ends one in Unicode normalization, so that the result does not
 * depend on the cuts. */
#define ICV_COMP_COMPOSE 0       /* compose code-point sequences into a pinc when reading */
#define ICV_COMP_EXPAND 1        /* write a pinc as its code points */
#define ICV_COMP_COMPOSE_UNCUT 2 /* compose; bytes that are no character always end a sequence */

struct icv_fast_path;

/* The conversion handle. Allocated zero-filled; the field order is part of the ABI. */
struct generic_iconv_state {
    int32_t _errno;          /* error of the call in progress: 0, EILSEQ, EINVAL, E2BIG */
    uint32_t behavior_flags; /* CVB_* bits, stored whole */
    uint64_t non_id_count;   /* non-identical characters of the call in progress */
    int32_t from_wchar;      /* source read with read_wchar */
    int32_t to_wchar;        /* target written with output_wchar */
    int32_t query_word;      /* reported by CVCTL_GET_QUERY_WORD */
    const encoding_desc *from_enc;
    const encoding_desc *to_enc;
    int32_t hex_restored; /* 1 once a byte was restored from a hex sequence */
    icv_translit_fn translit_func;
    icv_direct_inc_conv_fn direct_inc_conv;
    void *from_enc_udata;
    void *to_enc_udata;
    void *translit_handle; /* dlopen handle of the transliteration module */
    int32_t via_iconvstr;  /* the handle serves a one-shot string conversion */
    int32_t comp_mode;     /* ICV_COMP_*: compose when reading, or expand pinc when writing */
    const comp_row *comp_tab;
    uint64_t comp_tab_len;
    uint32_t comp_buf[4]; /* source incs read ahead for a possible composition */
    uint64_t comp_buf_len;
    uint32_t restore_buf[6]; /* source incs read so far of a possible hex sequence */
    uint64_t restore_buf_len;
    unsigned char saved_bytes[24]; /* bytes the hex replacement writes when non-empty */
    uint64_t saved_bytes_len;
    /* The engine's own, after the fields hosts read: the fast path of the
     * pair, picked once by _generic_iconv_open (NULL when there is none). */
    const struct icv_fast_path *fast_path;
};

/* Interface version of the module: 1. */
ICV_EXPORT extern const int32_t _lib_version;

/* Conversion entry points. `cd` is a generic_iconv_state. */
ICV_EXPORT void *_icv_open(void);
ICV_EXPORT void *_icv_open_attr(int flags, void *reserved);
ICV_EXPORT size_t _icv_iconv(void *cd, char **inbuf, size_t *inbytesleft, char **outbuf,
                             size_t *outbytesleft);
ICV_EXPORT void _icv_close(void *cd);
ICV_EXPORT size_t _icv_iconvstr(char *in_str, size_t *in_left, char *out_str, size_t *out_left,
                                int conv_flags);
ICV_EXPORT int _icv_iconvctl(void *cd, int request, void *arg);

/* The engine. */
ICV_EXPORT int _generic_iconv_open(generic_iconv_state *st);
ICV_EXPORT void _generic_iconv_close(generic_iconv_state *st);
ICV_EXPORT size_t _generic_iconv(generic_iconv_state *st, char **inbuf, size_t *inbytesleft,
                                 char **outbuf, size_t *outbytesleft);

/* Exported codec data. */
ICV_EXPORT extern const encoding_desc ucs2be_desc;
ICV_EXPORT extern const encoding_desc big5hk2008_desc;
ICV_EXPORT extern const encoding_desc utf8_desc;
ICV_EXPORT extern const encoding_desc utf16be_desc;
ICV_EXPORT extern const encoding_desc utf16le_desc;
ICV_EXPORT extern const encoding_desc utf32be_desc;
ICV_EXPORT extern const encoding_desc utf32le_desc;
/* The Big5-HKSCS codec's tables and the dense code of its locale are
 * declared in icv/big5hkscs2008.h. */

#ifdef __cplusplus
}
#endif

#endif
