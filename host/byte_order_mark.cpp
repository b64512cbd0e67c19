// Conversions from and to UTF-16 and UTF-32 by the modules of their two byte
// orders (byte_order_mark.h).
#include "byte_order_mark.h"

#include <errno.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <string>

#include "host_internal.h"
#include "icv_module_table.h" // generated: the forms and their marked names

struct icvh_marked {
    icvh_t host_order;     // the module of the host's byte order
    icvh_t other_order;    // reading: the module of the other order; nullptr when writing
    icvh_t chosen;         // reading: the module the last mark chose, nullptr before any input
    unsigned char mark[4]; // U+FEFF in the host's order
    unsigned char other_mark[4]; // U+FEFF in the other order
    size_t unit;                 // bytes of the mark
    // Reading: the input starts here, where a mark may choose the order.
    // Writing: the mark goes before the next bytes written.
    bool at_start;
    // Writing: the module writes the other order, turned into the host's
    // here (the validation of the other order, for UTF-16 into UTF-16).
    bool swap_units;
};

namespace
{

using icv_table::host_byte_order;

// U+FEFF in `unit` bytes of the given order.
void write_mark(unsigned char *to, size_t unit, icv_table::byte_order order)
{
    for (size_t i = 0; i < unit; ++i) {
        const size_t shift = 8 * (order == icv_table::byte_order::big ? unit - 1 - i : i);
        to[i] = static_cast<unsigned char>(0xFEFFu >> shift);
    }
}

bool names_form(const icv_table::form &f, const char *name)
{
    for (const char *const *m = f.marked; *m != nullptr; ++m)
        if (icvh_detail::same_spelling(name, *m))
            return true;
    return false;
}

// The handle over the modules; nullptr, with them closed, when it cannot be made.
icvh_t fresh(icvh_t host_order, icvh_t other_order, const icv_table::form &f, bool swap_units)
{
    icvh_marked *m = new (std::nothrow) icvh_marked{};
    icvh_conv *conv = m ? new (std::nothrow) icvh_conv{nullptr, nullptr, nullptr, 0} : nullptr;
    if (conv == nullptr) {
        delete m;
        icvh_close(host_order);
        if (other_order != nullptr)
            icvh_close(other_order);
        icvh_detail::fail_out_of_memory();
        return nullptr;
    }
    m->host_order = host_order;
    m->other_order = other_order;
    m->unit = static_cast<size_t>(f.unit_bytes);
    write_mark(m->mark, m->unit, host_byte_order);
    write_mark(m->other_mark, m->unit,
               host_byte_order == icv_table::byte_order::little ? icv_table::byte_order::big
                                                                : icv_table::byte_order::little);
    m->at_start = true;
    m->swap_units = swap_units;
    conv->marked = m;
    return conv;
}

// Each unit of `len` bytes at `p` in the other byte order.
void swap_units(char *p, size_t len, size_t unit)
{
    for (size_t at = 0; at + unit <= len; at += unit)
        std::reverse(p + at, p + at + unit);
}

// The message of the module's conversion that failed to open, said of the
// names the caller gave.
icvh_t no_conversion(const char *tocode, const char *fromcode)
{
    if (errno == EINVAL)
        icvh_detail::fail(EINVAL, std::string("no conversion from ") + fromcode + " to " + tocode +
                                      ": " + icvh_error());
    return nullptr;
}

} // namespace

bool icvh_detail::marked_name(const char *name, const char **host_order, const char **other_order)
{
    if (name == nullptr)
        return false;
    const icv_table::form *host = nullptr, *other = nullptr;
    for (const icv_table::form &f : icv_table::forms)
        if (names_form(f, name))
            (f.order == host_byte_order ? host : other) = &f;
    if (host == nullptr || other == nullptr)
        return false;
    *host_order = host->name;
    *other_order = other->name;
    return true;
}

icvh_t icvh_detail::marked_open(const char *tocode, const char *fromcode, const char *module_dir,
                                unsigned flags)
{
    const char *host = nullptr, *other = nullptr;
    if (marked_name(fromcode, &host, &other)) {
        icvh_t h = icvh_open_in(tocode, host, module_dir, flags);
        if (h == nullptr)
            return no_conversion(tocode, fromcode);
        icvh_t o = icvh_open_in(tocode, other, module_dir, flags);
        const char *to_host, *to_other;
        if (o == nullptr && errno == EINVAL && marked_name(tocode, &to_host, &to_other) &&
            strcmp(to_host, host) == 0) {
            // UTF-16 into UTF-16 read in the other order: validated in it and
            // written in the host's, as glibc writes it.
            icvh_t v = icvh_open_in(other, other, module_dir, flags);
            o = v ? fresh(v, nullptr, *icv_table::find_form(host), true) : nullptr;
        }
        if (o == nullptr) {
            const int err = errno;
            icvh_close(h);
            errno = err;
            return nullptr;
        }
        return fresh(h, o, *icv_table::find_form(host), false);
    }
    if (!marked_name(tocode, &host, &other)) {
        errno = EINVAL;
        return nullptr;
    }
    icvh_t h = icvh_open_in(host, fromcode, module_dir, flags);
    return h ? fresh(h, nullptr, *icv_table::find_form(host), false)
             : no_conversion(tocode, fromcode);
}

void icvh_detail::marked_close(icvh_marked *m)
{
    icvh_close(m->host_order);
    if (m->other_order != nullptr)
        icvh_close(m->other_order);
    delete m;
}

icvh_t icvh_detail::marked_current(const icvh_marked *m)
{
    return m->chosen ? m->chosen : m->host_order;
}

size_t icvh_detail::marked_iconv(icvh_marked *m, char **inbuf, size_t *inbytesleft, char **outbuf,
                                 size_t *outbytesleft)
{
    const bool input = inbuf != nullptr && *inbuf != nullptr && inbytesleft != nullptr;
    const size_t failed = static_cast<size_t>(-1);
    if (m->other_order != nullptr) {
        // Reading: a mark at the start of an input chooses its order; without
        // one the order stays, the host's at first, as glibc reads them.
        if (m->at_start && input && *inbytesleft > 0) {
            if (*inbytesleft < m->unit) {
                errno = EINVAL; // a mark or a character not yet whole
                return failed;
            }
            // glibc reads the first unit in the host's order: U+FEFF is a
            // mark that changes nothing, U+FFFE one that turns to the other
            // order; either is taken here, whatever order reads on.
            const bool other = memcmp(*inbuf, m->other_mark, m->unit) == 0;
            if (other || memcmp(*inbuf, m->mark, m->unit) == 0) {
                *inbuf += m->unit;
                *inbytesleft -= m->unit;
            }
            if (other)
                m->chosen = m->other_order;
            else if (m->chosen == nullptr)
                m->chosen = m->host_order;
            m->at_start = false;
        }
        const size_t r = icvh_iconv(marked_current(m), inbuf, inbytesleft, outbuf, outbytesleft);
        if (!input && r != failed)
            m->at_start = true; // the end of an input, or a reset
        return r;
    }
    const bool output = outbuf != nullptr && *outbuf != nullptr && outbytesleft != nullptr;
    if (!output) {
        const size_t r = icvh_iconv(m->host_order, inbuf, inbytesleft, outbuf, outbytesleft);
        if (!input && r != failed)
            m->at_start = true; // a reset
        return r;
    }
    // Due, the mark goes in front of what the module writes, if it writes
    // anything; without room for the mark the module gets none either.
    char *const start = *outbuf;
    const bool mark = m->at_start;
    const bool fits = !mark || *outbytesleft >= m->unit;
    char *o = mark && fits ? start + m->unit : start;
    size_t left = !fits ? 0 : mark ? *outbytesleft - m->unit : *outbytesleft;
    char *const module_start = o;
    const size_t r = icvh_iconv(m->host_order, inbuf, inbytesleft, &o, &left);
    const int err = errno;
    if (m->swap_units)
        swap_units(module_start, static_cast<size_t>(o - module_start), m->unit);
    if (!mark || o != module_start) {
        if (mark)
            memcpy(start, m->mark, m->unit);
        *outbuf = o;
        *outbytesleft = left;
        m->at_start = false;
    }
    if (!input && r != failed)
        m->at_start = true; // the next text written starts with its mark, as in glibc
    errno = err;
    return r;
}

int icvh_detail::marked_ctl(icvh_marked *m, int request, void *arg)
{
    // Both orders' handles act alike until the input has chosen one.
    if (m->other_order != nullptr && m->chosen == nullptr) {
        const int r = icvh_ctl(m->host_order, request, arg);
        return r == 0 ? icvh_ctl(m->other_order, request, arg) : r;
    }
    return icvh_ctl(marked_current(m), request, arg);
}
