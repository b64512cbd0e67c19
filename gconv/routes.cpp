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

// A step out of BIG5-HKSCS2008 into a Unicode form: one to two bytes a
// character.
constexpr route decoding_into(const char *gconv_to, const char *module_to, const char *to_desc,
                              int unit_bytes, int most_bytes)
{
    return {.gconv_from = "BIG5-HKSCS2008//",
            .gconv_to = gconv_to,
            .module_from = "BIG5-HKSCS2008",
            .module_to = module_to,
            .from_desc = "big5hk2008_desc",
            .to_desc = to_desc,
            .unit_bytes = 1,
            .big_endian_source = true,
            .max_needed_from = 2,
            .min_needed_to = unit_bytes,
            .max_needed_to = most_bytes,
            .decodes = true};
}

// A Big5-HKSCS character is at most 2 bytes; one source character may come
// out as a letter that waited for it plus its own 2 bytes. Decoding, one
// Big5-HKSCS character may stand for two code points (a letter and a mark).
constexpr route routes[] = {
    // Encoding from glibc's internal form: all of Unicode, no step of glibc's.
    {"INTERNAL", "BIG5-HKSCS2008//", ICV_GCONV_UCS4, "BIG5-HKSCS2008", ICV_GCONV_UCS4_DESC,
     "big5hk2008_desc", 4, ucs4_big_endian, 4, 1, 4, false},
    // UCS-2BE, glibc's UNICODEBIG: the BMP.
    {"UNICODEBIG//", "BIG5-HKSCS2008//", "UCS-2BE", "BIG5-HKSCS2008", "ucs2be_desc",
     "big5hk2008_desc", 2, true, 2, 1, 4, false},
    // Decoding into glibc's internal form, for glibc's steps to every target.
    decoding_into("INTERNAL", ICV_GCONV_UCS4, ICV_GCONV_UCS4_DESC, 4, 8),
// Decoding straight into the common targets: the adapter is the last step.
#define ICV_GCONV_DIRECT_ROUTE(...) decoding_into(__VA_ARGS__),
    ICV_GCONV_DIRECT_ROUTES
#undef ICV_GCONV_DIRECT_ROUTE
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
