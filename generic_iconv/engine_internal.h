/*
 * The engine's internal interface, shared by its sources. Nothing here is
 * exported; the exported entry points are declared in icv/generic_iconv.h.
 *
 * The engine knows no encoding: it reads a source character as the source
 * codec's inc, turns it into UCS-4 with the source codec, turns that into a
 * list of target incs with the target codec (the "output list") and has the
 * target codec write the list, all or nothing.
 */
#ifndef ICV_ENGINE_INTERNAL_H
#define ICV_ENGINE_INTERNAL_H

#include <stddef.h>
#include <stdint.h>

#include "icv/generic_iconv.h"

/* Set by the build: where the outside transliteration module is looked for. */
extern "C" const char icv_translit_module_path[];

/* Capacity of one pass's output list, in values. It holds the hex replacement
 * of the largest character (6 values per byte, up to the 24 saved bytes) and
 * the longest transliteration that is accepted. */
#define ICV_LIST_MAX 256
/* Capacity of the transliteration's scratch array, in values. */
#define ICV_TRANSLIT_MAX ICV_LIST_MAX
/* Capacity of one character's UCS-4 form, in values. */
#define ICV_UCS4_MAX 8

#define ICV_RESTORE_FLAGS (CVB_ILLEGAL_FROM_HEX | CVB_NONID_FROM_HEX)

/* Whether the end of this call's input is the end of the text: a one-shot
 * conversion, or a call marked as the last. A character cut short there is
 * illegal instead of waiting for more input. */
static inline bool input_ends_text(const generic_iconv_state *st)
{
    return st->via_iconvstr || (st->behavior_flags & CVB_LAST_INPUT);
}

/* Reads one source character with read_char, or read_wchar on a wide source. */
static inline int read_source_char(generic_iconv_state *st, const unsigned char *in, size_t left,
                                   uint32_t *inc)
{
    const encoding_desc *src = st->from_enc;
    return st->from_wchar ? src->read_wchar(st, in, left, inc) : src->read_char(st, in, left, inc);
}

/*
 * A fast path, supplied by the side that knows both codecs (pairs/): the
 * pair it serves, by its two descriptors; while `applies` says the handle's
 * state and flags need no special treatment, `run` converts a run of
 * characters, committing each exactly as a pass would, and stops at the
 * first character that needs the general pass (or does not fit).
 */
typedef struct icv_fast_path {
    const encoding_desc *from;
    const encoding_desc *to;
    bool (*applies)(const generic_iconv_state *st);
    void (*run)(generic_iconv_state *st, char **inbuf, size_t *inbytesleft, char **outbuf,
                size_t *outbytesleft);
} icv_fast_path;

/* The fast path of the handle's pair among those the build links
 * (pairs/fast_path_list.cpp), or NULL: always NULL in a module built without
 * its fast path (no_fast_path.cpp). _generic_iconv_open stores it in the
 * handle (fast_path), where each call finds it. */
extern "C" const icv_fast_path *icv_fast_path_for(const generic_iconv_state *st);

/* Whether a handle is in the state every fast path needs: byte mode on both
 * sides, no direct converter, nothing waiting, no restoring of hex text, and
 * the composition mode the pair's fast path was written for. */
static inline bool fast_path_handle_is_plain(const generic_iconv_state *st, int comp_mode)
{
    return !st->from_wchar && !st->to_wchar && st->direct_inc_conv == NULL &&
           st->comp_buf_len == 0 && st->restore_buf_len == 0 &&
           (st->behavior_flags & ICV_RESTORE_FLAGS) == 0 && st->comp_mode == comp_mode;
}

/* Input bytes a fast-path run must convert to be worth entering again at
 * once, and the most passes the engine then waits before trying it again. */
#define ICV_FAST_PATH_WORTHWHILE 4
#define ICV_FAST_PATH_MAX_BACKOFF 256

/* --- output_list.cpp: conversion of incs and writing of lists --- */

/* Converts n source incs that are known to convert into target incs; returns
 * the number produced. */
size_t incs_to_incs(generic_iconv_state *st, const uint32_t *src, size_t n, uint32_t *dst);

/* Writes an output list value by value (target pre_convert first). Returns 1
 * when all of it was written; 0 when a write failed, in which case the output
 * position is back where the list began and the target post_convert ran. */
int write_output_list(generic_iconv_state *st, const uint32_t *list, size_t n, char **outbuf,
                      size_t *outbytesleft);

/* Writes the *len source characters that wait in the handle (restore_buf or
 * comp_buf) as ordinary characters, one list, and sets *len to 0. Returns 0,
 * keeping them all, when they do not fit (E2BIG); a write that fails
 * otherwise drops them. */
int write_waiting(generic_iconv_state *st, const uint32_t *waiting, uint64_t *len, char **outbuf,
                  size_t *outbytesleft);

/* --- composition.cpp --- */

/* Whether a pass reads through the composition step. */
static inline bool composes_when_reading(const generic_iconv_state *st)
{
    return st->comp_tab != NULL &&
           (st->comp_mode == ICV_COMP_COMPOSE || st->comp_mode == ICV_COMP_COMPOSE_UNCUT);
}

/* 1: buf is a whole row (its pinc stored); 0: a proper beginning of a row; -1: neither. */
int compose_match(const uint32_t *buf, size_t buf_len, const comp_row *tab, size_t comp_len,
                  uint32_t *inc);

/* The composition step: reads one character, or a whole composition sequence,
 * at `in`. Same results as a single read: *inc, the consumed count (0 for a
 * character carried from an earlier call) and `_errno`. */
int compose_read(generic_iconv_state *st, const unsigned char *in, size_t left, uint32_t *inc);

/* Writes the code sequence of a pinc in expansion mode (comp_mode 1); returns
 * 1 when written (or when nothing is to be written), 0 on a failed write. */
int write_expanded_pinc(generic_iconv_state *st, uint32_t pinc, char **outbuf,
                        size_t *outbytesleft);

/* --- replacement.cpp: illegal and non-identical characters --- */

/* Fills the list for an illegal character of `len` bytes at `in`; returns its
 * length in values and clears `_errno`, or -1 when no flag handles it. */
long illegal_char_list(generic_iconv_state *st, const unsigned char *in, size_t len,
                       uint32_t *list);

/* Counts a non-identical character and fills its list; returns the length, or
 * -1 with `_errno` EILSEQ when CVB_NONID_STOP stops the call at it. */
long nonid_char_list(generic_iconv_state *st, const unsigned char *in, size_t len,
                     const uint32_t *ucs4, size_t ucs4_len, uint32_t *list);

/* --- hex_restore.cpp --- */

enum restore_outcome {
    RESTORE_WRITTEN, /* a whole sequence: its byte is written, input committed past it */
    RESTORE_PENDING, /* input ended inside a possible sequence: committed, kept in restore_buf;
                        `_errno` EINVAL when it ended inside a character */
    RESTORE_TEXT,    /* carried text written, then no room for the sequence after it */
    RESTORE_NONE,    /* no sequence: carried characters written, read on as usual */
    RESTORE_E2BIG,   /* carried characters did not fit; they stay pending */
};

enum restore_outcome hex_restore_attempt(generic_iconv_state *st, char **inbuf, size_t *inbytesleft,
                                         char **outbuf, size_t *outbytesleft);

/* --- end_of_input.cpp --- */

/* Whether the end-of-input call would neither write nor change anything:
 * nothing waits, and neither codec has a hook to run or user data to reset.
 * A caller that ends many short inputs may then leave the call out. */
static inline bool end_of_input_is_idle(const generic_iconv_state *st)
{
    const encoding_desc *src = st->from_enc;
    const encoding_desc *dst = st->to_enc;
    return st->comp_buf_len == 0 && st->restore_buf_len == 0 && src->post_convert == NULL &&
           src->init_udata == NULL && dst->init_udata == NULL && dst->output_reset == NULL;
}

/* A call without input: writes what the handle holds, then resets the codecs. */
size_t generic_iconv_end_of_input(generic_iconv_state *st, char **outbuf, size_t *outbytesleft);

/* --- waiting.cpp: what waits in a handle between calls ---
 * The only writers of comp_buf, restore_buf and saved_bytes outside the
 * conversion itself: a host that carries a composition from one handle to
 * another, or sets up a state to test. */

/* Room for the incs that wait for a composition. */
#define ICV_WAITING_MAX (sizeof(((generic_iconv_state *)0)->comp_buf) / sizeof(uint32_t))

/* Copies the source incs read ahead for a possible composition to incs
 * (room for ICV_WAITING_MAX) and returns their count. */
size_t icv_waiting_incs(const generic_iconv_state *st, uint32_t *incs);
/* Makes n incs (at most ICV_WAITING_MAX) what waits for a composition. */
void icv_set_waiting_incs(generic_iconv_state *st, const uint32_t *incs, size_t n);
/* Makes n incs (at most 6) what has been read of a possible hex sequence. */
void icv_set_waiting_hex(generic_iconv_state *st, const uint32_t *incs, size_t n);
/* Makes n bytes (at most 24) what the hex replacement writes for the next character. */
void icv_set_saved_bytes(generic_iconv_state *st, const unsigned char *bytes, size_t n);
/* Drops all of it, as a fresh handle has nothing waiting. */
void icv_drop_waiting(generic_iconv_state *st);

#endif
