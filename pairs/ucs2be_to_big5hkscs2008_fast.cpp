/*
 * Fast path of the UCS-2BE to Big5-HKSCS:2008 pair: converts runs of plain
 * characters a block at a time, with the same results as the engine's
 * one-character passes. A plain character is a UCS-2 unit that is ASCII, or
 * one that the mapping table has and that begins no composition sequence.
 * Anything else (U+FEFF, surrogates, U+FFFE and U+FFFF, U+00CA and U+00EA,
 * characters without a mapping, a cut-off unit, and NUL in a one-shot
 * conversion, where it ends the string) and lack of room for the next
 * character end the run there, and the engine's general pass takes over at
 * exactly that character. Outside a one-shot conversion NUL is written as
 * the byte 00 like any ASCII character.
 *
 * It applies only while the handle needs no special treatment: byte mode on
 * both sides, nothing pending, no restore flag, no direct converter, a
 * composing mode (0, or 2 as the Python extension opens the pair: both stop
 * here at U+FEFF and at the letters), the pair's own composition table, and
 * the UCS-2 state already set up by an earlier read (so that a fresh
 * handle's set-up happens as always).
 */
#include <string.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "encodings/UCS-2.h"
#include "encodings/unicode_comp_hk.h"
#include "generic_iconv/engine_internal.h"
#include "pairs/fast_kernel.h"
#include "pairs/fast_path.h"
#include "pairs/find_code_pairs.h"

namespace
{

constexpr int32_t TABLE_LAST =
    (int32_t)(sizeof unicode_big5hk2008_tab / sizeof unicode_big5hk2008_tab[0]) - 1;
// Characters looked at per batch of searches: a run starts small, since text
// that stops often would waste the searches past each stop, and grows while
// whole batches commit.
constexpr size_t FIRST_BLOCK = 16;
constexpr size_t BLOCK = 512;
// The vector passes read and write up to this many entries past their count.
constexpr size_t SLACK = 32;

// The letters that begin a composition sequence, U+00CA and U+00EA: while
// composing, a run stops at them. They differ in one bit of the low byte,
// so that one vector compare finds both.
constexpr uint32_t COMP_LETTER_UPPER = 0x00CA;
constexpr uint32_t COMP_LETTER_LOWER = 0x00EA;
constexpr uint32_t COMP_LETTER_BIT = COMP_LETTER_UPPER ^ COMP_LETTER_LOWER;

constexpr bool stop_letters_are_the_table_firsts()
{
    bool upper = false, lower = false;
    for (const comp_row &row : UNICODE_COMP_HK_ROWS) {
        upper |= row.seq[0] == COMP_LETTER_UPPER;
        lower |= row.seq[0] == COMP_LETTER_LOWER;
        if (row.seq[0] != COMP_LETTER_UPPER && row.seq[0] != COMP_LETTER_LOWER)
            return false;
    }
    return upper && lower;
}
static_assert(stop_letters_are_the_table_firsts(),
              "the fast path stops at exactly the first codes of unicode_comp_hk_tab");
static_assert((COMP_LETTER_UPPER | COMP_LETTER_LOWER) < 0x100 &&
                  (COMP_LETTER_BIT & (COMP_LETTER_BIT - 1)) == 0,
              "the vector test finds both letters with one compare");

bool fast_path_applies(const generic_iconv_state *st)
{
    const void *udata = st->from_enc_udata;
    return (fast_path_handle_is_plain(st, ICV_COMP_COMPOSE) ||
            fast_path_handle_is_plain(st, ICV_COMP_COMPOSE_UNCUT)) &&
           (st->comp_tab == NULL || st->comp_tab == unicode_comp_hk_tab) && udata != NULL &&
           (((const ucs2_udata *)udata)->state & UCS2_SETUP_MASK) != 0;
}

inline uint32_t unit_at(const unsigned char *p)
{
    return (uint32_t)p[0] << 8 | p[1];
}

/* A unit the general pass treats specially: U+FEFF, a surrogate, U+FFFE,
 * U+FFFF, NUL when it ends a one-shot conversion, and while composing the
 * letters that begin a sequence. */
inline bool is_stop(uint32_t u, bool composing, bool nul_stops)
{
    if ((u == 0 && nul_stops) || u == 0xFEFF || (u >= 0xD800 && u <= 0xDFFF) || u >= 0xFFFE)
        return true;
    return composing && (u == COMP_LETTER_UPPER || u == COMP_LETTER_LOWER);
}

/* ASCII is written as it is; every other plain unit is looked up. */
inline uint32_t is_lookup(uint32_t u)
{
    return u >= 0x80;
}

/* A Big5 code as its two output bytes in memory order. */
inline uint16_t code_bytes(uint32_t code)
{
    const unsigned char b[2] = {(unsigned char)(code >> 8), (unsigned char)code};
    uint16_t w;
    memcpy(&w, b, 2);
    return w;
}

#if defined(__x86_64__)
/* is_stop for eight units, as 0 or -1 per lane. A unit's bytes sit swapped
 * in a little-endian lane, so the constants are written swapped too. */
inline __m128i stop_lanes(__m128i v, __m128i composing, __m128i nul_stops)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i stop = _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi16(v, zero), nul_stops),
                                _mm_cmpeq_epi16(v, _mm_set1_epi16((short)0xFFFE))); // NUL, U+FEFF
    stop = _mm_or_si128(stop, _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(0x00F8)),
                                              _mm_set1_epi16(0x00D8))); // D800..DFFF
    stop = _mm_or_si128(stop, _mm_cmpeq_epi16(_mm_or_si128(v, _mm_set1_epi16(0x0100)),
                                              _mm_set1_epi16((short)0xFFFF))); // FFFE, FFFF
    __m128i letter =
        _mm_cmpeq_epi16(_mm_or_si128(v, _mm_set1_epi16((short)(COMP_LETTER_BIT << 8))),
                        _mm_set1_epi16((short)((COMP_LETTER_UPPER | COMP_LETTER_LOWER) << 8)));
    return _mm_or_si128(stop, _mm_and_si128(letter, composing));
}
#endif

/* Number of units before the first stop in in[0 .. units). */
size_t plain_run(const unsigned char *in, size_t units, bool composing, bool nul_stops)
{
    size_t i = 0;
#if defined(__x86_64__)
    const __m128i comp = composing ? _mm_set1_epi16(-1) : _mm_setzero_si128();
    const __m128i nul = nul_stops ? _mm_set1_epi16(-1) : _mm_setzero_si128();
    for (; units - i >= 16; i += 16) {
        __m128i a = stop_lanes(_mm_loadu_si128((const __m128i *)(in + 2 * i)), comp, nul);
        __m128i b = stop_lanes(_mm_loadu_si128((const __m128i *)(in + 2 * i + 16)), comp, nul);
        unsigned mask = (unsigned)_mm_movemask_epi8(_mm_packs_epi16(a, b));
        if (mask != 0)
            return i + (size_t)__builtin_ctz(mask);
    }
#endif
    while (i < units && !is_stop(unit_at(in + 2 * i), composing, nul_stops))
        i++;
    return i;
}

/* Copies ASCII units 16 at a time while both sides have room (NUL only
 * when it does not stop); returns the number of units copied. */
size_t copy_ascii(const unsigned char *in, size_t units, unsigned char *out, size_t room,
                  bool nul_stops)
{
    size_t done = 0;
#if defined(__x86_64__)
    const __m128i non_ascii = _mm_set1_epi16((short)0x80FF); // high byte, or low bit 7 (LE lanes)
    const __m128i zero = _mm_setzero_si128();
    const __m128i nul = nul_stops ? _mm_set1_epi16(-1) : zero;
    while (units - done >= 16 && room - done >= 16) {
        __m128i a = _mm_loadu_si128((const __m128i *)(in + 2 * done));
        __m128i b = _mm_loadu_si128((const __m128i *)(in + 2 * done + 16));
        __m128i nuls = _mm_or_si128(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
        __m128i bad =
            _mm_or_si128(_mm_and_si128(_mm_or_si128(a, b), non_ascii), _mm_and_si128(nuls, nul));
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
        if ((u == 0 && nul_stops) || u >= 0x80)
            break;
        out[done++] = (unsigned char)u;
    }
    return done;
}

/* Position of the unit whose key is keys[k] among in[0 ..): the unit after
 * the k-th unit to look up. */
size_t position_of_key(const unsigned char *in, size_t k)
{
    size_t i = 0;
    for (;; i++) {
        if (is_lookup(unit_at(in + 2 * i))) {
            if (k == 0)
                return i;
            k--;
        }
    }
}

/*
 * The block passes, one unit at a time without a branch per unit (real text
 * switches between ASCII and the rest too often to predict):
 * collect_keys copies the keys of the units in[0 .. count) to look up to
 * keys and returns their number; commit_all writes the units in[0 .. count),
 * which all convert and fit, with codes[] the output bytes of their keys in
 * order (and one entry, any value, past the last used).
 */
size_t collect_keys(const unsigned char *in, size_t count, uint32_t *keys)
{
    size_t n = 0;
    for (size_t i = 0; i < count; i++) {
        uint32_t u = unit_at(in + 2 * i);
        keys[n] = u;
        n += is_lookup(u);
    }
    return n;
}

/* Each unit stores two bytes and advances by its own length: an ASCII unit's
 * second byte is overwritten by the next unit. The last unit is written
 * exactly, so nothing lands beyond the output. */
unsigned char *commit_all(const unsigned char *in, size_t count, const uint16_t *codes,
                          unsigned char *out)
{
    size_t k = 0;
    for (size_t i = 0; i + 1 < count; i++) {
        uint32_t u = unit_at(in + 2 * i);
        uint32_t lookup = is_lookup(u);
        uint16_t ascii_bytes = code_bytes(u << 8); // u, then a byte the next unit overwrites
        uint16_t w = (uint16_t)(ascii_bytes ^ ((codes[k] ^ ascii_bytes) & (0u - lookup)));
        memcpy(out, &w, 2);
        out += 1 + lookup;
        k += lookup;
    }
    if (count > 0) {
        uint32_t u = unit_at(in + 2 * (count - 1));
        if (is_lookup(u)) {
            memcpy(out, &codes[k], 2);
            out += 2;
        } else {
            *out++ = (unsigned char)u;
        }
    }
    return out;
}

/* Writes the units in[0 .. count) that fit in room, one at a time; returns
 * the number written. */
size_t commit_some(const unsigned char *in, size_t count, const uint16_t *codes,
                   unsigned char **outp, size_t room)
{
    unsigned char *out = *outp;
    size_t i = 0, k = 0;
    for (; i < count; i++) {
        uint32_t u = unit_at(in + 2 * i);
        if (!is_lookup(u)) {
            if (room < 1)
                break;
            *out++ = (unsigned char)u, room--;
            continue;
        }
        if (room < 2)
            break;
        memcpy(out, &codes[k++], 2);
        out += 2, room -= 2;
    }
    *outp = out;
    return i;
}

#if defined(__x86_64__)
/*
 * The same passes eight units at a time. The units to look up among eight
 * form an 8-bit mask, which picks a byte shuffle from tables of all 256:
 * one packs the selected 16-bit lanes to the front (the keys), one spreads
 * consecutive codes out to the selected lanes, and one drops the second byte
 * of every ASCII unit from the units' two-byte forms (the output).
 */
struct shuffles {
    unsigned char pack_lanes[256][16];
    unsigned char spread_lanes[256][16];
    unsigned char output_bytes[256][16];
};

constexpr shuffles make_shuffles()
{
    shuffles s{};
    for (int mask = 0; mask < 256; mask++) {
        int packed = 0, out = 0;
        for (int lane = 0; lane < 8; lane++) {
            bool lookup = mask >> lane & 1;
            s.spread_lanes[mask][2 * lane] = lookup ? (unsigned char)(2 * packed) : 0x80;
            s.spread_lanes[mask][2 * lane + 1] = lookup ? (unsigned char)(2 * packed + 1) : 0x80;
            if (lookup) {
                s.pack_lanes[mask][2 * packed] = (unsigned char)(2 * lane);
                s.pack_lanes[mask][2 * packed + 1] = (unsigned char)(2 * lane + 1);
                packed++;
            }
            s.output_bytes[mask][out++] = (unsigned char)(2 * lane);
            if (lookup)
                s.output_bytes[mask][out++] = (unsigned char)(2 * lane + 1);
        }
        for (int i = 2 * packed; i < 16; i++)
            s.pack_lanes[mask][i] = 0x80;
        for (int i = out; i < 16; i++)
            s.output_bytes[mask][i] = 0x80;
    }
    return s;
}

alignas(64) constexpr shuffles SHUFFLES = make_shuffles();

/* Eight units in their own byte order, and the mask of those to look up. */
struct unit_lanes {
    __m128i units;
    __m128i ascii; // -1 in the lanes of ASCII units
    unsigned lookup;
};

ICV_AVX2 __attribute__((always_inline)) inline unit_lanes load_units(const unsigned char *in)
{
    const __m128i swap = _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
    unit_lanes l;
    l.units = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i *)in), swap);
    // 0 .. 0x7F: u - 0x7F saturates to 0
    l.ascii = _mm_cmpeq_epi16(_mm_subs_epu16(l.units, _mm_set1_epi16(0x7F)), _mm_setzero_si128());
    l.lookup = ~(unsigned)_mm_movemask_epi8(_mm_packs_epi16(l.ascii, l.ascii)) & 0xFF;
    return l;
}

/* collect_keys; writes up to SLACK keys past the count. */
ICV_AVX2 size_t collect_keys_simd(const unsigned char *in, size_t count, uint32_t *keys)
{
    size_t n = 0, i = 0;
    for (; count - i >= 8; i += 8) {
        unit_lanes l = load_units(in + 2 * i);
        __m128i packed = _mm_shuffle_epi8(
            l.units, _mm_load_si128((const __m128i *)SHUFFLES.pack_lanes[l.lookup]));
        _mm_storeu_si128((__m128i *)(keys + n), _mm_cvtepu16_epi32(packed));
        _mm_storeu_si128((__m128i *)(keys + n + 4), _mm_cvtepu16_epi32(_mm_srli_si128(packed, 8)));
        n += (size_t)__builtin_popcount(l.lookup);
    }
    return n + collect_keys(in + 2 * i, count - i, keys + n);
}

/* commit_all; reads up to SLACK codes past the last used. A group's 16-byte
 * store may reach beyond its own output, which later groups overwrite: the
 * groups stop while 16 bytes remain, and commit_all writes the rest. */
ICV_AVX2 unsigned char *commit_all_simd(const unsigned char *in, size_t count,
                                        const uint16_t *codes, unsigned char *out,
                                        const unsigned char *out_end)
{
    size_t i = 0, k = 0;
    for (; count - i >= 8 && out_end - out >= 16; i += 8) {
        unit_lanes l = load_units(in + 2 * i);
        __m128i spread =
            _mm_shuffle_epi8(_mm_loadu_si128((const __m128i *)(codes + k)),
                             _mm_load_si128((const __m128i *)SHUFFLES.spread_lanes[l.lookup]));
        // ASCII unit u: bytes u, 0; the others: their code's two bytes
        __m128i forms = _mm_or_si128(spread, _mm_and_si128(l.units, l.ascii));
        __m128i bytes = _mm_shuffle_epi8(
            forms, _mm_load_si128((const __m128i *)SHUFFLES.output_bytes[l.lookup]));
        _mm_storeu_si128((__m128i *)out, bytes);
        size_t looked_up = (size_t)__builtin_popcount(l.lookup);
        out += 8 + looked_up;
        k += looked_up;
    }
    return commit_all(in + 2 * i, count - i, codes + k, out);
}

/*
 * The AVX-512 passes, 32 units at a time: finding the stops and collecting
 * the keys in one sweep, the keys packed by a word compress; the output
 * written by expanding the codes into the lanes of the units looked up and
 * compressing away the second byte of every ASCII unit.
 */
// (g++ 12 flags its own 512-bit intrinsics' "undefined" start vectors.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

constexpr size_t WIDE_UNITS = 32;

ICV_AVX512 inline __m512i load_units32(const unsigned char *in)
{
    const __m512i v = _mm512_loadu_si512((const void *)in);
    return _mm512_shldi_epi16(v, v, 8); // big-endian units to lane order
}

ICV_AVX512 inline __mmask32 lookup_lanes(__m512i units)
{
    return _mm512_cmpge_epu16_mask(units, _mm512_set1_epi16(0x80));
}

/* is_stop for 32 units in lane order. */
ICV_AVX512 inline __mmask32 stop_lanes32(__m512i u, __mmask32 composing, __mmask32 nul_stops)
{
    __mmask32 stop = _mm512_cmpeq_epi16_mask(u, _mm512_set1_epi16((short)0xFEFF)) |
                     _mm512_cmpge_epu16_mask(u, _mm512_set1_epi16((short)0xFFFE)) |
                     _mm512_cmpeq_epi16_mask(_mm512_and_si512(u, _mm512_set1_epi16((short)0xF800)),
                                             _mm512_set1_epi16((short)0xD800)) |
                     (_mm512_testn_epi16_mask(u, u) & nul_stops);
    __mmask32 letter =
        _mm512_cmpeq_epi16_mask(_mm512_or_si512(u, _mm512_set1_epi16(COMP_LETTER_BIT)),
                                _mm512_set1_epi16(COMP_LETTER_UPPER | COMP_LETTER_LOWER));
    return stop | (letter & composing);
}

/* plain_run and collect_keys in one sweep: *count gets the number of units
 * before the first stop in in[0 .. units); returns the number of their keys,
 * written to keys with up to WIDE_UNITS more past them. */
ICV_AVX512 size_t collect_plain_keys_avx512(const unsigned char *in, size_t units, bool composing,
                                            bool nul_stops, uint32_t *keys, size_t *count)
{
    const __mmask32 comp = composing ? ~(__mmask32)0 : 0, nul = nul_stops ? ~(__mmask32)0 : 0;
    size_t i = 0, n = 0;
    for (; units - i >= WIDE_UNITS; i += WIDE_UNITS) {
        const __m512i u = load_units32(in + 2 * i);
        const __mmask32 stop = stop_lanes32(u, comp, nul);
        __mmask32 lookup = lookup_lanes(u);
        if (stop != 0)
            lookup &= (stop - 1) & ~stop; // the lanes before the first stop
        const __m512i packed = _mm512_maskz_compress_epi16(lookup, u);
        _mm512_storeu_si512((void *)(keys + n),
                            _mm512_cvtepu16_epi32(_mm512_castsi512_si256(packed)));
        _mm512_storeu_si512((void *)(keys + n + 16),
                            _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(packed, 1)));
        n += (size_t)__builtin_popcount(lookup);
        if (stop != 0) {
            *count = i + (size_t)__builtin_ctz(stop);
            return n;
        }
    }
    const size_t rest = plain_run(in + 2 * i, units - i, composing, nul_stops);
    *count = i + rest;
    return n + collect_keys(in + 2 * i, rest, keys + n);
}

/* Writes the units in[0 .. units), units <= 32, whose codes start at codes;
 * returns the number of them looked up. Unless EXACT, the 64-byte store may
 * reach beyond their output. */
inline uint64_t low_bits(size_t n) // n <= 64
{
    return n >= 64 ? ~0ull : (1ull << n) - 1;
}

template <bool EXACT>
ICV_AVX512 inline size_t commit_group32(const unsigned char *in, size_t units,
                                        const uint16_t *codes, unsigned char *out)
{
    const __mmask32 lanes = EXACT ? (__mmask32)low_bits(units) : ~(__mmask32)0;
    const __m512i v = EXACT ? _mm512_maskz_loadu_epi16(lanes, in) : _mm512_loadu_si512(in);
    const __m512i u = _mm512_shldi_epi16(v, v, 8);
    const __mmask32 lookup = lookup_lanes(u) & lanes;
    // ASCII unit u: bytes u, 0; the others: their code's two bytes
    const __m512i forms = _mm512_mask_expandloadu_epi16(u, lookup, codes);
    const __mmask64 kept =
        _mm512_movepi8_mask(_mm512_or_si512(_mm512_movm_epi16(lookup), _mm512_set1_epi16(0x00FF)));
    const __m512i bytes = _mm512_maskz_compress_epi8(kept, forms);
    const size_t looked_up = (size_t)__builtin_popcount(lookup);
    if (EXACT)
        _mm512_mask_storeu_epi8(out, low_bits(units + looked_up), bytes);
    else
        _mm512_storeu_si512((void *)out, bytes);
    return looked_up;
}

/* commit_all: groups write 64 bytes while that much room is left (later
 * groups overwrite what lands beyond their own output), then exactly. */
ICV_AVX512 unsigned char *commit_all_avx512(const unsigned char *in, size_t count,
                                            const uint16_t *codes, unsigned char *out,
                                            const unsigned char *out_end)
{
    size_t i = 0, k = 0;
    for (; count - i >= WIDE_UNITS && out_end - out >= 64; i += WIDE_UNITS) {
        const size_t looked_up = commit_group32<false>(in + 2 * i, WIDE_UNITS, codes + k, out);
        out += WIDE_UNITS + looked_up;
        k += looked_up;
    }
    for (; i < count; i += WIDE_UNITS) {
        const size_t units = count - i < WIDE_UNITS ? count - i : WIDE_UNITS;
        const size_t looked_up = commit_group32<true>(in + 2 * i, units, codes + k, out);
        out += units + looked_up;
        k += looked_up;
    }
    return out;
}
#undef ICV_AVX512
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

void fast_path_run(generic_iconv_state *st, char **inbuf, size_t *inbytesleft, char **outbuf,
                   size_t *outbytesleft)
{
    const unsigned char *in = (const unsigned char *)*inbuf;
    unsigned char *out = (unsigned char *)*outbuf;
    size_t units = *inbytesleft / 2; // a cut-off last byte is left to the general pass
    size_t room = *outbytesleft;
    const bool composing = st->comp_tab != NULL;
    const bool nul_stops = st->via_iconvstr != 0;
#if defined(__x86_64__)
    const bool simd = vector_passes_in_use(); // ICV_AVX2 has POPCNT too
    const bool avx512 = simd && fast_passes_in_use() == FAST_PASSES_AVX512;
#endif

    uint32_t keys[BLOCK + SLACK];
    int32_t rows[BLOCK];
    uint16_t codes[BLOCK + SLACK];
    bool stopped = false;
    size_t block = FIRST_BLOCK;
    while (!stopped && units > 0 && room > 0) {
        size_t n = copy_ascii(in, units, out, room, nul_stops);
        in += 2 * n, out += n, units -= n, room -= n;
        if (units == 0 || room == 0)
            break;

        // Look ahead over plain units, then search their keys together.
        size_t look = units < block ? units : block;
        size_t count, nkeys;
#if defined(__x86_64__)
        if (avx512) {
            nkeys = collect_plain_keys_avx512(in, look, composing, nul_stops, keys, &count);
        } else {
            count = plain_run(in, look, composing, nul_stops);
            nkeys = simd ? collect_keys_simd(in, count, keys) : collect_keys(in, count, keys);
        }
#else
        count = plain_run(in, look, composing, nul_stops);
        nkeys = collect_keys(in, count, keys);
#endif
        if (count == 0)
            break;
        find_code_pairs(unicode_big5hk2008_tab, TABLE_LAST, keys, nkeys, rows);

        // The run ends before the first unit without a row.
        size_t found = 0;
        for (; found < nkeys && rows[found] >= 0; found++)
            codes[found] = code_bytes(unicode_big5hk2008_tab[rows[found]].value);
        memset(&codes[found], 0, SLACK * sizeof codes[0]);
        size_t take = found < nkeys ? position_of_key(in, found) : count;

        // Commit in input order, stopping where the general pass must decide.
        size_t done, need = take + found; // ASCII takes one byte, the rest two
        if (need <= room) {
#if defined(__x86_64__)
            out = avx512 ? commit_all_avx512(in, take, codes, out, out + need)
                  : simd ? commit_all_simd(in, take, codes, out, out + need)
                         : commit_all(in, take, codes, out);
#else
            out = commit_all(in, take, codes, out);
#endif
            room -= need;
            done = take;
        } else {
            unsigned char *start = out;
            done = commit_some(in, take, codes, &out, room);
            room -= (size_t)(out - start);
        }
        in += 2 * done, units -= done;
        stopped = done < look;
        if (block < BLOCK)
            block *= 2;
    }
    commit_fast_run(st, in, out, inbuf, inbytesleft, outbuf, outbytesleft);
}

const icv_fast_path fast_path = {&ucs2be_desc, &big5hk2008_desc, fast_path_applies, fast_path_run};

} // namespace

ICV_LINK_FAST_PATHS(icv_fast_paths_ucs2be_to_big5hkscs2008, &fast_path);
