/*
 * Fast path of the UCS-2BE to Big5-HKSCS:2008 pair: converts runs of plain
 * characters a block at a time, with the same results as the engine's
 * one-character passes. A plain character is a UCS-2 unit that is ASCII
 * other than NUL, or one that the mapping table has and that begins no
 * composition sequence. Anything else (NUL, U+FEFF, surrogates, U+FFFE and
 * U+FFFF, U+00CA and U+00EA, characters without a mapping, a cut-off unit)
 * and lack of room for the next character end the run there, and the
 * engine's general pass takes over at exactly that character.
 *
 * It applies only while the handle needs no special treatment: byte mode on
 * both sides, nothing pending, no restore flag, no direct converter, the
 * pair's own codecs and composition table, and the UCS-2 state already set
 * up by an earlier read (so that a fresh handle's set-up happens as always).
 */
#include <string.h>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "encodings/UCS-2.h"
#include "encodings/find_code_pairs.h"
#include "generic_iconv/engine_internal.h"

namespace {

constexpr int32_t TABLE_LAST =
    (int32_t)(sizeof unicode_big5hk2008_tab / sizeof unicode_big5hk2008_tab[0]) - 1;
// Characters looked at per batch of searches: a run starts small, since text
// that stops often would waste the searches past each stop, and grows while
// whole batches commit.
constexpr size_t FIRST_BLOCK = 16;
constexpr size_t BLOCK = 512;

bool fast_path_applies(const generic_iconv_state *st)
{
    const void *udata = st->from_enc_udata;
    return st->from_enc == &ucs2be_desc && st->to_enc == &big5hk2008_desc && !st->from_wchar &&
           !st->to_wchar && st->direct_inc_conv == NULL && st->comp_buf_len == 0 &&
           st->restore_buf_len == 0 && (st->behavior_flags & ICV_RESTORE_FLAGS) == 0 &&
           st->comp_mode == 0 && (st->comp_tab == NULL || st->comp_tab == unicode_comp_hk_tab) &&
           udata != NULL &&
           (((const ucs2_udata *)udata)->state & UCS2_SETUP_MASK) != 0;
}

inline uint32_t unit_at(const unsigned char *p)
{
    return (uint32_t)p[0] << 8 | p[1];
}

/* Needs a table lookup, and is not one of the units the general pass treats
 * specially. ASCII is handled before this test. */
inline bool needs_lookup(uint32_t u, bool composing)
{
    if (u == 0 || u == 0xFEFF || (u >= 0xD800 && u <= 0xDFFF) || u >= 0xFFFE)
        return false;
    return !(composing && (u == 0x00CA || u == 0x00EA));
}

/* Copies ASCII units 16 at a time while both sides have room; returns the
 * number of units copied. */
size_t copy_ascii(const unsigned char *in, size_t units, unsigned char *out, size_t room)
{
    size_t done = 0;
#if defined(__x86_64__)
    const __m128i non_ascii = _mm_set1_epi16((short)0x80FF); // high byte, or low bit 7 (LE lanes)
    const __m128i zero = _mm_setzero_si128();
    while (units - done >= 16 && room - done >= 16) {
        __m128i a = _mm_loadu_si128((const __m128i *)(in + 2 * done));
        __m128i b = _mm_loadu_si128((const __m128i *)(in + 2 * done + 16));
        __m128i bad = _mm_or_si128(_mm_and_si128(_mm_or_si128(a, b), non_ascii),
                                   _mm_or_si128(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(bad, zero)) != 0xFFFF)
            break;
        // Each little-endian lane holds the unit's low byte in its high half.
        __m128i packed = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
        _mm_storeu_si128((__m128i *)(out + done), packed);
        done += 16;
    }
#endif
    while (done < units && done < room) {
        uint32_t u = unit_at(in + 2 * done);
        if (u == 0 || u >= 0x80)
            break;
        out[done++] = (unsigned char)u;
    }
    return done;
}

void fast_path_run(generic_iconv_state *st, char **inbuf, size_t *inbytesleft, char **outbuf,
                   size_t *outbytesleft)
{
    const unsigned char *in = (const unsigned char *)*inbuf;
    unsigned char *out = (unsigned char *)*outbuf;
    size_t units = *inbytesleft / 2; // a cut-off last byte is left to the general pass
    size_t room = *outbytesleft;
    const bool composing = st->comp_tab != NULL;

    uint32_t keys[BLOCK];
    int32_t rows[BLOCK];
    bool stopped = false;
    size_t block = FIRST_BLOCK;
    while (!stopped && units > 0 && room > 0) {
        size_t n = copy_ascii(in, units, out, room);
        in += 2 * n, out += n, units -= n, room -= n;
        if (units == 0 || room == 0)
            break;

        // Look ahead over plain characters, then search their keys together.
        size_t look = units < block ? units : block, count = 0, nkeys = 0;
        for (; count < look; count++) {
            uint32_t u = unit_at(in + 2 * count);
            if (u - 1 < 0x7F)
                continue;
            if (!needs_lookup(u, composing))
                break;
            keys[nkeys++] = u;
        }
        if (count == 0)
            break;
        find_code_pairs(unicode_big5hk2008_tab, TABLE_LAST, keys, nkeys, rows);

        // Commit in input order, stopping where the general pass must decide.
        size_t k = 0, i = 0;
        for (; i < count; i++) {
            uint32_t u = unit_at(in + 2 * i);
            if (u - 1 < 0x7F) {
                if (room < 1)
                    break;
                *out++ = (unsigned char)u, room--;
                continue;
            }
            int32_t row = rows[k++];
            if (row < 0 || room < 2)
                break;
            uint32_t code = unicode_big5hk2008_tab[row].value;
            out[0] = (unsigned char)(code >> 8);
            out[1] = (unsigned char)code;
            out += 2, room -= 2;
        }
        in += 2 * i, units -= i;
        stopped = i < look;
        if (block < BLOCK)
            block *= 2;
    }
    size_t consumed = (size_t)(in - (const unsigned char *)*inbuf);
    *inbuf += consumed;
    *inbytesleft -= consumed;
    *outbytesleft -= (size_t)(out - (unsigned char *)*outbuf);
    *outbuf = (char *)out;
    if (consumed > 0)
        st->saved_bytes_len = 0; // as every committed pass leaves it
}

const icv_fast_path fast_path = {fast_path_applies, fast_path_run};

} // namespace

extern "C" const icv_fast_path *const icv_pair_fast_path = &fast_path;
