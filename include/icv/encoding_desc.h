/*
 * The codec contract: everything the generic engine knows of an encoding.
 *
 * A codec is one constant `encoding_desc`. The engine never looks inside an
 * encoding; it only calls these slots, as documented on each type below:
 * who calls it and when, what it returns and what it may set in the handle.
 * A codec reports a bad or incomplete character and a full output by
 * setting the handle's `_errno` (EILSEQ, EINVAL, E2BIG) and returning the
 * count fixed below; a character without a form or a mapping is reported by
 * the result alone, with `_errno` left alone, and the engine decides what
 * follows. An optional slot may be NULL; the engine tests it before each
 * call. A mandatory one it calls without testing.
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
 * Results with a meaning of their own. Every other result is a count: the
 * bytes a reader consumed, the bytes a writer wrote, the UCS-4 bytes a
 * translation gave or took.
 */
#define ICV_UDATA_READY 1      /* init_udata: the block is in its initial state */
#define ICV_UDATA_FAILED (-1)  /* init_udata: no block (errno says why) */
#define ICV_INCOMPLETE 0       /* a reader: the input ends inside a character */
#define ICV_NO_ROOM 0          /* a writer, output_reset: too little room, nothing written */
#define ICV_NO_FORM (-1)       /* a writer, inc_to_ucs4: the inc has no form in that encoding */
#define ICV_NO_MAPPING 0       /* a translation: no character on the other side */
#define ICV_ONE_UCS4 4         /* a translation: one UCS-4 value, in bytes */
#define ICV_NOT_HEX_DIGIT (-1) /* hex_to_int: the inc is no hexadecimal digit */

/*
 * init_udata (optional, both sides): sets up the side's user data, the one
 * block the handle keeps for the codec (from_enc_udata for the source,
 * to_enc_udata for the target; _generic_iconv_close frees it). When *udata
 * is NULL it mallocs the block and stores it there; in every case it then
 * puts the block into the codec's initial state.
 * Called by _generic_iconv_open (source first, the target only when the
 * source succeeded), and by every end-of-input call that completes (source,
 * then target, on the existing block; the results are ignored there).
 * Returns > 0 (ICV_UDATA_READY) on success. On failure it sets errno
 * (ENOMEM) and returns <= 0 (ICV_UDATA_FAILED): the handle is not opened.
 */
typedef int (*icv_init_udata_fn)(void **udata);

/*
 * pre_convert, post_convert (optional, both sides): hooks on the side's user
 * data; the results are ignored.
 * pre_convert: on the source at the start of every pass (and once more when
 * the composition step ends with the input used up); on the target before
 * each output list is written.
 * post_convert: on the target after a write of an output list failed and the
 * output was put back; on the source when a call with input is about to fail
 * with _errno set, when a hex-restore attempt is abandoned, and at the start
 * of an end-of-input call that has an output buffer.
 */
typedef int (*icv_hook_fn)(void *udata);

/*
 * read_char (mandatory on the source), read_wchar (optional; used instead of
 * read_char when the handle's from_wchar is set): reads one character at
 * `in`. Called by the engine with at least 1 byte left and _errno 0.
 * Returns the bytes the character occupies, with *inc set; or
 *  - bytes that are no character (a byte-order mark): their count, with
 *    *inc = ICV_NO_CHAR; the engine consumes them and writes nothing;
 *  - an illegal character: sets _errno = EILSEQ and returns the bytes that
 *    belong to it (*inc need not be set); the engine decides whether they
 *    are consumed;
 *  - input that ends inside a character: sets _errno = EINVAL and returns 0
 *    (ICV_INCOMPLETE).
 * A reader never clears _errno and touches nothing else of the handle but
 * its user data. The inc 0 is NUL.
 */
typedef int (*icv_read_fn)(generic_iconv_state *st, const unsigned char *in, size_t inleft,
                           uint32_t *inc);

/*
 * output_char (mandatory on the target), output_wchar (optional; used
 * instead of output_char when the handle's to_wchar is set): writes one
 * target inc (never a pinc that the engine expands) into out[0..outleft).
 * Called by the engine for each value of an output list, which it writes all
 * or nothing.
 * Returns the bytes written (> 0); or
 *  - too little room: sets _errno = E2BIG, writes nothing and returns 0
 *    (ICV_NO_ROOM); the engine puts the output back to the start of the
 *    list and stops the call;
 *  - an inc that has no form in this encoding (a pinc without a code, a value
 *    the form cannot carry): writes nothing, leaves _errno alone and returns
 *    -1 (ICV_NO_FORM); the engine puts the output back and drops the
 *    character: it is consumed and nothing of it is written.
 * A writer sets nothing in the handle but _errno and its user data. Given the
 * inc 0, it writes the codec's NUL.
 */
typedef int (*icv_write_fn)(generic_iconv_state *st, uint32_t inc, unsigned char *out,
                            size_t outleft);

/*
 * output_reset (optional, target): writes whatever the encoding needs when
 * its output ends (such as a return to the initial shift state) into
 * out[0..outleft). Called once by each end-of-input call that has an output
 * buffer, after the characters waiting in the handle were written.
 * Returns the bytes written (0 or more; the engine advances the output by a
 * result > 0). Too little room: sets _errno = E2BIG and returns 0
 * (ICV_NO_ROOM); the call fails with E2BIG and the user data stays as it is,
 * so that the end of input can be asked again with more room.
 */
typedef int (*icv_reset_fn)(generic_iconv_state *st, unsigned char *out, size_t outleft);

/*
 * inc_to_ucs4 (mandatory on the source): the UCS-4 form of one source inc
 * (never ICV_NO_CHAR), written to ucs4 with its byte length in *ucs4_len.
 * Called by the engine for each character read (unless the two descriptors
 * are the same or the inc is NUL outside a one-shot conversion). A pinc
 * passes through unchanged in a pairing that composes.
 * Returns > 0 (ICV_ONE_UCS4 for one value); <= 0 when the inc has no UCS-4
 * form, ICV_NO_FORM for an inc that is no character of the codec or
 * ICV_NO_MAPPING for a code without a row: the engine treats the character
 * as illegal. Touches neither the handle nor _errno.
 */
typedef int (*icv_inc_to_ucs4_fn)(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc);

/*
 * ucs4_to_inc (mandatory on the target): the value at the start of
 * ucs4[0..ucs4_len bytes) as one target inc in *inc. Called by the engine
 * with the UCS-4 form of each character, with one value (length 4) for the
 * replacement character and each character of a hex replacement, and at
 * each position of a transliteration, advancing by the result.
 * Returns the UCS-4 bytes it took (ICV_ONE_UCS4 for one value); 0 or less
 * (ICV_NO_MAPPING) when the target has no such character: the engine treats
 * it as non-identical. Touches neither the handle nor _errno.
 */
typedef int (*icv_ucs4_to_inc_fn)(uint32_t *inc, const uint32_t *ucs4, size_t ucs4_len);

/*
 * hex_to_int (source; mandatory when a restore flag is set): the value of
 * one source inc as a hexadecimal digit, 0 to 15, or -1 (ICV_NOT_HEX_DIGIT).
 * Called by the hex restore on the characters after a hex prefix.
 */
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
