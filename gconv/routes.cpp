// The rows of routes.h.
#include "gconv/routes.h"

#include <strings.h>

#include <iterator>

namespace icv_gconv
{
namespace
{

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define ICV_GCONV_UCS4 "UTF-32LE"
#define ICV_GCONV_UCS4_DESC "utf32le_desc"
constexpr bool ucs4_big_endian = false;
#else
#define ICV_GCONV_UCS4 "UTF-32BE"
#define ICV_GCONV_UCS4_DESC "utf32be_desc"
constexpr bool ucs4_big_endian = true;
#endif

// A Big5-HKSCS character is at most 2 bytes; one source character may come
// out as a letter that waited for it plus its own 2 bytes. Decoding, one
// Big5-HKSCS character may stand for two code points (a letter and a mark).
constexpr route routes[] = {
    // Encoding from glibc's internal form: all of Unicode, no step of glibc's.
    {"INTERNAL", "BIG5-HKSCS2008//", ICV_GCONV_UCS4, "BIG5-HKSCS2008", ICV_GCONV_UCS4_DESC,
     "big5hk2008_desc", 4, ucs4_big_endian, 4, 4, false},
    // UCS-2BE, glibc's UNICODEBIG: the BMP.
    {"UNICODEBIG//", "BIG5-HKSCS2008//", "UCS-2BE", "BIG5-HKSCS2008", "ucs2be_desc",
     "big5hk2008_desc", 2, true, 2, 4, false},
    // Decoding into glibc's internal form.
    {"BIG5-HKSCS2008//", "INTERNAL", "BIG5-HKSCS2008", ICV_GCONV_UCS4, "big5hk2008_desc",
     ICV_GCONV_UCS4_DESC, 1, true, 2, 8, true},
};

static_assert(std::size(routes) == route_count, "route_count is the size of the table");

} // namespace

const route *find_route(const char *gconv_from, const char *gconv_to)
{
    for (const route &r : routes)
        if (strcasecmp(r.gconv_from, gconv_from) == 0 && strcasecmp(r.gconv_to, gconv_to) == 0)
            return &r;
    return nullptr;
}

size_t route_index(const route &r)
{
    return static_cast<size_t>(&r - routes);
}

} // namespace icv_gconv
