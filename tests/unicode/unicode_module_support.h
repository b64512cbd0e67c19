// Shared by the tests of the modules from the Unicode encoding forms to
// Big5-HKSCS:2008: the modules loaded with the dynamic loader as a host
// loads them, the forms' bytes written here independently of the codecs, and
// calls of the entry points that report what they did.
#ifndef ICV_TESTS_UNICODE_MODULE_SUPPORT_H
#define ICV_TESTS_UNICODE_MODULE_SUPPORT_H

#include <stdint.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "icv/generic_iconv.h"
#include "icv_module_table.h" // generated: the forms and pairs
#include "raw_module.h"

using bytes = std::vector<unsigned char>;

struct unicode_module {
    const char *form; // as in the module's file name
    int unit_size;    // bytes per code unit
    bool big_endian;
};

// The sources of the table's modules from a form of all of Unicode into
// Big5-HKSCS:2008 (composing as the Unicode forms do, ICV_COMP_COMPOSE_UNCUT;
// the UCS-2 forms, one two-byte unit a character, hold only the BMP).
inline const std::vector<unicode_module> UNICODE_MODULES = [] {
    std::vector<unicode_module> modules;
    for (const icv_table::pair &p : icv_table::pairs)
        if (p.composition == ICV_COMP_COMPOSE_UNCUT &&
            !(p.from->length == icv_table::char_length::fixed && p.from->unit_bytes == 2))
            modules.push_back(
                {p.from->name, p.from->unit_bytes, p.from->order != icv_table::byte_order::little});
    return modules;
}();

inline std::ostream &operator<<(std::ostream &os, const unicode_module &m)
{
    return os << m.form;
}

// "UTF16BE" for UTF-16BE: a test name of the module.
inline std::string unicode_module_name(const ::testing::TestParamInfo<unicode_module> &info)
{
    std::string name = info.param.form;
    name.erase(name.find('-'), 1);
    return name;
}

// One code unit, in the form's byte order.
inline void append_unit(const unicode_module &m, uint32_t unit, bytes &out)
{
    for (int i = 0; i < m.unit_size; i++) {
        int shift = 8 * (m.big_endian ? m.unit_size - 1 - i : i);
        out.push_back((unsigned char)(unit >> shift));
    }
}

// A scalar value in the form: UTF-8 in one to four bytes, UTF-16 as one unit
// or a surrogate pair, UTF-32 as one unit.
inline void append_scalar(const unicode_module &m, uint32_t u, bytes &out)
{
    if (m.unit_size == 2 && u > 0xFFFF) {
        append_unit(m, 0xD800 + ((u - 0x10000) >> 10), out);
        append_unit(m, 0xDC00 + (u & 0x3FF), out);
    } else if (m.unit_size != 1 || u < 0x80) {
        append_unit(m, u, out);
    } else {
        int trail = u < 0x800 ? 1 : u < 0x10000 ? 2 : 3;
        static const unsigned char lead_bits[] = {0, 0xC0, 0xE0, 0xF0};
        out.push_back((unsigned char)(lead_bits[trail] | u >> (6 * trail)));
        for (int i = trail - 1; i >= 0; i--)
            out.push_back((unsigned char)(0x80 | ((u >> (6 * i)) & 0x3F)));
    }
}

inline bytes encode(const unicode_module &m, std::initializer_list<uint32_t> scalars)
{
    bytes out;
    for (uint32_t u : scalars)
        append_scalar(m, u, out);
    return out;
}

inline bytes operator+(bytes a, const bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// "88 62" -> the bytes 88 62; text in quotes, "'NI--41'", as its ASCII bytes.
inline bytes hex_bytes(const std::string &text)
{
    bytes out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            i++;
        } else if (text[i] == '\'') {
            size_t end = text.find('\'', i + 1);
            out.insert(out.end(), text.begin() + (long)i + 1, text.begin() + (long)end);
            i = end + 1;
        } else {
            out.push_back((unsigned char)std::stoul(text.substr(i, 2), nullptr, 16));
            i += 2;
        }
    }
    return out;
}

// The hex replacement text of the bytes: the prefix ("IL--" or "NI--") and
// two upper-case digits per byte.
inline bytes hex_text(const char *prefix, const bytes &in)
{
    static const char digits[] = "0123456789ABCDEF";
    bytes out;
    for (unsigned char b : in) {
        out.insert(out.end(), prefix, prefix + 4);
        out.push_back((unsigned char)digits[b >> 4]);
        out.push_back((unsigned char)digits[b & 15]);
    }
    return out;
}

// A module with the entry points a host calls, loaded once per process.
struct loaded_unicode_module {
    module_api api;
    size_t (*iconvstr)(char *, size_t *, char *, size_t *, int) = nullptr;
};

inline const loaded_unicode_module &load(const unicode_module &m)
{
    static std::vector<loaded_unicode_module> loaded(UNICODE_MODULES.size());
    size_t i = 0;
    while (std::string(UNICODE_MODULES[i].form) != m.form)
        i++;
    loaded_unicode_module &l = loaded[i];
    if (l.api.so == nullptr) {
        std::string path = std::string(ICV_TEST_MODULE_DIR "/") + m.form + "%BIG5-HKSCS2008.so";
        l.api = load_module(path.c_str());
        if (l.api.so != nullptr)
            resolve_symbol(l.api, "_icv_iconvstr", l.iconvstr);
    }
    return l;
}

// Fixture: the module of the parameter, and a handle opened with flags.
class unicode_module_test : public ::testing::TestWithParam<unicode_module>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mod().api.so != nullptr && mod().iconvstr != nullptr) << mod().api.error;
    }
    void TearDown() override
    {
        for (void *cd : handles_)
            mod().api.close(cd);
    }
    const loaded_unicode_module &mod() const { return load(GetParam()); }
    const unicode_module &form() const { return GetParam(); }

    void *open(int flags = 0)
    {
        void *cd = mod().api.open_attr(flags, nullptr);
        EXPECT_NE(cd, (void *)-1);
        handles_.push_back(cd);
        return cd;
    }
    // One call with input and room for `room` bytes.
    call_result call(void *cd, const bytes &in, size_t room = 256)
    {
        errno = 0;
        return convert_once(mod().api, cd, in, room);
    }
    // The end-of-input call with room for `room` bytes.
    call_result end_of_input(void *cd, size_t room = 256)
    {
        std::vector<char> outbuf(room + 1);
        char *op = outbuf.data();
        size_t ol = room;
        errno = 0;
        size_t r = mod().api.iconv(cd, nullptr, nullptr, &op, &ol);
        return {bytes(outbuf.data(), op), r, r == (size_t)-1 ? errno : 0, 0};
    }
    // A one-shot conversion; `consumed` is the input it did not leave.
    call_result one_shot(const bytes &in, int flags, size_t room = 256)
    {
        std::vector<char> inbuf(in.begin(), in.end());
        std::vector<char> outbuf(room + 1);
        size_t il = inbuf.size(), ol = room;
        errno = 0;
        size_t r = mod().iconvstr(inbuf.data(), &il, outbuf.data(), &ol, flags);
        return {bytes(outbuf.data(), outbuf.data() + (room - ol)), r, r == (size_t)-1 ? errno : 0,
                in.size() - il};
    }

private:
    std::vector<void *> handles_;
};

#define INSTANTIATE_FOR_UNICODE_MODULES(suite)                                                     \
    INSTANTIATE_TEST_SUITE_P(modules, suite, ::testing::ValuesIn(UNICODE_MODULES),                 \
                             unicode_module_name)

#endif
