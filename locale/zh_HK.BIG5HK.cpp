// The dense wide-character code of the Big5-HK locale; the mapping is
// described in zh_HK.BIG5HK.h.
#include "locale/zh_HK.BIG5HK.h"

#include <errno.h>

#include "encodings/big5hk_byte_classes.h"

namespace
{

constexpr uint32_t DENSE_FIRST_DOUBLE = 256; // the value of 81 40
constexpr uint32_t TRAILS_PER_LEAD = 157;
constexpr uint32_t LOW_TRAILS = 63; // 40..7E; A1..FE follow them
constexpr unsigned char FIRST_LEAD = 0x81;
constexpr unsigned char FIRST_LOW_TRAIL = 0x40;
constexpr unsigned char FIRST_HIGH_TRAIL = 0xA1;

} // namespace

extern "C" ICV_EXPORT int __mbtowc_dense_big5hk(void *, uint32_t *pwc, const unsigned char *s,
                                                size_t n)
{
    if (s == NULL)
        return 0;
    if (n == 0) // not even the first byte may be looked at
        return -1;
    unsigned char first = s[0];
    if (first < 0x80) {
        if (pwc)
            *pwc = first;
        return first ? 1 : 0;
    }
    if (!is_big5hk_lead(first)) {
        errno = EILSEQ;
        return -1;
    }
    if (n < 2)
        return -1;
    unsigned char trail = s[1];
    if (!is_big5hk_trail(trail)) {
        // -1 carries no length: a caller that steps on by one byte reads an
        // ASCII byte after the lead again, as the codec's byte reader does.
        errno = EILSEQ;
        return -1;
    }
    uint32_t position =
        trail <= 0x7E ? trail - FIRST_LOW_TRAIL : LOW_TRAILS + (trail - FIRST_HIGH_TRAIL);
    if (pwc)
        *pwc = DENSE_FIRST_DOUBLE + (first - FIRST_LEAD) * TRAILS_PER_LEAD + position;
    return 2;
}

extern "C" ICV_EXPORT int __wctomb_dense_big5hk(void *, unsigned char *s, uint32_t wc)
{
    if (s == NULL)
        return 0;
    if (wc == 0xFFFFFFFFu)
        return -1;
    if (wc <= 0x7F) {
        s[0] = (unsigned char)wc;
        return 1;
    }
    uint32_t d = wc - DENSE_FIRST_DOUBLE; // wraps for 0x80..0xFF, so they fail below
    if (d > BIG5HK_DENSE_MAX - DENSE_FIRST_DOUBLE)
        return -1;
    uint32_t trail = FIRST_LOW_TRAIL + d % TRAILS_PER_LEAD;
    if (trail > 0x7E)
        trail += FIRST_HIGH_TRAIL - 0x7F; // 7F becomes A1
    s[0] = (unsigned char)(FIRST_LEAD + d / TRAILS_PER_LEAD);
    s[1] = (unsigned char)trail;
    return 2;
}
