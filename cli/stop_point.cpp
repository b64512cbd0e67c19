// Telling an illegal sequence from an unmappable character at a stop, and
// naming the character by decoding its bytes in the source encoding.
#include "stop_point.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <cstdint>
#include <vector>

#include "icv/behavior_flags.h"

namespace icvconv
{

namespace
{

std::uint32_t big_endian(const unsigned char *p, int n)
{
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | p[i];
    return v;
}

std::uint32_t little_endian(const unsigned char *p, int n)
{
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// The code points of a whole character in one of the Unicode forms; empty
// for any other encoding or bytes that do not decode.
std::vector<std::uint32_t> code_points(const std::string &encoding, const std::string &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t n = bytes.size();
    std::vector<std::uint32_t> cps;
    const char *canonical = icvh_canonical_name(encoding.c_str());
    const bool le = strstr(canonical, "LE") != nullptr;
    auto unit = [&](std::size_t at, int width) {
        return le ? little_endian(p + at, width) : big_endian(p + at, width);
    };
    if (strncmp(canonical, "UCS-2", 5) == 0 || strncmp(canonical, "UTF-16", 6) == 0) {
        for (std::size_t i = 0; i + 2 <= n; i += 2) {
            std::uint32_t u = unit(i, 2);
            if (u >= 0xD800 && u < 0xDC00 && canonical[4] == '1' && i + 4 <= n) {
                const std::uint32_t low = unit(i + 2, 2);
                if (low >= 0xDC00 && low < 0xE000) {
                    u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                }
            }
            cps.push_back(u);
        }
    } else if (strncmp(canonical, "UTF-32", 6) == 0) {
        for (std::size_t i = 0; i + 4 <= n; i += 4)
            cps.push_back(unit(i, 4));
    } else if (strcmp(canonical, "UTF-8") == 0) {
        for (std::size_t i = 0; i < n;) {
            const unsigned char b = p[i];
            const int len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
            if (len == 0 || i + static_cast<std::size_t>(len) > n)
                return {};
            std::uint32_t cp = len == 1 ? b : b & (0x7F >> len);
            for (int k = 1; k < len; ++k)
                cp = cp << 6 | (p[i + static_cast<std::size_t>(k)] & 0x3F);
            cps.push_back(cp);
            i += static_cast<std::size_t>(len);
        }
    }
    return cps;
}

std::string as_code_points(const std::vector<std::uint32_t> &cps)
{
    char buf[16];
    std::string text;
    for (std::uint32_t cp : cps) {
        snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
        text += (text.empty() ? "" : " ") + std::string(buf);
    }
    return text;
}

// The code points that a module into UTF-32BE decodes the bytes into; empty
// when there is none or it does not take them.
std::vector<std::uint32_t> decoded(const std::string &encoding, const std::string &bytes,
                                   const icv::host::open_options &how)
{
    try {
        icv::host::open_options plain = how;
        plain.flags = 0;
        icv::host::converter decoder("UTF-32BE", encoding, plain);
        const char *p = bytes.data();
        std::size_t left = bytes.size();
        std::vector<char> out(64);
        char *o = out.data();
        std::size_t room = out.size();
        if (!decoder.convert(p, left, o, room))
            return {};
        return code_points("UTF-32BE", std::string(out.data(), out.size() - room));
    } catch (const icv::host::error &e) {
        if (e.code().value() == ENOMEM)
            throw;
        return {};
    }
}

// "U+2028" for a Unicode form; "\x9C\x71 (U+20021)" for another encoding.
std::string describe(const std::string &encoding, const std::string &bytes,
                     const icv::host::open_options &how)
{
    const std::vector<std::uint32_t> cps = code_points(encoding, bytes);
    if (!cps.empty())
        return as_code_points(cps);
    char buf[8];
    std::string text;
    for (unsigned char b : bytes) {
        snprintf(buf, sizeof buf, "\\x%02X", b);
        text += buf;
    }
    const std::vector<std::uint32_t> via_module = decoded(encoding, bytes, how);
    return via_module.empty() ? text : text + " (" + as_code_points(via_module) + ")";
}

} // namespace

stop_point classify_stop(const std::string &to, const std::string &from,
                         const icv::host::open_options &how, unsigned restore_flags,
                         const std::string &bytes)
{
    stop_point sp;
    icv::host::open_options probe_how = how;
    probe_how.flags = restore_flags | CVB_NONID_DROP; // illegal input still stops
    icv::host::converter probe(to, from, probe_how);
    std::vector<char> out(256);
    // The shortest input that the probe takes is the character.
    for (std::size_t k = 1; k <= bytes.size(); ++k) {
        const char *p = bytes.data();
        std::size_t left = k;
        char *o = out.data();
        std::size_t room = out.size();
        const icv::host::step s = probe.convert(p, left, o, room);
        if (left < k) {
            // Taken: dropped as a character without a form in the target
            // (a failed call's count is lost, but what it took was not illegal).
            sp.unmappable = !s || s.non_identical > 0;
            sp.character = describe(from, bytes.substr(0, k - left), how);
            return sp;
        }
        if (s.error != EINVAL)
            break; // EILSEQ with nothing taken: illegal
    }
    return sp;
}

} // namespace icvconv
