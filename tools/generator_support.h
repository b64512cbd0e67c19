// What the build-time table generators share: reading hexadecimal fields of
// the committed data files, naming them in banners, and writing the output
// so that a failed run leaves no half file.
#ifndef ICV_TOOLS_GENERATOR_SUPPORT_H
#define ICV_TOOLS_GENERATOR_SUPPORT_H

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace generator
{

// Parses the hexadecimal digits of `text` (between min_digits and max_digits of them).
inline std::optional<std::uint32_t> parse_hex(std::string_view text, std::size_t min_digits,
                                              std::size_t max_digits)
{
    if (text.size() < min_digits || text.size() > max_digits)
        return std::nullopt;
    std::uint32_t v = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return std::nullopt;
        v = v << 4 | static_cast<std::uint32_t>(d);
    }
    return v;
}

// "U+XXXX": a Unicode scalar value of 4 to 6 digits.
inline std::optional<std::uint32_t> parse_code_point(std::string_view field)
{
    if (field.substr(0, 2) != "U+")
        return std::nullopt;
    auto v = parse_hex(field.substr(2), 4, 6);
    if (!v || *v > 0x10FFFF || (*v >= 0xD800 && *v <= 0xDFFF))
        return std::nullopt;
    return v;
}

// The last two components of a path ("data/BIG5-HKSCS2008.txt"), so that a
// banner does not depend on where the tree is checked out.
inline std::string short_name(const std::filesystem::path &p)
{
    auto parent = p.parent_path().filename();
    return parent.empty() ? p.filename().string() : (parent / p.filename()).string();
}

// The comment that opens a generated source: the generator `tool` made `out`
// from `data`, which `derived_by` says where it comes from.
inline std::string banner(const char *tool, const std::filesystem::path &data,
                          const std::filesystem::path &out, const std::string &derived_by)
{
    return std::string("/*\n"
                       " * generated file, do not edit; regenerate with tools/") +
           tool + ".cpp:\n * " + "  " + tool + " " + short_name(data) + " " + short_name(out) +
           "\n * (the build does this). The rows come from " + short_name(data) + ",\n * " +
           derived_by + ".\n */\n";
}

// Reports `message` as the generator `tool` and exits with status 1.
[[noreturn]] inline void fail(const char *tool, const std::string &message)
{
    std::cerr << tool << ": " << message << '\n';
    std::exit(1);
}

// Writes `text` beside `out` and renames it into place.
inline void write_file(const char *tool, const std::filesystem::path &out, const std::string &text)
{
    const std::filesystem::path tmp = out.string() + ".tmp";
    {
        std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
        if (!(o << text) || !o.flush())
            fail(tool, "cannot write " + tmp.string());
    }
    std::error_code ec;
    std::filesystem::rename(tmp, out, ec);
    if (ec)
        fail(tool, "cannot rename " + tmp.string() + " to " + out.string() + ": " + ec.message());
}

} // namespace generator

#endif
