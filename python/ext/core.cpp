/*
 * big5hkscs2008._core: str <-> Big5-HKSCS:2008 bytes through the conversion
 * engine, with Python's error handlers.
 *
 * Each direction opens an engine handle for one pair of codecs, as a module's
 * _icv_open does:
 *   - encoding reads every str as UTF-32 of the machine's byte order: text
 *     with characters beyond the BMP (PEP 393 kind 4) in place, text of
 *     Latin-1 or BMP characters (kinds 1 and 2) widened a slice at a time
 *     into a buffer on the stack (UTF-16 would join two lone surrogates of a
 *     str into one character). One source unit is one character of the str,
 *     so a stop's position is the input offset divided by 4, and all text
 *     takes the Unicode forms' fast path. It composes as the modules of the
 *     Unicode forms do (ICV_COMP_COMPOSE_UNCUT: U+FEFF between a letter and
 *     its mark ends the sequence wherever a chunk or a slice ends), not as
 *     the UCS-2BE module does.
 *   - decoding writes UTF-32 of the machine's byte order, which is the 4-byte
 *     kind of a str: PyUnicode_FromKindAndData narrows it in one pass, and an
 *     error handler's lone surrogates can be stored as they are.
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
#else
const encoding_desc &utf32_native_desc = utf32le_desc;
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

// The encoding handle: every str is read as UTF-32 of the machine's order.
generic_iconv_state *open_encoding_handle()
{
    return open_handle(&utf32_native_desc, &big5hk2008_desc, ICV_COMP_COMPOSE_UNCUT, 0);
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
enum pair_id { PAIR_UTF32_BIG5, PAIR_BIG5_UTF32, PAIR_COUNT };
generic_iconv_state *spare_handles[PAIR_COUNT];

// A handle of the pair for one call, back in reserve when the scope ends.
struct pair_handle {
    pair_id pair;
    generic_iconv_state *st;

    explicit pair_handle(pair_id p) : pair(p), st(spare_handles[p])
    {
        spare_handles[p] = NULL;
        if (st == NULL)
            st = p == PAIR_BIG5_UTF32 ? open_handle(&big5hk2008_desc, &utf32_native_desc, 1, 0)
                                      : open_encoding_handle();
    }
    ~pair_handle()
    {
        if (st == NULL)
            return;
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
    ~buffer() { PyMem_Free(data); }

    // Makes room for at least `extra` more bytes; 0 with MemoryError on failure.
    bool reserve(size_t extra)
    {
        if (cap - size >= extra)
            return true;
        size_t want = cap * 2 > size + extra ? cap * 2 : size + extra;
        char *p = (char *)PyMem_Realloc(data, want);
        if (p == NULL) {
            PyErr_NoMemory();
            return false;
        }
        data = p;
        cap = want;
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

// A str as the encoding handle reads it, UTF-32 of the machine's order: text
// of kind 4 in place, other text widened a slice at a time, into a buffer
// that stays in cache.
struct source_text {
    static constexpr Py_ssize_t SLICE = 4096; // characters: 16 KiB on the stack
    static constexpr size_t unit = 4;         // bytes per character as the handle reads it
    PyObject *str;
    int kind;
    Py_ssize_t length;
    uint32_t widened[SLICE];

    explicit source_text(PyObject *s)
        : str(s), kind(PyUnicode_KIND(s)), length(PyUnicode_GET_LENGTH(s))
    {
    }

    // The characters from `start` on, as the handle reads them; sets *count
    // to the number given.
    const char *slice(Py_ssize_t start, Py_ssize_t *count)
    {
        if (kind == PyUnicode_4BYTE_KIND) {
            *count = length - start;
            return (const char *)(PyUnicode_4BYTE_DATA(str) + start);
        }
        const Py_ssize_t n = length - start < SLICE ? length - start : SLICE;
        if (kind == PyUnicode_1BYTE_KIND)
            widen(PyUnicode_1BYTE_DATA(str) + start, n);
        else
            widen(PyUnicode_2BYTE_DATA(str) + start, n);
        *count = n;
        return (const char *)widened;
    }
    // In vectors where the CPU has SSE2: g++ does not vectorize this loop at
    // -O2, with which most interpreters build extensions, and widening one
    // unit at a time costs about a seventh of the encoding's time.
    template <typename Unit> void widen(const Unit *s, Py_ssize_t n)
    {
        Py_ssize_t i = 0;
#if defined(__SSE2__)
        constexpr Py_ssize_t LANES = 16 / sizeof(Unit);
        for (; i + LANES <= n; i += LANES) {
            const __m128i v = _mm_loadu_si128((const __m128i *)(s + i));
            if constexpr (sizeof(Unit) == 1) {
                const __m128i zero = _mm_setzero_si128();
                store_widened(_mm_unpacklo_epi8(v, zero), widened + i);
                store_widened(_mm_unpackhi_epi8(v, zero), widened + i + 8);
            } else {
                store_widened(v, widened + i);
            }
        }
#endif
        for (; i < n; i++)
            widened[i] = s[i];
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

// str -> bytes in one go; NULL with a Python error set.
PyObject *encode_with(PyObject *str, error_handler &h)
{
    source_text text(str);
    pair_handle handle(PAIR_UTF32_BIG5);
    if (handle.st == NULL)
        return NULL;
    buffer out;
    if (!encode_text(handle.st, text, h, true, out,
                     (size_t)text.length * text.unit >= RELEASE_GIL_BYTES))
        return NULL;
    return PyBytes_FromStringAndSize(out.data, (Py_ssize_t)out.size);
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

// Decoded text, kept as narrow as it can be: UCS-2 until a character beyond
// the BMP comes, UCS-4 from then on.
struct text_writer {
    buffer chars;
    bool wide = false;

    // Moves the code points of `chunk` here and empties it; false with a
    // Python error set.
    bool take(buffer &chunk)
    {
        const uint32_t *cps = (const uint32_t *)chunk.data;
        const size_t n = chunk.size / 4;
        chunk.size = 0;
        if (!wide) {
            uint32_t max = 0;
            for (size_t i = 0; i < n; i++)
                max |= cps[i];
            if (max > 0xFFFF && !widen())
                return false;
        }
        if (wide)
            return chars.append(cps, n * 4);
        if (!chars.reserve(n * 2))
            return false;
        uint16_t *out = (uint16_t *)(chars.data + chars.size);
        for (size_t i = 0; i < n; i++)
            out[i] = (uint16_t)cps[i];
        chars.size += n * 2;
        return true;
    }
    bool widen()
    {
        buffer ucs4;
        const size_t n = chars.size / 2;
        if (!ucs4.reserve(n * 4 + 64))
            return false;
        for (size_t i = 0; i < n; i++)
            ((uint32_t *)ucs4.data)[i] = ((const uint16_t *)chars.data)[i];
        ucs4.size = n * 4;
        std::swap(chars.data, ucs4.data);
        std::swap(chars.size, ucs4.size);
        std::swap(chars.cap, ucs4.cap);
        wide = true;
        return true;
    }
    PyObject *str() const
    {
        return wide ? PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, chars.data,
                                                (Py_ssize_t)(chars.size / 4))
                    : PyUnicode_FromKindAndData(PyUnicode_2BYTE_KIND, chars.data,
                                                (Py_ssize_t)(chars.size / 2));
    }
};

// Input bytes converted per engine call: their UTF-32 stays in cache until
// the writer takes it.
constexpr size_t DECODE_SLICE = 16384;

// Decodes src on st into text; *consumed tells how far. Without `final` a
// cut-off character at the end is left unconsumed.
bool decode_bytes(generic_iconv_state *st, bytes_source &src, error_handler &h, bool final,
                  text_writer &text, size_t *consumed, bool release_gil)
{
    const uint32_t flags = h.flags();
    // At most one code point per byte: the composed codes give two for two.
    buffer out;
    if (!out.reserve(DECODE_SLICE * 4 + 16))
        return false;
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
            if (!text.take(out))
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
    return (!final || finish_input(st, out)) && text.take(out);
}

// --- module functions ----------------------------------------------------

PyObject *core_encode(PyObject *, PyObject *args, PyObject *kwargs)
{
    static const char *keywords[] = {"input", "errors", NULL};
    PyObject *str;
    const char *errors = NULL;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "U|z:encode", (char **)keywords, &str, &errors))
        return NULL;
    error_handler h(errors);
    PyObject *bytes = encode_with(str, h);
    if (bytes == NULL)
        return NULL;
    return Py_BuildValue("Nn", bytes, PyUnicode_GET_LENGTH(str));
}

PyObject *core_decode(PyObject *, PyObject *args, PyObject *kwargs)
{
    static const char *keywords[] = {"input", "errors", "final", NULL};
    PyObject *input;
    const char *errors = NULL;
    int final = 1;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|zp:decode", (char **)keywords, &input,
                                     &errors, &final))
        return NULL;
    Py_buffer view;
    if (PyObject_GetBuffer(input, &view, PyBUF_SIMPLE) != 0)
        return NULL;
    PyObject *result = NULL;
    {
        pair_handle handle(PAIR_BIG5_UTF32);
        bytes_source src = {input, (const char *)view.buf, (size_t)view.len};
        error_handler h(errors);
        text_writer text;
        size_t consumed = 0;
        if (handle.st != NULL && decode_bytes(handle.st, src, h, final != 0, text, &consumed,
                                              src.len >= RELEASE_GIL_BYTES)) {
            PyObject *str = text.str();
            if (str != NULL)
                result = Py_BuildValue("Nn", str, (Py_ssize_t)consumed);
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
    source_text text(str);
    error_handler h(errors);
    buffer out;
    if (!encode_text(st, text, h, final != 0, out, false)) {
        reset_handle(st);
        return NULL;
    }
    return PyBytes_FromStringAndSize(out.data, (Py_ssize_t)out.size);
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
        text_writer text;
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
    {"encode", (PyCFunction)(void (*)(void))core_encode, METH_VARARGS | METH_KEYWORDS,
     "encode(input, errors='strict') -> (bytes, int)\n\n"
     "Encodes a str as Big5-HKSCS:2008; returns the bytes and the characters consumed."},
    {"decode", (PyCFunction)(void (*)(void))core_decode, METH_VARARGS | METH_KEYWORDS,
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
