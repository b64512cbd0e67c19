/* Behaviour flags of a conversion handle, and the control requests of _icv_iconvctl. */
#ifndef ICV_BEHAVIOR_FLAGS_H
#define ICV_BEHAVIOR_FLAGS_H

/* Bits of `behavior_flags`. Every other bit is stored but has no effect. */
#define CVB_STR_SKIP_NUL 0x1u       /* one-shot conversion: skip NUL instead of stopping */
#define CVB_ILLEGAL_SUBST 0x2u      /* illegal (and one-shot cut-short) -> replacement char */
#define CVB_ILLEGAL_DROP 0x100u     /* illegal -> nothing */
#define CVB_ILLEGAL_TO_HEX 0x200u   /* illegal -> "IL--XX" per byte */
#define CVB_ILLEGAL_FROM_HEX 0x400u /* "IL--XX" in the input -> the byte XX */
#define CVB_NONID_DROP 0x800u       /* non-identical -> nothing */
#define CVB_NONID_TO_HEX 0x1000u    /* non-identical -> "NI--XX" per byte */
#define CVB_NONID_FROM_HEX 0x2000u  /* "NI--XX" in the input -> the byte XX */
#define CVB_TRANSLIT 0x4000u        /* non-identical -> outside transliteration */
/*
 * Not one of the specified bits: a non-identical character that neither the
 * drop, the hex nor the transliteration flag handles stops the call with
 * EILSEQ, nothing of it written and the input pointer at it, instead of being
 * replaced. For callers that must not lose text silently (iconv(1)-like
 * tools, glibc's conventions, Python's errors='strict').
 */
#define CVB_NONID_STOP 0x10000u
/*
 * Not one of the specified bits either: the input of each call ends the text
 * (a stream's last call), so a character cut short by its end is illegal input,
 * as in a one-shot conversion: the illegal flags handle it, consuming all the
 * input left; without one the call still fails with EINVAL. Callers set it for
 * the last call only.
 */
#define CVB_LAST_INPUT 0x20000u

/* Requests of _icv_iconvctl; arg points to a 32-bit int. */
#define CVCTL_GET_FLAGS 1
#define CVCTL_GET_DROP 2
#define CVCTL_GET_TRANSLIT 3
#define CVCTL_SET_FLAGS 4
#define CVCTL_SET_DROP 5
#define CVCTL_SET_TRANSLIT 6
#define CVCTL_GET_QUERY_WORD 7

#endif
