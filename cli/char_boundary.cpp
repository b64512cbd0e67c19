// Character boundaries, found from the end of the buffer where the encoding
// allows it (Unicode forms), from the last byte that cannot be a trail byte
// for Big5-HKSCS.
#include "char_boundary.h"

#include <string.h>

#include "icv/host.h"

namespace icvconv
{

char_boundary::char_boundary(const std::string &encoding)
{
    const char *name = icvh_canonical_name(encoding.c_str());
    if (strcmp(name, "UCS-2BE") == 0) {
        kind_ = kind::fixed;
        width_ = 2;
    } else if (strcmp(name, "UTF-32BE") == 0 || strcmp(name, "UTF-32LE") == 0) {
        kind_ = kind::fixed;
        width_ = 4;
    } else if (strcmp(name, "UTF-16BE") == 0) {
        kind_ = kind::utf16be;
    } else if (strcmp(name, "UTF-16LE") == 0) {
        kind_ = kind::utf16le;
    } else if (strcmp(name, "UTF-8") == 0) {
        kind_ = kind::utf8;
    } else if (strcmp(name, "BIG5-HKSCS2008") == 0) {
        kind_ = kind::big5;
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
