/*
 * The codec contract: everything the generic engine knows of an encoding.
 *
 * A codec is one constant `encoding_desc`. The engine never looks inside an
 * encoding; it only calls these slots, in the order documented on each. A
 * codec reports a bad or incomplete character by setting the handle's
 * `_errno` and returning the byte count fixed below; "no mapping" is a
 * return of 0 with `_errno` left alone, and the engine decides what follows.
 *
 * Internal code (inc): an unsigned 32-bit value naming one character of a
 * codec. 0xFFFFFFFF (ICV_NO_CHAR) stands for "no character". Values of
 * 0xFFFF0000 and above (pinc) stand for a code-point sequence that the target
 * writes as one character; a composing pair of codecs passes them through.
 */
#ifndef ICV_ENCODING_DESC_H
#define ICV_ENCODING_DESC_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct generic_iconv_state generic_iconv_state;

#define ICV_NO_CHAR 0xFFFFFFFFu   /* an inc that stands for no character */
#define ICV_PINC_BASE 0xFFFF0000u /* first inc value that is a pinc */

/* One row of a sorted lookup table: key, then value. */
typedef struct code_pair {
    uint32_t key;
    uint32_t value;
} code_pair;

/*
 * User data: returns > 0 on success. When *udata is NULL it mallocs the
 * block; in every case it puts the block into the codec's initial state.
 * Called at open, and again (on the existing block) at the end of every
 * completed end-of-input call. On failure sets errno and returns <= 0.
 */
typedef int (*icv_init_udata_fn)(void **udata);

/* Per-character hooks on the side's user data; results are ignored. */
typedef int (*icv_hook_fn)(void *udata);

/*
 * Reading: called with at least 1 byte left and `_errno` 0.
 *  - a character: store its inc, return its byte count;
 *  - bytes that are no character (a byte-order mark): store ICV_NO_CHAR,
 *    return their count;
 *  - an illegal character: set `_errno` = EILSEQ, return its byte count;
 *  - input ends inside a character: set `_errno` = EINVAL, return 0.
 */
typedef int (*icv_read_fn)(generic_iconv_state *st, const unsigned char *in, size_t inleft,
                           uint32_t *inc);

/*
 * Writing one target inc: return the bytes written (> 0), or set `_errno`
 * to E2BIG and return 0 without writing when the room is too small.
 */
typedef int (*icv_write_fn)(generic_iconv_state *st, uint32_t inc, unsigned char *out,
                            size_t outleft);

/* Whatever the encoding must emit when its output ends (E2BIG in `_errno`). */
typedef int (*icv_reset_fn)(generic_iconv_state *st, unsigned char *out, size_t outleft);

/* inc -> UCS-4: write the form and its byte length, return > 0; <= 0: no form. */
typedef int (*icv_inc_to_ucs4_fn)(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc);

/* UCS-4 -> one inc: return the UCS-4 bytes taken (4 per value); <= 0: no such character. */
typedef int (*icv_ucs4_to_inc_fn)(uint32_t *inc, const uint32_t *ucs4, size_t ucs4_len);

/* Value of a hexadecimal digit character, 0..15, or -1. */
typedef int (*icv_hex_to_int_fn)(uint32_t inc);

/* The 17 slots, in this order. Optional slots may be NULL; the engine tests them. */
typedef struct encoding_desc {
    /* target: replacement character(s), valid both as UCS-4 and as the codec's inc */
    const uint32_t *non_id_chars;
    size_t non_id_chars_len; /* bytes, 4 per value */
    /* source: the 4-value prefixes that the hex restore recognises */
    const uint32_t *non_id_prefix;
    size_t non_id_prefix_len; /* not read: a prefix is always 4 values */
    const uint32_t *illegal_prefix;
    size_t illegal_prefix_len;      /* not read */
    icv_hex_to_int_fn hex_to_int;   /* source; needed when a restore flag is set */
    icv_init_udata_fn init_udata;   /* optional, both sides */
    icv_hook_fn pre_convert;        /* optional: source per pass, target per output list */
    icv_hook_fn post_convert;       /* optional: target after a failed write, source on failure */
    icv_read_fn read_char;          /* mandatory on the source */
    icv_read_fn read_wchar;         /* optional: source of wide characters */
    icv_write_fn output_char;       /* mandatory on the target */
    icv_write_fn output_wchar;      /* optional: target of wide characters */
    icv_reset_fn output_reset;      /* optional: end-of-output sequence */
    icv_inc_to_ucs4_fn inc_to_ucs4; /* mandatory on the source */
    icv_ucs4_to_inc_fn ucs4_to_inc; /* mandatory on the target */
} encoding_desc;

#ifdef __cplusplus
}
#endif

#endif
