/*
 * big5hkscs2008._core: str <-> Big5-HKSCS:2008 bytes through the conversion
 * engine, with Python's error handlers.
 *
 * Each direction converts on an engine handle for one pair of codecs, as a
 * module's _icv_open makes it:
 *   - encoding reads each str by the cheapest route that reads one str
 *     character as one character (source_text): ASCII as UTF-8, BMP text
 *     without surrogates as UTF-16 of the machine's order and text beyond the
 *     BMP (PEP 393 kind 4) as UTF-32, all in place; Latin-1 widened to UTF-16
 *     and BMP text with surrogates to UTF-32 a slice at a time into a buffer
 *     on the stack (UTF-16 would join two lone surrogates of a str into one
 *     character). A stop's position is the input offset divided by the
 *     route's unit, and all text takes the Unicode forms' fast paths. It
 *     composes as the modules of the Unicode forms do (ICV_COMP_COMPOSE_UNCUT:
 *     U+FEFF between a letter and its mark ends the sequence wherever a chunk
 *     or a slice ends), not as the UCS-2BE module does. Short output is
 *     written on the stack, longer output into the bytes object returned.
 *   - decoding writes UTF-32 of the machine's byte order a slice at a time
 *     into a buffer on the stack, narrowed from there into the str returned,
 *     in the narrowest form that holds the text (text_writer); an error
 *     handler's lone surrogates are stored as they are.
 *
 * Flags per handler: "ignore" and "replace" are the engine's drop and
 * substitution flags (its replacement is "?" in Big5, U+FFFD in UTF-32).
 * Every other handler converts with CVB_NONID_STOP and no illegal flag, so the
 * engine stops with EILSEQ at the first character it cannot convert, illegal
 * or without a code; the character's span is one str character when
 * encoding, and the unit the Big5 reader cuts when decoding. "strict" raises
 * there, "surrogateescape" is done here, and any other name is looked up with
 * codecs.lookup_error and called with the exception, as the standard codecs
 * do; conversion then goes on from the position the handler returns.
 */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "generic_iconv/engine_internal.h"
#include "icv/big5hkscs2008.h"
#include "pairs/pair_handle.h"

namespace
{

const char ENCODING_NAME[] = "big5hkscs2008";

#if PY_BIG_ENDIAN
const encoding_desc &utf32_native_desc = utf32be_desc;
const encoding_desc &utf16_native_desc = utf16be_desc;
#else
const encoding_desc &utf32_native_desc = utf32le_desc;
const encoding_desc &utf16_native_desc = utf16le_desc;
#endif

// Inputs of at least this many bytes are converted with the GIL released,
// when the handle belongs to the call alone.
constexpr size_t RELEASE_GIL_BYTES = 1 << 16;

// --- handles -------------------------------------------------------------

// A handle for one pair, as a module's _icv_open makes it; NULL with a Python
// error set on failure.
generic_iconv_state *open_handle(const encoding_desc *from, const encoding_desc *to, int comp_mode,
                                 uint32_t flags)
{
    generic_iconv_state *st = icv_open_pair(from, to, comp_mode);
    if (st == NULL) {
        PyErr_NoMemory();
        return NULL;
    }
    st->behavior_flags = flags;
    return st;
}

// An encoding handle reading str data as `form` (see source_text).
generic_iconv_state *open_encoding_handle(const encoding_desc &form = utf32_native_desc)
{
    return open_handle(&form, &big5hk2008_desc, ICV_COMP_COMPOSE_UNCUT, 0);
}

void close_handle(generic_iconv_state *st)
{
    if (st != NULL) {
        _generic_iconv_close(st);
        free(st);
    }
}

// Drops what the handle holds and resets its codecs, as after a fresh open.
void reset_handle(generic_iconv_state *st)
{
    icv_drop_waiting(st);
    _generic_iconv(st, NULL, NULL, NULL, NULL);
}

// The pairs of one-shot conversions. Opening a handle costs more than
// converting a short string, so each keeps one handle between calls (taken
// and given back under the GIL; a call that finds it taken opens another).
enum pair_id { PAIR_UTF32_BIG5, PAIR_UTF16_BIG5, PAIR_UTF8_BIG5, PAIR_BIG5_UTF32, PAIR_COUNT };
generic_iconv_state *spare_handles[PAIR_COUNT];

// A handle of the pair for one call, back in reserve when the scope ends.
struct pair_handle {
    pair_id pair;
    generic_iconv_state *st;
    // Set when the call ended its input without an error: the end of input
    // has reset the handle already.
    bool ended = false;

    explicit pair_handle(pair_id p) : pair(p), st(spare_handles[p])
    {
        spare_handles[p] = NULL;
        if (st == NULL)
            st = p == PAIR_BIG5_UTF32   ? open_handle(&big5hk2008_desc, &utf32_native_desc, 1, 0)
                 : p == PAIR_UTF16_BIG5 ? open_encoding_handle(utf16_native_desc)
                 : p == PAIR_UTF8_BIG5  ? open_encoding_handle(utf8_desc)
                                        : open_encoding_handle();
    }
    ~pair_handle()
    {
        if (st == NULL)
            return;
        if (!ended)
            reset_handle(st);
        if (spare_handles[pair] == NULL)
            spare_handles[pair] = st;
        else
            close_handle(st);
    }
};

// --- growable output -----------------------------------------------------

struct buffer {
    char *data = NULL;
    size_t size = 0;
    size_t cap = 0;
    bool on_heap = true; // false while data is storage the buffer was given
    buffer() = default;
    buffer(char *storage, size_t n) : data(storage), cap(n), on_heap(false) {}
    buffer(const buffer &) = delete;
    buffer &operator=(const buffer &) = delete;
    ~buffer()
    {
        if (on_heap)
            PyMem_Free(data);
    }

    // Makes room for at least `extra` more bytes; 0 with MemoryError on failure.
    bool reserve(size_t extra)
    {
        if (cap - size >= extra)
            return true;
        size_t want = cap * 2 > size + extra ? cap * 2 : size + extra;
        char *p = (char *)(on_heap ? PyMem_Realloc(data, want) : PyMem_Malloc(want));
        if (p == NULL) {
            PyErr_NoMemory();
            return false;
        }
        if (!on_heap && size > 0)
            memcpy(p, data, size);
        data = p;
        cap = want;
        on_heap = true;
        return true;
    }
    bool append(const void *bytes, size_t n)
    {
        if (!reserve(n))
            return false;
        memcpy(data + size, bytes, n);
        size += n;
        return true;
    }
    bool append_code_point(uint32_t cp) { return append(&cp, sizeof cp); }
};

// --- the engine calls ----------------------------------------------------

// One conversion call on input [*pos, len) into out; advances *pos and
// out.size. Returns 0 when all the input was converted, else the error the
// engine stopped with (E2BIG, EILSEQ, EINVAL).
int convert_step(generic_iconv_state *st, const char *in, size_t len, size_t *pos, buffer &out,
                 bool release_gil)
{
    char *ip = (char *)in + *pos;
    size_t il = len - *pos;
    char *op = out.data + out.size;
    size_t ol = out.cap - out.size;
    size_t r;
    if (release_gil) {
        Py_BEGIN_ALLOW_THREADS r = _generic_iconv(st, &ip, &il, &op, &ol);
        Py_END_ALLOW_THREADS
    } else {
        r = _generic_iconv(st, &ip, &il, &op, &ol);
    }
    *pos = (size_t)(ip - in);
    out.size = (size_t)(op - out.data);
    return r == (size_t)-1 ? st->_errno : 0;
}

// The end of the input: writes what waits in the handle (a letter that waited
// for a combining mark) and resets the codecs. false with a Python error set.
bool finish_input(generic_iconv_state *st, buffer &out)
{
    if (end_of_input_is_idle(st))
        return true; // nothing to write: the call is left out
    for (;;) {
        if (!out.reserve(16))
            return false;
        char *op = out.data + out.size;
        size_t ol = out.cap - out.size;
        size_t r = _generic_iconv(st, NULL, NULL, &op, &ol);
        out.size = (size_t)(op - out.data);
        if (r != (size_t)-1)
            return true;
        if (st->_errno != E2BIG) {
            PyErr_SetString(PyExc_SystemError, "big5hkscs2008: the end of input failed");
            return false;
        }
        if (!out.reserve(out.cap - out.size + 16))
            return false;
    }
}

// --- error handlers ------------------------------------------------------

enum class handler_kind { strict, ignore, replace, surrogateescape, lookup };

struct error_handler {
    handler_kind kind;
    const char *name;
    PyObject *func = NULL; // looked up at the first error, for handler_kind::lookup
    PyObject *exc = NULL;  // the exception object, reused from one error to the next
    ~error_handler()
    {
        Py_XDECREF(func);
        Py_XDECREF(exc);
    }

    explicit error_handler(const char *errors) : name(errors ? errors : "strict")
    {
        if (strcmp(name, "strict") == 0)
            kind = handler_kind::strict;
        else if (strcmp(name, "ignore") == 0)
            kind = handler_kind::ignore;
        else if (strcmp(name, "replace") == 0)
            kind = handler_kind::replace;
        else if (strcmp(name, "surrogateescape") == 0)
            kind = handler_kind::surrogateescape;
        else
            kind = handler_kind::lookup;
    }

    uint32_t flags() const
    {
        switch (kind) {
        case handler_kind::ignore:
            return CVB_ILLEGAL_DROP | CVB_NONID_DROP;
        case handler_kind::replace:
            return CVB_ILLEGAL_SUBST;
        default:
            return CVB_NONID_STOP;
        }
    }
};

// Sets or makes h.exc for the span; false with a Python error set.
bool prepare_exception(error_handler &h, PyObject *type, PyObject *object, Py_ssize_t start,
                       Py_ssize_t end, const char *reason)
{
    if (h.exc == NULL) {
        h.exc = PyObject_CallFunction(type, "sOnns", ENCODING_NAME, object, start, end, reason);
        return h.exc != NULL;
    }
    if (type == PyExc_UnicodeEncodeError)
        return PyUnicodeEncodeError_SetStart(h.exc, start) == 0 &&
               PyUnicodeEncodeError_SetEnd(h.exc, end) == 0 &&
               PyUnicodeEncodeError_SetReason(h.exc, reason) == 0;
    return PyUnicodeDecodeError_SetStart(h.exc, start) == 0 &&
           PyUnicodeDecodeError_SetEnd(h.exc, end) == 0 &&
           PyUnicodeDecodeError_SetReason(h.exc, reason) == 0;
}

// Raises the prepared exception.
bool raise_exception(error_handler &h)
{
    PyErr_SetObject((PyObject *)Py_TYPE(h.exc), h.exc);
    return false;
}

// Calls the looked-up handler with h.exc; returns its replacement (new
// reference, str or, when encoding, bytes) and sets *newpos, or NULL.
PyObject *call_handler(error_handler &h, Py_ssize_t length, Py_ssize_t *newpos, bool encoding)
{
    if (h.func == NULL && (h.func = PyCodec_LookupError(h.name)) == NULL)
        return NULL;
    PyObject *res = PyObject_CallFunctionObjArgs(h.func, h.exc, NULL);
    if (res == NULL)
        return NULL;
    PyObject *rep = NULL;
    Py_ssize_t pos = 0;
    const char *shape = encoding ? "encoding error handler must return (str/bytes, int) tuple"
                                 : "decoding error handler must return (str, int) tuple";
    if (!PyTuple_Check(res) || PyTuple_GET_SIZE(res) != 2 ||
        !(PyUnicode_Check(PyTuple_GET_ITEM(res, 0)) ||
          (encoding && PyBytes_Check(PyTuple_GET_ITEM(res, 0)))) ||
        !PyLong_Check(PyTuple_GET_ITEM(res, 1))) {
        PyErr_SetString(PyExc_TypeError, shape);
        Py_DECREF(res);
        return NULL;
    }
    pos = PyLong_AsSsize_t(PyTuple_GET_ITEM(res, 1));
    if (pos == -1 && PyErr_Occurred()) {
        Py_DECREF(res);
        return NULL;
    }
    if (pos < 0)
        pos += length;
    if (pos < 0 || pos > length) {
        PyErr_Format(PyExc_IndexError, "position %zd from error handler out of bounds", pos);
        Py_DECREF(res);
        return NULL;
    }
    rep = PyTuple_GET_ITEM(res, 0);
    Py_INCREF(rep);
    Py_DECREF(res);
    *newpos = pos;
    return rep;
}

// --- encoding ------------------------------------------------------------

// Whether BMP text has a surrogate, which UTF-16 would read with its
// neighbour as one character, or as illegal where a str holds a character.
bool has_surrogates(const Py_UCS2 *s, Py_ssize_t n)
{
    Py_ssize_t i = 0;
#if defined(__SSE2__)
    const __m128i mask = _mm_set1_epi16((short)0xF800);
    const __m128i surrogate = _mm_set1_epi16((short)0xD800);
    for (; i + 32 <= n; i += 32) {
        __m128i found = _mm_setzero_si128();
        for (int j = 0; j < 32; j += 8) {
            const __m128i v = _mm_loadu_si128((const __m128i *)(s + i + j));
            found = _mm_or_si128(found, _mm_cmpeq_epi16(_mm_and_si128(v, mask), surrogate));
        }
        if (_mm_movemask_epi8(found) != 0)
            return true;
    }
    // Short strings, and what is left of long ones, eight units at a time.
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128((const __m128i *)(s + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, mask), surrogate)) != 0)
            return true;
    }
#endif
    for (; i < n; i++)
        if ((s[i] & 0xF800) == 0xD800)
            return true;
    return false;
}

// A str as an encoding handle reads it, each kind by the cheapest route
// that reads one str character as one character: ASCII as UTF-8 in place;
// BMP text without surrogates as UTF-16 of the machine's order in place;
// text beyond the BMP (kind 4) as UTF-32 in place; Latin-1 widened to UTF-16
// and BMP text with surrogates to UTF-32, a slice at a time into a buffer
// that stays in cache. The incremental encoder keeps one handle from chunk
// to chunk (a letter may wait in it), so it reads every str as UTF-32.
struct source_text {
    static constexpr Py_ssize_t SLICE = 4096; // characters: 16 KiB on the stack
    PyObject *str;
    int kind;
    Py_ssize_t length;
    pair_id pair;                        // the pair of the handle that reads it
    size_t unit;                         // bytes per character as that handle reads it
    const char *in_place;                // the str's data when the handle reads it as it is
    alignas(16) uint32_t widened[SLICE]; // UTF-32, or UTF-16 when unit is 2

    source_text(PyObject *s, bool utf32_only)
        : str(s), kind(PyUnicode_KIND(s)), length(PyUnicode_GET_LENGTH(s)), pair(PAIR_UTF32_BIG5),
          unit(4), in_place(NULL)
    {
        if (kind == PyUnicode_4BYTE_KIND) {
            in_place = (const char *)PyUnicode_4BYTE_DATA(s);
        } else if (utf32_only) {
        } else if (PyUnicode_IS_ASCII(s)) {
            pair = PAIR_UTF8_BIG5, unit = 1, in_place = (const char *)PyUnicode_1BYTE_DATA(s);
        } else if (kind == PyUnicode_1BYTE_KIND) {
            pair = PAIR_UTF16_BIG5, unit = 2;
        } else if (!has_surrogates(PyUnicode_2BYTE_DATA(s), length)) {
            pair = PAIR_UTF16_BIG5, unit = 2, in_place = (const char *)PyUnicode_2BYTE_DATA(s);
        }
    }

    // The characters from `start` on, as the handle reads them; sets *count
    // to the number given.
    const char *slice(Py_ssize_t start, Py_ssize_t *count)
    {
        if (in_place != NULL) {
            *count = length - start;
            return in_place + (size_t)start * unit;
        }
        const Py_ssize_t n = length - start < SLICE ? length - start : SLICE;
        if (unit == 2)
            widen((const Py_UCS1 *)PyUnicode_1BYTE_DATA(str) + start, n, (uint16_t *)widened);
        else if (kind == PyUnicode_1BYTE_KIND)
            widen((const Py_UCS1 *)PyUnicode_1BYTE_DATA(str) + start, n, widened);
        else
            widen((const Py_UCS2 *)PyUnicode_2BYTE_DATA(str) + start, n, widened);
        *count = n;
        return (const char *)widened;
    }
    // In vectors where the CPU has SSE2: g++ does not vectorize this loop at
    // -O2, with which most interpreters build extensions, and widening one
    // unit at a time costs about a seventh of the encoding's time.
    template <typename Unit, typename Wide> static void widen(const Unit *s, Py_ssize_t n, Wide *w)
    {
        static_assert(sizeof(Unit) < sizeof(Wide));
        Py_ssize_t i = 0;
#if defined(__SSE2__)
        constexpr Py_ssize_t LANES = 16 / sizeof(Unit);
        const __m128i zero = _mm_setzero_si128();
        for (; i + LANES <= n; i += LANES) {
            const __m128i v = _mm_loadu_si128((const __m128i *)(s + i));
            if constexpr (sizeof(Wide) == 2) {
                _mm_storeu_si128((__m128i *)(w + i), _mm_unpacklo_epi8(v, zero));
                _mm_storeu_si128((__m128i *)(w + i + 8), _mm_unpackhi_epi8(v, zero));
            } else if constexpr (sizeof(Unit) == 1) {
                store_widened(_mm_unpacklo_epi8(v, zero), w + i);
                store_widened(_mm_unpackhi_epi8(v, zero), w + i + 8);
            } else {
                store_widened(v, w + i);
            }
        }
#endif
        for (; i < n; i++)
            w[i] = s[i];
    }
#if defined(__SSE2__)
    // Eight 16-bit units as eight 32-bit ones at w.
    static void store_widened(__m128i units, uint32_t *w)
    {
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128((__m128i *)w, _mm_unpacklo_epi16(units, zero));
        _mm_storeu_si128((__m128i *)(w + 4), _mm_unpackhi_epi16(units, zero));
    }
#endif
};

PyObject *encode_strict(PyObject *str);

// What a handler gives for the character at `index` of str, appended to out;
// sets *next to where encoding goes on. false with a Python error set.
bool encode_error(error_handler &h, PyObject *str, Py_ssize_t index, buffer &out, Py_ssize_t *next)
{
    const Py_ssize_t length = PyUnicode_GET_LENGTH(str);
    const Py_UCS4 cp = PyUnicode_READ_CHAR(str, index);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    const char *reason = surrogate ? "surrogates not allowed" : "character maps to <undefined>";
    switch (h.kind) {
    case handler_kind::ignore:
        *next = index + 1;
        return true;
    case handler_kind::replace:
        *next = index + 1;
        return out.append("?", 1);
    case handler_kind::surrogateescape:
        if (cp >= 0xDC80 && cp <= 0xDCFF) {
            const unsigned char byte = (unsigned char)(cp - 0xDC00);
            *next = index + 1;
            return out.append(&byte, 1);
        }
        break;
    default:
        break;
    }
    if (!prepare_exception(h, PyExc_UnicodeEncodeError, str, index, index + 1, reason))
        return false;
    if (h.kind != handler_kind::lookup)
        return raise_exception(h);
    PyObject *rep = call_handler(h, length, next, true);
    if (rep == NULL)
        return false;
    bool ok;
    if (PyBytes_Check(rep)) {
        ok = out.append(PyBytes_AS_STRING(rep), (size_t)PyBytes_GET_SIZE(rep));
    } else {
        // A str replacement is encoded strictly; if it cannot be, the
        // original error stands.
        PyObject *bytes = encode_strict(rep);
        if (bytes == NULL) {
            if (!PyErr_ExceptionMatches(PyExc_UnicodeEncodeError)) {
                Py_DECREF(rep);
                return false;
            }
            PyErr_Clear();
            Py_DECREF(rep);
            return raise_exception(h);
        }
        ok = out.append(PyBytes_AS_STRING(bytes), (size_t)PyBytes_GET_SIZE(bytes));
        Py_DECREF(bytes);
    }
    Py_DECREF(rep);
    return ok;
}

// Encodes the text on st (a handle of its pair) into out; with `final`, ends
// the input, else a letter that may begin a composition stays in the handle.
bool encode_text(generic_iconv_state *st, source_text &text, error_handler &h, bool final,
                 buffer &out, bool release_gil)
{
    st->behavior_flags = h.flags();
    // Two bytes per character at most, the composed pairs one code for two.
    if (!out.reserve((size_t)text.length * 2 + 16))
        return false;
    Py_ssize_t index = 0;
    while (index < text.length) {
        Py_ssize_t count;
        const char *data = text.slice(index, &count);
        const size_t len = (size_t)count * text.unit;
        size_t pos = 0;
        int err;
        while ((err = convert_step(st, data, len, &pos, out, release_gil)) == E2BIG) {
            if (!out.reserve((len - pos) / text.unit * 2 + 64))
                return false;
        }
        if (err == 0) {
            index += count;
            continue;
        }
        if (err != EILSEQ) {
            PyErr_Format(PyExc_SystemError, "big5hkscs2008: encoding stopped with errno %d", err);
            return false;
        }
        // What precedes the character is written before its replacement.
        if (st->comp_buf_len > 0 && !finish_input(st, out))
            return false;
        if (!encode_error(h, text.str, index + (Py_ssize_t)(pos / text.unit), out, &index))
            return false;
    }
    return !final || finish_input(st, out);
}

// Encoded text of this many bytes at most is written on the stack first: a
// bytes object made at the end costs less than one made at the start and
// shrunk to size.
constexpr size_t STACK_OUTPUT = 512;

// Encodes the text on st as a bytes object (see encode_text); longer text is
// written straight into the bytes object. NULL with a Python error set.
PyObject *encode_to_bytes(generic_iconv_state *st, source_text &text, error_handler &h, bool final,
                          bool release_gil)
{
    // Two bytes per character at most, the composed pairs one code for two:
    // only error handlers' replacements can make the buffer grow.
    const size_t most = (size_t)text.length * 2 + 16;
    char stack[STACK_OUTPUT];
    PyObject *bytes = NULL;
    if (most > STACK_OUTPUT && (bytes = PyBytes_FromStringAndSize(NULL, (Py_ssize_t)most)) == NULL)
        return NULL;
    buffer out(bytes != NULL ? PyBytes_AS_STRING(bytes) : stack,
               bytes != NULL ? most : sizeof stack);
    if (!encode_text(st, text, h, final, out, release_gil)) {
        Py_XDECREF(bytes);
        return NULL;
    }
    if (bytes == NULL || out.on_heap) {
        Py_XDECREF(bytes);
        return PyBytes_FromStringAndSize(out.data, (Py_ssize_t)out.size);
    }
    if (_PyBytes_Resize(&bytes, (Py_ssize_t)out.size) != 0)
        return NULL;
    return bytes;
}

// str -> bytes in one go; NULL with a Python error set.
PyObject *encode_with(PyObject *str, error_handler &h)
{
    source_text text(str, false);
    pair_handle handle(text.pair);
    if (handle.st == NULL)
        return NULL;
    PyObject *bytes = encode_to_bytes(handle.st, text, h, true,
                                      (size_t)text.length * text.unit >= RELEASE_GIL_BYTES);
    handle.ended = bytes != NULL;
    return bytes;
}

PyObject *encode_strict(PyObject *str)
{
    error_handler h("strict");
    return encode_with(str, h);
}

// --- decoding ------------------------------------------------------------

const char REASON_ILLEGAL[] = "illegal multibyte sequence";
const char REASON_INCOMPLETE[] = "incomplete multibyte sequence";

// The bytes of an input as a bytes object, for exceptions: the object itself
// when it is one, else a copy made at the first error.
struct bytes_source {
    PyObject *given;
    const char *data;
    size_t len;
    PyObject *copy = NULL;
    ~bytes_source() { Py_XDECREF(copy); }
    PyObject *object()
    {
        if (given != NULL && PyBytes_CheckExact(given))
            return given;
        if (copy == NULL)
            copy = PyBytes_FromStringAndSize(data, (Py_ssize_t)len);
        return copy;
    }
};

// What a handler gives for the bytes [start, end), appended to out as code
// points; sets *next. false with a Python error set.
bool decode_error(error_handler &h, bytes_source &src, size_t start, size_t end, const char *reason,
                  buffer &out, size_t *next)
{
    *next = end;
    switch (h.kind) {
    case handler_kind::ignore:
        return true;
    case handler_kind::replace:
        return out.append_code_point(0xFFFD);
    case handler_kind::surrogateescape:
        // Each byte of 80..FF as U+DC80..U+DCFF, so that encoding gives it
        // back. (The reader never puts an ASCII byte into an illegal unit:
        // after a lead byte it is read again as itself.)
        for (size_t i = start; i < end; i++) {
            const unsigned char b = (unsigned char)src.data[i];
            if (!out.append_code_point(b >= 0x80 ? 0xDC00u + b : b))
                return false;
        }
        return true;
    default:
        break;
    }
    PyObject *object = src.object();
    if (object == NULL || !prepare_exception(h, PyExc_UnicodeDecodeError, object, (Py_ssize_t)start,
                                             (Py_ssize_t)end, reason))
        return false;
    if (h.kind != handler_kind::lookup)
        return raise_exception(h);
    Py_ssize_t newpos = 0;
    PyObject *rep = call_handler(h, (Py_ssize_t)src.len, &newpos, false);
    if (rep == NULL)
        return false;
    const Py_ssize_t n = PyUnicode_GET_LENGTH(rep);
    bool ok = out.reserve((size_t)n * 4 + 4);
    if (ok) {
        ok = PyUnicode_AsUCS4(rep, (Py_UCS4 *)(out.data + out.size), n + 1, 0) != NULL;
        out.size += ok ? (size_t)n * 4 : 0;
    }
    Py_DECREF(rep);
    *next = (size_t)newpos;
    return ok;
}

// The byte length of the illegal unit the Big5 reader cuts at `in`.
size_t illegal_unit_length(const generic_iconv_state *st, const char *in, size_t left)
{
    generic_iconv_state scratch = {};
    scratch.from_enc = st->from_enc;
    uint32_t inc = ICV_NO_CHAR;
    const int n = st->from_enc->read_char(&scratch, (const unsigned char *)in, left, &inc);
    return n > 0 ? (size_t)n : 1;
}

// Decoded text, written straight into the str that is returned, kept in the
// narrowest form that holds it: ASCII, then Latin-1, UCS-2 and UCS-4, each
// taken when a character needs it (the characters so far copied once into
// the wider str). The str is sized by the characters per byte of the input
// read so far, a little under (see make_room), and cut to its length by str().
struct text_writer {
    size_t input_bytes;     // of the whole input
    PyObject *text = NULL;  // NULL until the first character
    Py_ssize_t size = 0;    // characters written
    Py_ssize_t cap = 0;     // characters the str holds
    Py_UCS4 bits = 0;       // every character written, or-ed
    Py_UCS4 form_max = 127; // the largest character the str's form holds

    explicit text_writer(size_t bytes) : input_bytes(bytes) {}
    text_writer(const text_writer &) = delete;
    text_writer &operator=(const text_writer &) = delete;
    ~text_writer() { Py_XDECREF(text); }

    // The largest character of the narrowest form for characters whose bits
    // or-ed are `b`: or-ing keeps every bit above a form's limit.
    static Py_UCS4 form_for(Py_UCS4 b)
    {
        return b < 0x80 ? 127 : b < 0x100 ? 255 : b < 0x10000 ? 0xFFFF : 0x10FFFF;
    }

    // Moves the code points of `chunk` here and empties it; `read` is the
    // input bytes read so far. false with a Python error set.
    bool take(buffer &chunk, size_t read)
    {
        const uint32_t *cps = (const uint32_t *)chunk.data;
        const Py_ssize_t n = (Py_ssize_t)(chunk.size / 4);
        chunk.size = 0;
        if (n == 0)
            return true;
        Py_UCS4 b = 0;
        for (Py_ssize_t i = 0; i < n; i++)
            b |= cps[i];
        if (!make_room(n, form_for(bits | b), read))
            return false;
        bits |= b;
        const int kind = PyUnicode_KIND(text);
        void *data = PyUnicode_DATA(text);
        if (kind == PyUnicode_1BYTE_KIND)
            narrow((Py_UCS1 *)data + size, cps, n);
        else if (kind == PyUnicode_2BYTE_KIND)
            narrow((Py_UCS2 *)data + size, cps, n);
        else
            memcpy((Py_UCS4 *)data + size, cps, (size_t)n * 4);
        size += n;
        return true;
    }

    // Room for n more characters in a str of the form of `max` or wider,
    // sized to stay at or below the length it ends with: C's allocator
    // reuses a block of its heap for a str no larger than the one it last
    // freed, where a larger one each time would be a fresh mapping whose
    // pages fault in on first touch (at megabytes, as slow as decoding). So
    // the str holds at first the fewest characters the input can give (one
    // per two bytes); when full, that many more for the rest, or the
    // characters per byte so far times the input, less a sixteenth; at the
    // end, what it needs.
    bool make_room(Py_ssize_t n, Py_UCS4 max, size_t read)
    {
        if (text != NULL && max <= form_max && cap - size >= n)
            return true;
        Py_ssize_t want = size + n;
        if (text != NULL && cap >= want) {
            want = cap;
        } else if (read < input_bytes) {
            want += (Py_ssize_t)((input_bytes - read) / 2);
            if (text != NULL && read > 0) {
                const double estimate = (double)(size + n) * (double)input_bytes / (double)read;
                if (estimate - estimate / 16 > (double)want)
                    want = (Py_ssize_t)(estimate - estimate / 16);
            }
        }
        if (max > form_max)
            form_max = max;
        if (text != NULL && PyUnicode_MAX_CHAR_VALUE(text) == form_max)
            return PyUnicode_Resize(&text, want) == 0 && (cap = want, true);
        PyObject *wider = PyUnicode_New(want, form_max);
        if (wider == NULL)
            return false;
        if (size > 0 && PyUnicode_CopyCharacters(wider, 0, text, 0, size) < 0) {
            Py_DECREF(wider);
            return false;
        }
        Py_XSETREF(text, wider);
        cap = want;
        return true;
    }

    // The code points as units of a narrower form, which holds them all.
    template <typename Unit> static void narrow(Unit *out, const uint32_t *cps, Py_ssize_t n)
    {
        Py_ssize_t i = 0;
#if defined(__SSE2__)
        // Eight at a time (g++ does not vectorize the loop at -O2): the low
        // 16 bits of each, sign-extended so that packing keeps them.
        for (; i + 8 <= n; i += 8) {
            const __m128i lo = _mm_loadu_si128((const __m128i *)(cps + i));
            const __m128i hi = _mm_loadu_si128((const __m128i *)(cps + i + 4));
            __m128i units = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(lo, 16), 16),
                                            _mm_srai_epi32(_mm_slli_epi32(hi, 16), 16));
            if constexpr (sizeof(Unit) == 1)
                _mm_storel_epi64((__m128i *)(out + i), _mm_packus_epi16(units, units));
            else
                _mm_storeu_si128((__m128i *)(out + i), units);
        }
#endif
        for (; i < n; i++)
            out[i] = (Unit)cps[i];
    }

    // The text as a str of its exact length (new reference), or NULL.
    PyObject *str()
    {
        if (text == NULL)
            return PyUnicode_New(0, 0);
        if (size < cap && PyUnicode_Resize(&text, size) != 0)
            return NULL;
        cap = size;
        return std::exchange(text, nullptr);
    }
};

// Input bytes converted per engine call, and the code points of one call
// (one per byte at most: the composed codes give two for two bytes), on the
// stack and in cache until the writer takes them.
constexpr size_t DECODE_SLICE = 4096;
constexpr size_t DECODE_CHUNK_BYTES = DECODE_SLICE * 4 + 16;

// Decodes src on st into text; *consumed tells how far. Without `final` a
// cut-off character at the end is left unconsumed.
bool decode_bytes(generic_iconv_state *st, bytes_source &src, error_handler &h, bool final,
                  text_writer &text, size_t *consumed, bool release_gil)
{
    const uint32_t flags = h.flags();
    alignas(16) char chunk[DECODE_CHUNK_BYTES];
    buffer out(chunk, sizeof chunk);
    size_t pos = 0;
    for (;;) {
        const size_t end = src.len - pos > DECODE_SLICE ? pos + DECODE_SLICE : src.len;
        // With `final` the last slice ends the text: a character cut short
        // there is illegal, and the drop and replacement flags take it.
        st->behavior_flags = final && end == src.len ? flags | CVB_LAST_INPUT : flags;
        int err = convert_step(st, src.data, end, &pos, out, release_gil);
        if (err == EINVAL && end < src.len)
            err = 0; // a character cut at the slice's end begins the next slice
        if (err == 0 || err == E2BIG) {
            if (!text.take(out, pos))
                return false;
            if (pos == src.len)
                break;
            continue;
        }
        if (err == EINVAL && !final)
            break;
        size_t unit_end;
        const char *reason;
        if (err == EINVAL) { // cut short at the end, and no flag of the handler's takes it
            unit_end = src.len;
            reason = REASON_INCOMPLETE;
        } else if (err == EILSEQ) {
            unit_end = pos + illegal_unit_length(st, src.data + pos, src.len - pos);
            reason = REASON_ILLEGAL;
        } else {
            PyErr_Format(PyExc_SystemError, "big5hkscs2008: decoding stopped with errno %d", err);
            return false;
        }
        if (!decode_error(h, src, pos, unit_end, reason, out, &pos))
            return false;
    }
    *consumed = pos;
    st->behavior_flags = flags;
    return (!final || finish_input(st, out)) && text.take(out, src.len);
}

// --- module functions ----------------------------------------------------

// The arguments of a METH_FASTCALL | METH_KEYWORDS call by position, in
// `given[0..n)` (borrowed, NULL where absent): `names` are the parameters'
// names, the first `required` of them required. Builds no tuple or dict, which
// costs more than converting a short string. false with TypeError set.
bool take_arguments(const char *function, const char *const *names, Py_ssize_t n,
                    Py_ssize_t required, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames,
                    PyObject **given)
{
    if (nargs > n) {
        PyErr_Format(PyExc_TypeError, "%s() takes at most %zd arguments (%zd given)", function, n,
                     nargs);
        return false;
    }
    for (Py_ssize_t i = 0; i < n; i++)
        given[i] = i < nargs ? args[i] : NULL;
    const Py_ssize_t nkw = kwnames != NULL ? PyTuple_GET_SIZE(kwnames) : 0;
    for (Py_ssize_t k = 0; k < nkw; k++) {
        PyObject *key = PyTuple_GET_ITEM(kwnames, k);
        Py_ssize_t i = 0;
        while (i < n && PyUnicode_CompareWithASCIIString(key, names[i]) != 0)
            i++;
        if (i == n) {
            PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", function,
                         key);
            return false;
        }
        if (given[i] != NULL) {
            PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", function,
                         names[i]);
            return false;
        }
        given[i] = args[nargs + k];
    }
    for (Py_ssize_t i = 0; i < required; i++) {
        if (given[i] == NULL) {
            PyErr_Format(PyExc_TypeError, "%s() missing required argument '%s' (pos %zd)", function,
                         names[i], i + 1);
            return false;
        }
    }
    return true;
}

// The errors= argument as a C string (NULL for None or absent: strict);
// false with TypeError set.
bool errors_argument(const char *function, PyObject *arg, const char **errors)
{
    *errors = NULL;
    if (arg == NULL || arg == Py_None)
        return true;
    if (!PyUnicode_Check(arg)) {
        PyErr_Format(PyExc_TypeError, "%s() argument 'errors' must be str or None, not %.50s",
                     function, Py_TYPE(arg)->tp_name);
        return false;
    }
    *errors = PyUnicode_AsUTF8(arg);
    return *errors != NULL;
}

// The final= argument as a truth value (`absent` when not given); -1 on error.
int final_argument(PyObject *arg, int absent)
{
    return arg == NULL ? absent : PyObject_IsTrue(arg);
}

// (result, consumed) as a codec function returns it; steals `result`.
PyObject *codec_result(PyObject *result, Py_ssize_t consumed)
{
    if (result == NULL)
        return NULL;
    PyObject *tuple = PyTuple_New(2);
    PyObject *count = tuple != NULL ? PyLong_FromSsize_t(consumed) : NULL;
    if (count == NULL) {
        Py_XDECREF(tuple);
        Py_DECREF(result);
        return NULL;
    }
    PyTuple_SET_ITEM(tuple, 0, result);
    PyTuple_SET_ITEM(tuple, 1, count);
    return tuple;
}

const char *const CODEC_ARGUMENTS[] = {"input", "errors", "final"};

PyObject *core_encode(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames)
{
    PyObject *given[2];
    const char *errors;
    if (!take_arguments("encode", CODEC_ARGUMENTS, 2, 1, args, nargs, kwnames, given) ||
        !errors_argument("encode", given[1], &errors))
        return NULL;
    PyObject *str = given[0];
    if (!PyUnicode_Check(str)) {
        PyErr_Format(PyExc_TypeError, "encode() argument 'input' must be str, not %.50s",
                     Py_TYPE(str)->tp_name);
        return NULL;
    }
    error_handler h(errors);
    return codec_result(encode_with(str, h), PyUnicode_GET_LENGTH(str));
}

PyObject *core_decode(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames)
{
    PyObject *given[3];
    const char *errors;
    if (!take_arguments("decode", CODEC_ARGUMENTS, 3, 1, args, nargs, kwnames, given) ||
        !errors_argument("decode", given[1], &errors))
        return NULL;
    const int final = final_argument(given[2], 1);
    if (final < 0)
        return NULL;
    PyObject *input = given[0];
    Py_buffer view;
    if (PyObject_GetBuffer(input, &view, PyBUF_SIMPLE) != 0)
        return NULL;
    PyObject *result = NULL;
    {
        pair_handle handle(PAIR_BIG5_UTF32);
        bytes_source src = {input, (const char *)view.buf, (size_t)view.len};
        error_handler h(errors);
        text_writer text(src.len);
        size_t consumed = 0;
        if (handle.st != NULL && decode_bytes(handle.st, src, h, final != 0, text, &consumed,
                                              src.len >= RELEASE_GIL_BYTES)) {
            handle.ended = final != 0;
            result = codec_result(text.str(), (Py_ssize_t)consumed);
        }
    }
    PyBuffer_Release(&view);
    return result;
}

// --- Encoder: the incremental encoder's handle ---------------------------

// The letters that wait for a combining mark, as an int: 0 when none, else
// the code points in base 0x110000, times 4, plus their count.
constexpr uint64_t STATE_BASE = 0x110000;

struct Encoder {
    PyObject_HEAD generic_iconv_state *st; // opened at first use
};

// The encoder's handle, opened at first use; NULL with a Python error set.
generic_iconv_state *encoder_handle(Encoder *self)
{
    if (self->st == NULL)
        self->st = open_encoding_handle();
    return self->st;
}

void Encoder_dealloc(Encoder *self)
{
    PyTypeObject *type = Py_TYPE(self);
    close_handle(self->st);
    type->tp_free((PyObject *)self);
    Py_DECREF(type);
}

PyObject *Encoder_encode(Encoder *self, PyObject *args, PyObject *kwargs)
{
    static const char *keywords[] = {"input", "errors", "final", NULL};
    PyObject *str;
    const char *errors = NULL;
    int final = 0;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "U|zp:encode", (char **)keywords, &str, &errors,
                                     &final))
        return NULL;
    generic_iconv_state *st = encoder_handle(self);
    if (st == NULL)
        return NULL;
    source_text text(str, true);
    error_handler h(errors);
    PyObject *bytes = encode_to_bytes(st, text, h, final != 0, false);
    if (bytes == NULL)
        reset_handle(st);
    return bytes;
}

PyObject *Encoder_reset(Encoder *self, PyObject *)
{
    if (self->st)
        reset_handle(self->st);
    Py_RETURN_NONE;
}

PyObject *Encoder_getstate(Encoder *self, PyObject *)
{
    uint32_t waiting[ICV_WAITING_MAX];
    const size_t n = self->st ? icv_waiting_incs(self->st, waiting) : 0;
    uint64_t state = 0;
    if (n > 0) {
        for (size_t i = n; i-- > 0;)
            state = state * STATE_BASE + waiting[i];
        state = state * 4 + n;
    }
    return PyLong_FromUnsignedLongLong(state);
}

PyObject *Encoder_setstate(Encoder *self, PyObject *arg)
{
    if (!PyLong_Check(arg)) {
        PyErr_Format(PyExc_TypeError, "setstate() argument must be int, not %.100s",
                     Py_TYPE(arg)->tp_name);
        return NULL;
    }
    unsigned long long state = PyLong_AsUnsignedLongLong(arg);
    if (state == (unsigned long long)-1 && PyErr_Occurred()) {
        PyErr_SetString(PyExc_ValueError, "invalid big5hkscs2008 encoder state");
        return NULL;
    }
    uint32_t waiting[4] = {};
    const uint64_t n = state % 4;
    state /= 4;
    for (uint64_t i = 0; i < n; i++) {
        waiting[i] = (uint32_t)(state % STATE_BASE);
        state /= STATE_BASE;
    }
    uint32_t pinc;
    if (state != 0 ||
        (n > 0 &&
         compose_match(waiting, n, unicode_comp_hk_tab,
                       sizeof unicode_comp_hk_tab / sizeof unicode_comp_hk_tab[0], &pinc) != 0)) {
        PyErr_SetString(PyExc_ValueError, "invalid big5hkscs2008 encoder state");
        return NULL;
    }
    Encoder_reset(self, NULL);
    if (n > 0) {
        generic_iconv_state *st = encoder_handle(self);
        if (st == NULL)
            return NULL;
        icv_set_waiting_incs(st, waiting, n);
    }
    Py_RETURN_NONE;
}

PyMethodDef Encoder_methods[] = {
    {"encode", (PyCFunction)(void (*)(void))Encoder_encode, METH_VARARGS | METH_KEYWORDS,
     "encode(input, errors='strict', final=False) -> bytes\n\n"
     "Encodes a chunk; without final, a letter that may begin a composed character waits."},
    {"reset", (PyCFunction)Encoder_reset, METH_NOARGS, "Drops a waiting letter."},
    {"getstate", (PyCFunction)Encoder_getstate, METH_NOARGS,
     "The waiting letters as an int (0: none)."},
    {"setstate", (PyCFunction)Encoder_setstate, METH_O, "Restores a state from getstate()."},
    {NULL, NULL, 0, NULL},
};

// --- Decoder: the incremental decoder's handle and cut-off bytes ---------

struct Decoder {
    PyObject_HEAD generic_iconv_state *st;
    PyObject *pending; // bytes of a character cut off at the end of the last chunk
};

PyObject *empty_bytes()
{
    return PyBytes_FromStringAndSize("", 0);
}

PyObject *Decoder_new(PyTypeObject *type, PyObject *, PyObject *)
{
    Decoder *self = (Decoder *)type->tp_alloc(type, 0);
    if (self == NULL)
        return NULL;
    self->st = open_handle(&big5hk2008_desc, &utf32_native_desc, 1, 0);
    self->pending = empty_bytes();
    if (self->st == NULL || self->pending == NULL) {
        Py_DECREF(self);
        return NULL;
    }
    return (PyObject *)self;
}

void Decoder_dealloc(Decoder *self)
{
    PyTypeObject *type = Py_TYPE(self);
    close_handle(self->st);
    Py_XDECREF(self->pending);
    type->tp_free((PyObject *)self);
    Py_DECREF(type);
}

PyObject *Decoder_decode(Decoder *self, PyObject *args, PyObject *kwargs)
{
    static const char *keywords[] = {"input", "errors", "final", NULL};
    Py_buffer view;
    const char *errors = NULL;
    int final = 0;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "y*|zp:decode", (char **)keywords, &view,
                                     &errors, &final))
        return NULL;
    PyObject *input = NULL; // the pending bytes and the chunk, when bytes wait
    PyObject *given = args != NULL && PyTuple_GET_SIZE(args) > 0 ? PyTuple_GET_ITEM(args, 0) : NULL;
    bytes_source src = {given, (const char *)view.buf, (size_t)view.len};
    if (PyBytes_GET_SIZE(self->pending) > 0) {
        const Py_ssize_t waiting = PyBytes_GET_SIZE(self->pending);
        input = PyBytes_FromStringAndSize(NULL, waiting + view.len);
        if (input == NULL) {
            PyBuffer_Release(&view);
            return NULL;
        }
        memcpy(PyBytes_AS_STRING(input), PyBytes_AS_STRING(self->pending), (size_t)waiting);
        memcpy(PyBytes_AS_STRING(input) + waiting, view.buf, (size_t)view.len);
        src = {input, PyBytes_AS_STRING(input), (size_t)(waiting + view.len)};
    }
    PyObject *result = NULL;
    {
        error_handler h(errors);
        text_writer text(src.len);
        size_t consumed = 0;
        if (decode_bytes(self->st, src, h, final != 0, text, &consumed, false)) {
            PyObject *rest =
                PyBytes_FromStringAndSize(src.data + consumed, (Py_ssize_t)(src.len - consumed));
            result = rest ? text.str() : NULL;
            if (result != NULL)
                Py_SETREF(self->pending, rest);
            else
                Py_XDECREF(rest);
        }
    }
    Py_XDECREF(input);
    PyBuffer_Release(&view);
    return result;
}

PyObject *Decoder_reset(Decoder *self, PyObject *)
{
    PyObject *empty = empty_bytes();
    if (empty == NULL)
        return NULL;
    Py_SETREF(self->pending, empty);
    reset_handle(self->st);
    Py_RETURN_NONE;
}

PyObject *Decoder_getstate(Decoder *self, PyObject *)
{
    return Py_BuildValue("(Oi)", self->pending, 0);
}

PyObject *Decoder_setstate(Decoder *self, PyObject *arg)
{
    // The errors Python's own multibyte decoders raise for a wrong state.
    if (!PyTuple_Check(arg)) {
        PyErr_Format(PyExc_TypeError, "setstate() argument must be tuple, not %.100s",
                     Py_TYPE(arg)->tp_name);
        return NULL;
    }
    PyObject *pending, *flag;
    if (!PyArg_ParseTuple(arg, "SO!;setstate(): illegal state argument", &pending, &PyLong_Type,
                          &flag))
        return NULL;
    if (PyLong_AsUnsignedLong(flag) == (unsigned long)-1 && PyErr_Occurred())
        return NULL;
    reset_handle(self->st);
    Py_INCREF(pending);
    Py_SETREF(self->pending, pending);
    Py_RETURN_NONE;
}

PyMethodDef Decoder_methods[] = {
    {"decode", (PyCFunction)(void (*)(void))Decoder_decode, METH_VARARGS | METH_KEYWORDS,
     "decode(input, errors='strict', final=False) -> str\n\n"
     "Decodes a chunk; without final, a character cut off at its end waits for the next."},
    {"reset", (PyCFunction)Decoder_reset, METH_NOARGS, "Drops the waiting bytes."},
    {"getstate", (PyCFunction)Decoder_getstate, METH_NOARGS, "(waiting bytes, 0)."},
    {"setstate", (PyCFunction)Decoder_setstate, METH_O, "Restores a state from getstate()."},
    {NULL, NULL, 0, NULL},
};

// --- the module ------------------------------------------------------------

PyMethodDef core_methods[] = {
    {"encode", (PyCFunction)(void (*)(void))core_encode, METH_FASTCALL | METH_KEYWORDS,
     "encode(input, errors='strict') -> (bytes, int)\n\n"
     "Encodes a str as Big5-HKSCS:2008; returns the bytes and the characters consumed."},
    {"decode", (PyCFunction)(void (*)(void))core_decode, METH_FASTCALL | METH_KEYWORDS,
     "decode(input, errors='strict', final=True) -> (str, int)\n\n"
     "Decodes Big5-HKSCS:2008 bytes; returns the text and the bytes consumed (less than\n"
     "all only without final, when a character is cut off at the end)."},
    {NULL, NULL, 0, NULL},
};

PyModuleDef core_module = {
    PyModuleDef_HEAD_INIT,
    "big5hkscs2008._core",
    "Big5-HKSCS:2008 conversion through the engine and codecs of the conversion modules.",
    -1,
    core_methods,
    NULL,
    NULL,
    NULL,
    NULL,
};

PyType_Slot encoder_slots[] = {
    {Py_tp_dealloc, (void *)Encoder_dealloc},
    {Py_tp_doc, (void *)"The state of an incremental Big5-HKSCS:2008 encoder."},
    {Py_tp_methods, Encoder_methods},
    {Py_tp_new, (void *)PyType_GenericNew},
    {0, NULL},
};
PyType_Spec encoder_spec = {"big5hkscs2008._core.Encoder", sizeof(Encoder), 0, Py_TPFLAGS_DEFAULT,
                            encoder_slots};

PyType_Slot decoder_slots[] = {
    {Py_tp_dealloc, (void *)Decoder_dealloc},
    {Py_tp_doc, (void *)"The state of an incremental Big5-HKSCS:2008 decoder."},
    {Py_tp_methods, Decoder_methods},
    {Py_tp_new, (void *)Decoder_new},
    {0, NULL},
};
PyType_Spec decoder_spec = {"big5hkscs2008._core.Decoder", sizeof(Decoder), 0, Py_TPFLAGS_DEFAULT,
                            decoder_slots};

} // namespace

PyMODINIT_FUNC PyInit__core(void)
{
    PyObject *m = PyModule_Create(&core_module);
    if (m == NULL)
        return NULL;
    // PyModule_AddObject takes the reference only when it succeeds.
    const PyType_Spec *specs[] = {&encoder_spec, &decoder_spec};
    for (const PyType_Spec *spec : specs) {
        PyObject *type = PyType_FromSpec((PyType_Spec *)spec);
        const char *name = strrchr(spec->name, '.') + 1;
        if (type == NULL || PyModule_AddObject(m, name, type) < 0) {
            Py_XDECREF(type);
            Py_DECREF(m);
            return NULL;
        }
    }
    return m;
}
