/*
 * Pulls originals and translations out of compiled message catalogues. read_catalogues lists each
 * folder and hands its files to read_one, which loads a file whole, reads its tables through the
 * bounds-checked mo_reader and appends to the shared catalogue_texts. A file is appended only
 * after its string tables and header have passed, so a rejected one leaves nothing behind.
 * Translations are then decoded one by one, and a bad one costs only itself.
 */
#include "mo_catalog.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace
{

constexpr uint32_t mo_magic = 0x950412deu;
// The same four bytes as mo_magic, read on a machine of the opposite byte order.
constexpr uint32_t mo_magic_swapped = 0xde120495u;

struct mo_reader {
    // Only a reference, so the file's bytes must outlive the reader.
    const std::string &bytes;
    bool swapped;

    std::optional<uint32_t> word(size_t offset) const
    {
        // Comparing by subtraction avoids an overflow in offset + 4, and the first test keeps the
        // subtraction from wrapping. In a 20-byte file, offset 18 leaves 2 bytes and gives
        // nullopt.
        if (offset > bytes.size() || bytes.size() - offset < 4)
            return std::nullopt;
        uint32_t w;
        std::memcpy(&w, bytes.data() + offset, 4);
        return swapped ? __builtin_bswap32(w) : w;
    }

    // String number `index` of the table at `table`: each entry is (length, offset).
    std::optional<std::string> string_at(uint32_t table, uint32_t index) const
    {
        // The ull suffix does the sum in 64 bits, so a large index from a damaged file cannot wrap
        // at 32 bits. For table 28 and index 3 the length is at 52 and the offset at 56.
        auto len = word(table + 8ull * index);
        auto off = word(table + 8ull * index + 4);
        if (!len || !off || *off > bytes.size() || bytes.size() - *off < *len)
            return std::nullopt;
        return bytes.substr(*off, *len);
    }
};

// Strict UTF-8 (no overlongs, no surrogates); nullopt when invalid.
std::optional<std::u32string> decode_utf8(const std::string &s)
{
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        int extra = b0 < 0x80             ? 0
                    : (b0 & 0xE0) == 0xC0 ? 1
                    : (b0 & 0xF0) == 0xE0 ? 2
                    : (b0 & 0xF8) == 0xF0 ? 3
                                          : -1;
        if (extra < 0 || s.size() - i <= static_cast<size_t>(extra))
            return std::nullopt;
        // The shifted mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 1, 2 or
        // 3 further bytes. E4 B8 AD starts as 4, becomes 0x138 and ends as 0x4E2D.
        char32_t cp = extra == 0 ? b0 : b0 & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80)
                return std::nullopt;
            cp = (cp << 6) | (b & 0x3F);
        }
        // Lowest code point allowed for each length. C1 81 decodes to 0x41, below 0x80, and is
        // refused as overlong.
        static constexpr char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (cp < smallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return std::nullopt;
        out.push_back(cp);
        i += 1 + extra;
    }
    return out;
}

bool header_says_utf8(const std::string &header)
{
    std::string lower;
    std::transform(header.begin(), header.end(), std::back_inserter(lower),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("charset=utf-8") != std::string::npos;
}

// false when the file is no catalogue or not in UTF-8.
bool read_one(const std::filesystem::path &path, catalogue_texts &texts)
{
    std::ifstream f(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    uint32_t magic = 0;
    // The fields read below end at byte 20. A file that could not be opened gives no bytes and
    // stops here too.
    if (bytes.size() < 20)
        return false;
    std::memcpy(&magic, bytes.data(), 4);
    if (magic != mo_magic && magic != mo_magic_swapped)
        return false;
    const mo_reader r{bytes, magic == mo_magic_swapped};
    const auto count = r.word(8), originals = r.word(12), translations = r.word(16);
    if (!count || !originals || !translations)
        return false;

    std::vector<std::string> ids, strs;
    for (uint32_t i = 0; i < *count; ++i) {
        auto id = r.string_at(*originals, i);
        auto str = r.string_at(*translations, i);
        if (!id || !str)
            return false;
        ids.push_back(std::move(*id));
        strs.push_back(std::move(*str));
    }
    // The entry with the empty msgid is the header, which names the charset.
    auto header = std::find(ids.begin(), ids.end(), std::string());
    if (header == ids.end() || !header_says_utf8(strs[header - ids.begin()]))
        return false;

    for (size_t i = 0; i < ids.size(); ++i) {
        if (ids[i].empty())
            continue;
        // Added even when no translation follows, and plural forms add several, so the two lists
        // do not pair up by index.
        texts.originals.push_back(ids[i]);
        // Plural forms are stored one after another, separated by NUL.
        size_t start = 0;
        // For "ab", NUL, "c" the size is 4: the rounds take "ab" and "c", then start is 5 and the
        // loop ends. Empty forms are passed over.
        while (start <= strs[i].size()) {
            size_t end = strs[i].find('\0', start);
            if (end == std::string::npos)
                end = strs[i].size();
            if (end > start)
                if (auto text = decode_utf8(strs[i].substr(start, end - start)))
                    texts.translations.push_back(std::move(*text));
            start = end + 1;
        }
    }
    return true;
}

} // namespace

catalogue_texts read_catalogues(const std::vector<std::string> &folders)
{
    catalogue_texts texts;
    for (const auto &folder : folders) {
        std::error_code ec;
        std::vector<std::filesystem::path> files;
        // With ec given, a folder that cannot be opened yields an empty range instead of an
        // exception.
        for (const auto &entry : std::filesystem::directory_iterator(folder, ec))
            if (entry.path().extension() == ".mo" && !entry.is_symlink())
                files.push_back(entry.path());
        // Directory order is unspecified; sorting keeps the resulting text the same between runs.
        std::sort(files.begin(), files.end());
        for (const auto &file : files)
            ++(read_one(file, texts) ? texts.files_read : texts.files_skipped);
    }
    return texts;
}
