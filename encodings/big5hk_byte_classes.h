/*
 * The byte classes of the Big5-HKSCS byte format: lead bytes 81..FE and
 * trail bytes 40..7E, A1..FE. The codec and the dense code of the
 * zh_HK.BIG5HK locale both use them; the locale code needs nothing else of
 * the codec, and the codec builds on the locale code.
 */
#ifndef ICV_ENCODINGS_BIG5HK_BYTE_CLASSES_H
#define ICV_ENCODINGS_BIG5HK_BYTE_CLASSES_H

inline constexpr bool is_big5hk_lead(unsigned char b)
{
    return b >= 0x81 && b <= 0xFE;
}

inline constexpr bool is_big5hk_trail(unsigned char b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE);
}

#endif
