/*
 * The UTF-8 transcoders of the block passes (pairs/utf8_transcode.h).
 */
#include "pairs/utf8_transcode.h"

namespace
{

inline bool is_trail(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

size_t decode_scalar(const unsigned char *in, size_t len, uint32_t *cps, size_t max, size_t *read)
{
    size_t i = 0, n = 0;
    while (n < max && i < len) {
        const uint32_t b0 = in[i];
        const size_t left = len - i;
        uint32_t cp;
        size_t l;
        if (b0 < 0x80) {
            cp = b0, l = 1;
        } else if (b0 >= 0xC2 && b0 <= 0xDF) {
            if (left < 2 || !is_trail(in[i + 1]))
                break;
            cp = (b0 & 0x1F) << 6 | (in[i + 1] & 0x3Fu), l = 2;
        } else if ((b0 & 0xF0) == 0xE0) {
            if (left < 3 || !is_trail(in[i + 1]) || !is_trail(in[i + 2]))
                break;
            cp = (b0 & 0x0F) << 12 | (in[i + 1] & 0x3Fu) << 6 | (in[i + 2] & 0x3Fu), l = 3;
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))
                break;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            if (left < 4 || !is_trail(in[i + 1]) || !is_trail(in[i + 2]) || !is_trail(in[i + 3]))
                break;
            cp = (b0 & 0x07) << 18 | (in[i + 1] & 0x3Fu) << 12 | (in[i + 2] & 0x3Fu) << 6 |
                 (in[i + 3] & 0x3Fu),
            l = 4;
            if (cp < 0x10000 || cp > 0x10FFFF)
                break;
        } else {
            break;
        }
        cps[n++] = cp;
        i += l;
    }
    *read = i;
    return n;
}

size_t encode_scalar(const uint32_t *cps, size_t n, unsigned char *out, size_t room,
                     size_t *written)
{
    size_t k = 0, o = 0;
    for (; k < n; k++) {
        const uint32_t cp = cps[k];
        if (cp < 0x80) {
            if (room - o < 1)
                break;
            out[o++] = (unsigned char)cp;
        } else if (cp < 0x800) {
            if (room - o < 2)
                break;
            out[o] = (unsigned char)(0xC0 | cp >> 6);
            out[o + 1] = (unsigned char)(0x80 | (cp & 0x3F));
            o += 2;
        } else if (cp < 0x10000) {
            if (room - o < 3)
                break;
            out[o] = (unsigned char)(0xE0 | cp >> 12);
            out[o + 1] = (unsigned char)(0x80 | (cp >> 6 & 0x3F));
            out[o + 2] = (unsigned char)(0x80 | (cp & 0x3F));
            o += 3;
        } else {
            if (room - o < 4)
                break;
            out[o] = (unsigned char)(0xF0 | cp >> 18);
            out[o + 1] = (unsigned char)(0x80 | (cp >> 12 & 0x3F));
            out[o + 2] = (unsigned char)(0x80 | (cp >> 6 & 0x3F));
            out[o + 3] = (unsigned char)(0x80 | (cp & 0x3F));
            o += 4;
        }
    }
    *written = o;
    return k;
}

constexpr utf8_transcoder SCALAR = {decode_scalar, encode_scalar};

} // namespace

const utf8_transcoder &utf8_transcoder_for(fast_passes passes)
{
    switch (passes) {
    default:
        (void)passes;
        return SCALAR;
    }
}
