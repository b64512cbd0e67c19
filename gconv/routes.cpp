// The rows of routes.h.
#include "gconv/routes.h"

#include <strings.h>

#include <array>
#include <string_view>

namespace icv_gconv
{
namespace
{

// A Big5-HKSCS character is at most 2 bytes; one source character may come
// out as a letter that waited for it plus its own 2 bytes. Decoding, one
// Big5-HKSCS character may stand for two code points (a letter and a mark).
// Either way a character gives at most two of the target's.
constexpr route route_of(const icv_table::pair &p, const char *gconv_to)
{
    const icv_table::form &from = *p.from;
    const icv_table::form &to = *p.to;
    return {from.gconv_name,
            gconv_to,
            from.name,
            to.name,
            from.descriptor,
            to.descriptor,
            from.unit_bytes,
            from.order != icv_table::byte_order::little,
            from.max_char_bytes,
            to.unit_bytes,
            2 * to.max_char_bytes,
            std::string_view(from.name) == "BIG5-HKSCS2008"};
}

constexpr std::array<route, route_count> table_routes()
{
    std::array<route, route_count> out{};
    size_t n = 0;
    for (const icv_table::pair &p : icv_table::pairs) {
        if (p.gconv)
            out[n++] = route_of(p, p.to->gconv_name);
        if (p.gconv_last)
            out[n++] = route_of(p, p.to->glibc_name);
    }
    return out;
}

constexpr std::array<route, route_count> routes = table_routes();

// The opt-in registration names a form's steps by its opt-in name; they are
// the steps of its usual name.
const char *usual_name(const char *gconv_name)
{
    for (const icv_table::form &f : icv_table::forms)
        if (f.gconv_opt_in_name != nullptr && strcasecmp(f.gconv_opt_in_name, gconv_name) == 0)
            return f.gconv_name;
    return gconv_name;
}

} // namespace

const route *find_route(const char *gconv_from, const char *gconv_to)
{
    gconv_from = usual_name(gconv_from);
    gconv_to = usual_name(gconv_to);
    for (const route &r : routes)
        if (strcasecmp(r.gconv_from, gconv_from) == 0 && strcasecmp(r.gconv_to, gconv_to) == 0)
            return &r;
    return nullptr;
}

size_t route_index(const route &r)
{
    return static_cast<size_t>(&r - routes.data());
}

} // namespace icv_gconv
