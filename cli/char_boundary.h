// Where whole characters end in a buffer of one of the encodings modules
// are built for (the forms of icv_module_table.h), so that a conversion call never ends inside a
// character (such a call fails with EINVAL and its count of replaced characters is lost).
#ifndef ICVCONV_CHAR_BOUNDARY_H
#define ICVCONV_CHAR_BOUNDARY_H

#include <cstddef>
#include <string>

namespace icvconv
{

class char_boundary
{
public:
    explicit char_boundary(const std::string &encoding);
    // False for an encoding it does not know: whole_prefix then returns `len`.
    bool known() const { return kind_ != kind::unknown; }
    // The length of the longest prefix of [data, data + len) that ends
    // between two characters. Illegal bytes count as characters of their own.
    std::size_t whole_prefix(const char *data, std::size_t len) const;

private:
    enum class kind { unknown, fixed, utf16be, utf16le, utf8, big5 };
    kind kind_ = kind::unknown;
    std::size_t width_ = 1; // fixed: bytes per character
};

} // namespace icvconv

#endif
