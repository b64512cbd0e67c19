/*
 * The extension's fast path, for its three pairs: UCS-2BE and UTF-32 of the
 * machine's byte order to Big5-HKSCS:2008, and Big5-HKSCS:2008 to that
 * UTF-32. Runs of plain characters are converted with the generated row
 * indexes (row_index.h): one load finds the row that the codecs' binary
 * search finds, so the results are the general pass's.
 *
 * A plain character:
 *   - encoding: ASCII other than NUL, or a BMP code point with a row, other
 *     than U+FEFF, the surrogates, U+FFFE, U+FFFF and the letters that begin
 *     a composition (U+00CA, U+00EA);
 *   - decoding: ASCII other than NUL, or a lead/trail code whose row holds a
 *     scalar value (not the pinc of a composed code).
 * Anything else, and lack of room, ends the run at that character, and the
 * engine's general pass takes over there.
 *
 * It applies only while the handle needs no special treatment: byte mode on
 * both sides, nothing pending, no restore flag, no direct converter, the
 * composition table of the pair, and for UCS-2 the state set up by a read.
 */
#include <string.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "encodings/BIG5-HKSCS2008.h"
#include "encodings/UCS-2.h"
#include "generic_iconv/engine_internal.h"
#include "python/ext/row_index.h"

namespace
{

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
const encoding_desc &utf32_native = utf32be_desc;
#else
const encoding_desc &utf32_native = utf32le_desc;
#endif

bool plain_handle(const generic_iconv_state *st, int comp_mode)
{
    return fast_path_handle_is_plain(st, comp_mode) && !st->via_iconvstr &&
           (st->comp_tab == NULL || st->comp_tab == unicode_comp_hk_tab);
}

bool ucs2_set_up(const generic_iconv_state *st)
{
    const ucs2_udata *udata = (const ucs2_udata *)st->from_enc_udata;
    return udata != NULL && (udata->state & UCS2_SETUP_MASK) != 0;
}

bool fast_paths_apply(const generic_iconv_state *st)
{
    if (st->to_enc == &big5hk2008_desc)
        return plain_handle(st, ICV_COMP_COMPOSE_UNCUT) &&
               (st->from_enc == &utf32_native || (st->from_enc == &ucs2be_desc && ucs2_set_up(st)));
    return st->from_enc == &big5hk2008_desc && st->to_enc == &utf32_native && plain_handle(st, 1);
}

// --- encoding --------------------------------------------------------------

inline uint32_t load_ucs2be(const unsigned char *p)
{
    return (uint32_t)p[0] << 8 | p[1];
}

inline uint32_t load_native32(const unsigned char *p)
{
    uint32_t u;
    memcpy(&u, p, 4);
    return u;
}

// The Big5 code of a plain BMP code point above ASCII, or 0 (NUL included).
inline uint32_t code_of(uint32_t u)
{
    if (u == 0 || u == 0xFEFF || (u >= 0xD800 && u <= 0xDFFF) || u >= 0xFFFE || u == 0x00CA ||
        u == 0x00EA)
        return 0;
    const uint16_t row = unicode_row_of_bmp[u];
    if (row == ICV_NO_ROW)
        return 0;
    const uint32_t code = unicode_big5hk2008_tab[row].value;
    return code >= 0x8100 && code <= 0xFFFF ? code : 0; // two bytes, lead first
}

// Narrows UCS-2BE units of ASCII other than NUL, 16 at a time, while both
// sides have room.
void narrow_ascii(const unsigned char *&in, size_t &left, unsigned char *&out, size_t &room)
{
#if defined(__x86_64__)
    // In a little-endian lane a unit's high byte is the lane's low byte.
    const __m128i non_ascii = _mm_set1_epi16((short)0x80FF);
    const __m128i zero = _mm_setzero_si128();
    while (left >= 32 && room >= 16) {
        const __m128i a = _mm_loadu_si128((const __m128i *)in);
        const __m128i b = _mm_loadu_si128((const __m128i *)(in + 16));
        const __m128i bad =
            _mm_or_si128(_mm_and_si128(_mm_or_si128(a, b), non_ascii),
                         _mm_or_si128(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(bad, zero)) != 0xFFFF)
            return;
        _mm_storeu_si128((__m128i *)out,
                         _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8)));
        in += 32;
        left -= 32;
        out += 16;
        room -= 16;
    }
#else
    (void)in, (void)left, (void)out, (void)room;
#endif
}

template <size_t UNIT, uint32_t (*LOAD)(const unsigned char *)>
void encode_run(const unsigned char *&in, size_t &left, unsigned char *&out, size_t &room)
{
    while (left >= UNIT && room > 0) {
        const uint32_t u = LOAD(in);
        if (u - 1 < 0x7F) {
            if (UNIT == 2 && left >= 32 && room >= 16) {
                const size_t before = left;
                narrow_ascii(in, left, out, room);
                if (left != before)
                    continue;
            }
            *out++ = (unsigned char)u;
            room--;
        } else {
            const uint32_t code = u < 0x10000 ? code_of(u) : 0;
            if (code == 0 || room < 2)
                return;
            out[0] = (unsigned char)(code >> 8);
            out[1] = (unsigned char)code;
            out += 2;
            room -= 2;
        }
        in += UNIT;
        left -= UNIT;
    }
}

// --- decoding --------------------------------------------------------------

// Widens ASCII bytes other than NUL, 16 at a time, while both sides have room.
void widen_ascii(const unsigned char *&in, size_t &left, unsigned char *&out, size_t &room)
{
#if defined(__x86_64__)
    const __m128i zero = _mm_setzero_si128();
    while (left >= 16 && room >= 64) {
        const __m128i v = _mm_loadu_si128((const __m128i *)in);
        if (_mm_movemask_epi8(v) != 0 || _mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)) != 0)
            return;
        const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
        _mm_storeu_si128((__m128i *)out, _mm_unpacklo_epi16(lo, zero));
        _mm_storeu_si128((__m128i *)(out + 16), _mm_unpackhi_epi16(lo, zero));
        _mm_storeu_si128((__m128i *)(out + 32), _mm_unpacklo_epi16(hi, zero));
        _mm_storeu_si128((__m128i *)(out + 48), _mm_unpackhi_epi16(hi, zero));
        in += 16;
        left -= 16;
        out += 64;
        room -= 64;
    }
#else
    (void)in, (void)left, (void)out, (void)room;
#endif
}

inline void store_native32(unsigned char *p, uint32_t u)
{
    memcpy(p, &u, 4);
}

void decode_run(const unsigned char *&in, size_t &left, unsigned char *&out, size_t &room)
{
    while (left > 0 && room >= 4) {
        const uint32_t b = in[0];
        if (b - 1 < 0x7F) {
            if (left >= 16 && room >= 64) {
                const size_t before = left;
                widen_ascii(in, left, out, room);
                if (left != before)
                    continue;
            }
            store_native32(out, b);
            in++;
            left--;
        } else {
            if (left < 2)
                return;
            const uint32_t slot = slot_of_code(b, in[1]);
            if (slot == BIG5_CODE_SLOTS)
                return;
            const uint16_t row = big5_row_of_code[slot];
            if (row == ICV_NO_ROW)
                return;
            const uint32_t u = big5hk2008_unicode_tab[row].value;
            if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))
                return; // the pinc of a composed code
            store_native32(out, u);
            in += 2;
            left -= 2;
        }
        out += 4;
        room -= 4;
    }
}

void fast_paths_run(generic_iconv_state *st, char **inbuf, size_t *inbytesleft, char **outbuf,
                    size_t *outbytesleft)
{
    const unsigned char *in = (const unsigned char *)*inbuf;
    unsigned char *out = (unsigned char *)*outbuf;
    size_t left = *inbytesleft, room = *outbytesleft;
    if (st->from_enc == &big5hk2008_desc)
        decode_run(in, left, out, room);
    else if (st->from_enc == &ucs2be_desc)
        encode_run<2, load_ucs2be>(in, left, out, room);
    else
        encode_run<4, load_native32>(in, left, out, room);
    *inbuf = (char *)in;
    *inbytesleft = left;
    *outbuf = (char *)out;
    *outbytesleft = room;
}

const icv_fast_path extension_fast_path = {fast_paths_apply, fast_paths_run};

} // namespace

extern "C" const icv_fast_path *const icv_pair_fast_path = &extension_fast_path;
