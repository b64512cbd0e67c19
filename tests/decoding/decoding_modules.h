// The modules that decode Big5-HKSCS:2008, each with the module that
// encodes the same Unicode form back, loaded as a host loads them; the bytes
// each form gives for code points, written here independently of the codecs;
// the Big5 byte classes and the inputs of one code.
#ifndef ICV_TESTS_DECODING_DECODING_MODULES_H
#define ICV_TESTS_DECODING_DECODING_MODULES_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "icv_module_table.h" // generated: the forms and pairs
#include "raw_module.h"

using bytes = std::vector<unsigned char>;
using code_points = std::vector<uint32_t>;

enum class unit_form { utf8, ucs2, utf16, utf32 };

struct target_form {
    const char *name; // as in the module names
    unit_form form;
    bool big_endian;
    uint32_t replacement; // what a replaced character becomes
};

// The targets of the table's modules from Big5-HKSCS:2008. A replaced
// character becomes U+FFFD, or a question mark in UCS-2, as in the codecs.
inline const std::vector<target_form> TARGET_FORMS = [] {
    std::vector<target_form> forms;
    for (const icv_table::pair &p : icv_table::pairs) {
        if (std::string_view(p.from->name) != "BIG5-HKSCS2008")
            continue;
        const icv_table::form &f = *p.to;
        const bool ucs2 = f.length == icv_table::char_length::fixed && f.unit_bytes == 2;
        const unit_form form = f.length == icv_table::char_length::utf8    ? unit_form::utf8
                               : f.length == icv_table::char_length::utf16 ? unit_form::utf16
                               : ucs2                                      ? unit_form::ucs2
                                                                           : unit_form::utf32;
        forms.push_back(
            {f.name, form, f.order != icv_table::byte_order::little, ucs2 ? 0x3Fu : 0xFFFDu});
    }
    return forms;
}();

inline std::ostream &operator<<(std::ostream &os, const target_form &f)
{
    return os << f.name;
}

// "UTF16BE" for UTF-16BE: a test name of the form.
inline std::string target_form_test_name(const ::testing::TestParamInfo<target_form> &info)
{
    std::string name;
    for (const char *p = info.param.name; *p; p++)
        if (*p != '-')
            name += *p;
    return name;
}

inline void append_unit(bytes &out, uint32_t unit, size_t size, bool big_endian)
{
    for (size_t i = 0; i < size; i++) {
        size_t shift = 8 * (big_endian ? size - 1 - i : i);
        out.push_back((unsigned char)(unit >> shift));
    }
}

// The form's bytes for code points (UCS-2 takes BMP code points only).
inline bytes form_bytes(const target_form &f, const code_points &cps)
{
    bytes out;
    for (uint32_t c : cps) {
        switch (f.form) {
        case unit_form::utf8:
            if (c < 0x80) {
                out.push_back((unsigned char)c);
            } else if (c < 0x800) {
                out.push_back((unsigned char)(0xC0 | c >> 6));
                out.push_back((unsigned char)(0x80 | (c & 0x3F)));
            } else if (c < 0x10000) {
                out.push_back((unsigned char)(0xE0 | c >> 12));
                out.push_back((unsigned char)(0x80 | (c >> 6 & 0x3F)));
                out.push_back((unsigned char)(0x80 | (c & 0x3F)));
            } else {
                out.push_back((unsigned char)(0xF0 | c >> 18));
                out.push_back((unsigned char)(0x80 | (c >> 12 & 0x3F)));
                out.push_back((unsigned char)(0x80 | (c >> 6 & 0x3F)));
                out.push_back((unsigned char)(0x80 | (c & 0x3F)));
            }
            break;
        case unit_form::ucs2:
            EXPECT_LT(c, 0x10000u) << "no UCS-2 form";
            append_unit(out, c, 2, f.big_endian);
            break;
        case unit_form::utf16:
            if (c < 0x10000) {
                append_unit(out, c, 2, f.big_endian);
            } else {
                append_unit(out, 0xD800 + ((c - 0x10000) >> 10), 2, f.big_endian);
                append_unit(out, 0xDC00 + ((c - 0x10000) & 0x3FF), 2, f.big_endian);
            }
            break;
        case unit_form::utf32:
            append_unit(out, c, 4, f.big_endian);
            break;
        }
    }
    return out;
}

// ASCII text as code points.
inline code_points text(const std::string &s)
{
    return code_points(s.begin(), s.end());
}

inline bool is_lead(unsigned char b)
{
    return b >= 0x81 && b <= 0xFE;
}

inline bool is_trail(unsigned char b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE);
}

// Every input of one byte, and of a lead byte and any second byte.
inline std::vector<bytes> every_code_alone()
{
    std::vector<bytes> inputs;
    for (unsigned b = 0; b <= 0xFF; b++)
        inputs.push_back({(unsigned char)b});
    for (unsigned lead = 0x81; lead <= 0xFE; lead++)
        for (unsigned t = 0; t <= 0xFF; t++)
            inputs.push_back({(unsigned char)lead, (unsigned char)t});
    return inputs;
}

inline std::string hex_of(const bytes &b)
{
    std::string s;
    for (unsigned char c : b) {
        char h[4];
        std::snprintf(h, sizeof h, "%02X ", c);
        s += h;
    }
    return s;
}

inline std::string module_path(const std::string &from, const std::string &to)
{
    return std::string(ICV_TEST_MODULE_DIR) + "/" + from + "%" + to + ".so";
}

// An open handle of a loaded module; closed, and the module unloaded, at the end.
class module_handle
{
public:
    module_handle(const std::string &path, uint32_t flags) : m_(load_module(path.c_str()))
    {
        if (m_.so == nullptr)
            ADD_FAILURE() << path << ": " << m_.error;
        else
            cd_ = m_.open_attr((int)flags, nullptr);
    }
    ~module_handle()
    {
        if (ok())
            m_.close(cd_);
        if (m_.so)
            dlclose(m_.so);
    }
    module_handle(const module_handle &) = delete;
    module_handle &operator=(const module_handle &) = delete;

    bool ok() const { return m_.so != nullptr && cd_ != (void *)-1; }

    // One call with the whole input and `room` bytes of output space; when
    // it succeeds, the end-of-input call, which writes what still waits. The
    // handle is back in its initial state afterwards.
    call_result convert(const bytes &in, size_t room) const
    {
        call_result r = convert_once(m_, cd_, in, room);
        std::vector<char> rest(room - r.out.size() + 1);
        char *op = rest.data();
        size_t ol = room - r.out.size();
        if (r.err == 0 && m_.iconv(cd_, nullptr, nullptr, &op, &ol) == (size_t)-1)
            r.err = errno;
        r.out.insert(r.out.end(), rest.data(), op);
        m_.iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        return r;
    }
    call_result convert(const bytes &in) const { return convert(in, 16 * in.size() + 64); }

private:
    module_api m_;
    void *cd_ = (void *)-1;
};

#endif
