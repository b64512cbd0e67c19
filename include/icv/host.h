/*
 * libicvhost: loads code-conversion modules and drives them, in the manner
 * of iconv(3).
 *
 * A module is a shared object named "FROM%TO.so" that exports the entry
 * points _icv_open, _icv_iconv, _icv_close and the interface version
 * _lib_version (which must be 1), and optionally _icv_open_attr,
 * _icv_iconvstr and _icv_iconvctl.
 *
 * Modules are looked up by their two encoding names in these folders, in
 * order, and the first file found is used:
 *   1. the folder the caller passes (module_dir), when not NULL or empty;
 *   2. each folder of the colon-separated environment variable
 *      ICV_MODULE_PATH (empty entries are skipped);
 *   3. the installed module folder, "icv/modules" beside the installed
 *      library; when the library runs from its build tree, the build's
 *      module folder instead.
 * An encoding name may hold only ASCII letters, digits and the characters
 * "-_.:", and may not be "." or "..", so that no name reaches outside these
 * folders. Within a folder an exact file name is preferred; otherwise a
 * name that differs only in ASCII letter case is accepted. The usual
 * aliases of the encodings modules are built for are looked up under their
 * canonical names (see icvh_canonical_name).
 *
 * A module file is loaded once and stays loaded until the process ends;
 * later opens of the same file reuse it (opening costs a stat and the
 * module's _icv_open, not a dlopen).
 *
 * Failures return NULL or (size_t) -1 (or -1) with errno set, as iconv(3)
 * does; icvh_error() then gives a message that names the module, the
 * missing symbol or the encoding names. Lack of memory is always ENOMEM.
 *
 * What a module reports from a conversion call is checked: its pointers
 * must stay inside the caller's buffers with the counts shrunk by as much,
 * a failure must set errno, a success must have used all the input, and
 * its count of characters not converted identically may not exceed the
 * bytes of input it took for them. A module that breaks this makes the call
 * fail with EIO ("module ... broke the conversion contract"), the caller's
 * pointers and counts as they were before the call, and every later call on
 * the handle fail with EIO (icvh_broken says why). An _icv_open that fails
 * without setting errno breaks it too.
 */
#ifndef ICV_HOST_H
#define ICV_HOST_H

#include <stddef.h>
#include <stdint.h>

#include "icv/behavior_flags.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(ICV_BUILDING_HOST)
#define ICVH_API __attribute__((visibility("default")))
#else
#define ICVH_API
#endif

/* The entry points of a loaded module. Optional ones are NULL when absent. */
typedef struct icvh_entries {
    int32_t lib_version;
    void *(*icv_open)(void);
    void *(*icv_open_attr)(int flags, void *reserved); /* optional */
    size_t (*icv_iconv)(void *cd, char **inbuf, size_t *inbytesleft, char **outbuf,
                        size_t *outbytesleft);
    void (*icv_close)(void *cd);
    size_t (*icv_iconvstr)(char *in_str, size_t *in_left, char *out_str, size_t *out_left,
                           int conv_flags);                /* optional */
    int (*icv_iconvctl)(void *cd, int request, void *arg); /* optional */
} icvh_entries;

typedef struct icvh_module icvh_module; /* a loaded module */
typedef struct icvh_conv *icvh_t;       /* an open conversion */

/*
 * Message of the calling thread's last failure to find, load or open a
 * module, or of a module that broke the conversion contract ("" if none);
 * other failures of conversion calls are reported through errno only.
 */
ICVH_API const char *icvh_error(void);

/*
 * The name that modules carry in their file names for the encoding `name`,
 * in any ASCII letter case and with or without the separators '-', '_' and
 * ':': "UCS-2BE" for UCS-2BE and UNICODEBIG; "UCS-2LE" for UCS-2LE and
 * UNICODELITTLE; UCS-2 for the one of the host's byte order; "UTF-8" for
 * UTF-8 and UTF8; "UTF-16BE" and "UTF-16LE"; "UTF-32BE" for UTF-32BE, UCS-4
 * and UCS-4BE, "UTF-32LE" for UTF-32LE and UCS-4LE, WCHAR_T for the one of
 * the host's order; "BIG5-HKSCS2008" for BIG5-HKSCS2008, Big5-HKSCS:2008,
 * big5-hkscs-2008, BIG5-HKSCS and BIG5HKSCS (the only Big5-HKSCS here). Any
 * other name, UTF-16 and UTF-32 included (see icvh_open), is returned as it
 * is (a static string or `name`; NULL for NULL).
 */
ICVH_API const char *icvh_canonical_name(const char *name);

/* 1 when `name` is a valid encoding name; else 0 with errno EINVAL. */
ICVH_API int icvh_check_name(const char *name);

/*
 * The folders searched for modules, in order (see above), each passed to
 * `fn`; a nonzero return from `fn` stops the walk and is returned.
 */
typedef int (*icvh_dir_fn)(const char *dir, void *ctx);
ICVH_API int icvh_search_dirs(const char *module_dir, icvh_dir_fn fn, void *ctx);

/*
 * The conversions found in the search path, each once (the file that
 * icvh_open would use), passed to `fn` in search order and, within a folder,
 * sorted by name. A nonzero return from `fn` stops the walk and is returned.
 */
typedef int (*icvh_list_fn)(const char *fromcode, const char *tocode, const char *path, void *ctx);
ICVH_API int icvh_list(const char *module_dir, icvh_list_fn fn, void *ctx);

/*
 * Loads the module at `path` and resolves its entry points.
 * NULL on failure: errno ENOENT (no such file), ELIBBAD (not a loadable
 * module, a required symbol missing, or _lib_version not 1), ENOMEM.
 */
ICVH_API icvh_module *icvh_module_load(const char *path);

/*
 * Finds the module for `fromcode` to `tocode` in the search path and loads
 * it. NULL on failure: errno EINVAL (invalid name, or no such conversion),
 * or as icvh_module_load.
 */
ICVH_API icvh_module *icvh_module_find(const char *fromcode, const char *tocode,
                                       const char *module_dir);

ICVH_API const icvh_entries *icvh_module_entries(const icvh_module *m);
ICVH_API const char *icvh_module_path(const icvh_module *m);

/*
 * Address of the symbol `name` as the module's file (or a library it
 * depends on) defines it, or NULL.
 */
ICVH_API void *icvh_module_symbol(const icvh_module *m, const char *name);

/*
 * Releases the module; its file stays loaded for later opens. Handles opened
 * on it must be closed first. NULL is ignored.
 */
ICVH_API void icvh_module_close(icvh_module *m);

/*
 * Opens a conversion from `fromcode` to `tocode` (iconv_open's order of
 * arguments) with the module found in the search path. The handle owns the
 * loaded module. NULL on failure with errno set (EINVAL when there is no
 * such conversion, as iconv_open reports; otherwise as icvh_module_load or
 * the module's _icv_open, EIO when that failed without setting errno).
 *
 * The same encoding on both sides, without a module FROM%FROM, validates:
 * the text is decoded and encoded again by a chain of two modules (through
 * UTF-32BE for Big5-HKSCS:2008; a Unicode form is checked by its module
 * into Big5-HKSCS:2008 and copied), so that what the decoder rejects or
 * the encoder cannot write is reported as by any conversion, at the input
 * offset of its character. icvh_conv_module then gives the reading module.
 *
 * UTF-16 and UTF-32 (glibc's names for the forms whose byte order a mark
 * gives) are served by the modules of their two byte orders: read, a
 * byte-order mark at the start of each input (the input up to the call that
 * ends it, with inbuf NULL) is taken, and FE FF (00 00 FE FF) turns to
 * big-endian for the rest; without it the order stays, the host's at first.
 * Written, each input's text starts with the mark in the host's order.
 * icvh_conv_module gives the module of the order that reads or writes.
 */
ICVH_API icvh_t icvh_open(const char *tocode, const char *fromcode);

/*
 * As icvh_open, with an explicit first folder of the search path (NULL for
 * none) and behaviour flags (CVB_*), which go to the module's _icv_open_attr.
 * Flags other than 0 on a module without _icv_open_attr or _icv_iconvctl
 * fail with ENOTSUP.
 */
ICVH_API icvh_t icvh_open_in(const char *tocode, const char *fromcode, const char *module_dir,
                             unsigned flags);

/* Opens a conversion on an already loaded module; the handle takes it over, also on failure. */
ICVH_API icvh_t icvh_open_module(icvh_module *m, unsigned flags);

/*
 * Converts, as iconv(3): a call with `inbuf` NULL (or `*inbuf` NULL) ends
 * the input, writing what the handle still holds into `*outbuf` (with
 * `outbuf` NULL too it only resets the conversion state). Returns the
 * number of characters not converted identically, or (size_t) -1 with
 * errno E2BIG, EINVAL, EILSEQ, EBADF for a NULL handle, or EIO when the
 * module broke the conversion contract.
 */
ICVH_API size_t icvh_iconv(icvh_t cd, char **inbuf, size_t *inbytesleft, char **outbuf,
                           size_t *outbytesleft);

/*
 * Control request (CVCTL_*) on an open conversion; `arg` points to an int.
 * 0 on success, -1 with errno set (ENOTSUP for an unknown request or a
 * module without _icv_iconvctl, EBADF for a NULL handle, EINVAL for a NULL arg).
 */
ICVH_API int icvh_ctl(icvh_t cd, int request, void *arg);

/*
 * Whether the conversion's handle loaded a transliteration module, so that
 * CVB_TRANSLIT has an effect: 1 or 0. -1 with errno ENOTSUP when its module
 * is not built on the generic engine (it does not export _generic_iconv) and
 * cannot tell, EBADF for a NULL handle.
 */
ICVH_API int icvh_translit_loaded(icvh_t cd);

/*
 * The message of the breach of the conversion contract that makes every
 * call on `cd` fail with EIO ("module '...' broke the conversion contract:
 * ..."), also made the calling thread's icvh_error(); NULL while its module
 * has kept the contract, and for NULL. errno is left as it was.
 */
ICVH_API const char *icvh_broken(icvh_t cd);

/* Module that serves the conversion. */
ICVH_API icvh_module *icvh_conv_module(icvh_t cd);

/* Closes the conversion and releases its module. 0, or -1 with errno EBADF for NULL. */
ICVH_API int icvh_close(icvh_t cd);

/*
 * One-shot conversion of a whole string with the module's _icv_iconvstr:
 * on return `*in_left` and `*out_left` hold the bytes not consumed and not
 * written. Only CVB_STR_SKIP_NUL and the illegal-input flags
 * (CVB_ILLEGAL_DROP, CVB_ILLEGAL_SUBST, CVB_ILLEGAL_TO_HEX) take effect; a NUL
 * character ends the conversion unless CVB_STR_SKIP_NUL is set, and a
 * character cut short by the end of the string is illegal input.
 * Returns the number of characters not converted identically, or
 * (size_t) -1 with errno set (ENOTSUP when the module lacks it, EIO when it
 * reports a count that grew or more such characters than it took bytes).
 */
ICVH_API size_t icvh_module_iconvstr(const icvh_module *m, const char *in_str, size_t *in_left,
                                     char *out_str, size_t *out_left, int conv_flags);

/* The same, finding and loading the module for the two names for this call. */
ICVH_API size_t icvh_iconvstr(const char *tocode, const char *fromcode, const char *module_dir,
                              const char *in_str, size_t *in_left, char *out_str, size_t *out_left,
                              int conv_flags);

#ifdef __cplusplus
}
#endif

#endif
