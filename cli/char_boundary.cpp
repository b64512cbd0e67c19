// Character boundaries, found from the end of the buffer where the encoding
// allows it (Unicode forms), from the last byte that cannot be a trail byte
// for Big5-HKSCS.
#include "char_boundary.h"

#include "icv/host.h"
#include "icv_module_table.h" // generated: the forms and how their characters end

namespace icvconv
{

char_boundary::char_boundary(const std::string &encoding)
{
    const char *name = icvh_canonical_name(encoding.c_str());
    const icv_table::form *form = icv_table::find_form(name);
    if (form == nullptr)
        return;
    switch (form->length) {
    case icv_table::char_length::fixed:
        kind_ = kind::fixed;
        width_ = static_cast<std::size_t>(form->unit_bytes);
        break;
    case icv_table::char_length::utf16:
        kind_ = form->order == icv_table::byte_order::little ? kind::utf16le : kind::utf16be;
        break;
    case icv_table::char_length::utf8:
        kind_ = kind::utf8;
        break;
    case icv_table::char_length::big5:
        kind_ = kind::big5;
        break;
    }
}

std::size_t char_boundary::whole_prefix(const char *data, std::size_t len) const
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    switch (kind_) {
    case kind::unknown:
        return len;
    case kind::fixed:
        return len - len % width_;
    case kind::utf16be:
    case kind::utf16le: {
        const std::size_t even = len & ~std::size_t{1};
        if (even == 0)
            return 0;
        const unsigned char high_byte = kind_ == kind::utf16be ? p[even - 2] : p[even - 1];
        return (high_byte & 0xFC) == 0xD8 ? even - 2 : even; // a high surrogate waits for its pair
    }
    case kind::utf8:
        // Back over up to three continuation bytes to the lead byte.
        for (std::size_t back = 1; back <= 4 && back <= len; ++back) {
            const unsigned char b = p[len - back];
            if ((b & 0xC0) == 0x80)
                continue;
            const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            return need > back ? len - back : len;
        }
        return len;
    case kind::big5: {
        // A byte below 0x40 is never a trail byte: characters start after it.
        std::size_t i = len;
        while (i > 0 && p[i - 1] >= 0x40)
            --i;
        while (i < len) {
            const bool lead = p[i] >= 0x81 && p[i] <= 0xFE;
            if (lead && i + 1 == len)
                return i;
            i += lead ? 2 : 1;
        }
        return len;
    }
    }
    return len;
}

} // namespace icvconv
