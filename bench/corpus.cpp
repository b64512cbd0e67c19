/*
 * Builds the benchmark's input texts from gettext catalogues or from a seeded random generator. A
 * char_prober decides which characters beyond ASCII may enter: real text is filtered through it
 * one character at a time, while the two random kinds draw from a list that mapped_bmp_chars
 * prepares with it. ASCII text takes no probe, as it keeps only the bytes 1 to 0x7F. make_corpus
 * picks a builder by name and first does the catalogue reading or probing which that builder
 * needs.
 */
#include "corpus.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>

namespace
{

// NUL does not count as plain, so make_real_text puts it to the probe and make_ascii drops it.
bool is_plain_ascii(char32_t cp)
{
    return cp != 0 && cp < 0x80;
}

} // namespace

std::vector<std::string> default_catalogue_folders()
{
    return {"/usr/share/locale/zh_TW/LC_MESSAGES", "/usr/share/locale/zh_HK/LC_MESSAGES"};
}

corpus make_real_text(const catalogue_texts &texts, char_prober &probe, size_t max_chars)
{
    corpus c;
    c.name = "real_text";
    size_t dropped = 0, ascii = 0;
    std::map<char32_t, size_t> distinct, left_out;
    for (const auto &text : texts.translations) {
        for (char32_t cp : text) {
            // A max_chars of 0 means no limit. This break leaves only the inner loop, so the test
            // is repeated below, before the newline is added. With max_chars 3 and the texts "ab"
            // and "cd" the result is "ab" and a newline: the second text stops at its first
            // character.
            if (max_chars != 0 && c.chars() >= max_chars)
                break;
            // Characters left out do not use up max_chars, since the limit looks at what was kept.
            if (!is_plain_ascii(cp) && !probe.forms(cp).mapped_by_all()) {
                ++dropped;
                ++left_out[cp];
                continue;
            }
            c.text.push_back(cp);
            ascii += is_plain_ascii(cp);
            ++distinct[cp];
        }
        if (max_chars != 0 && c.chars() >= max_chars)
            break;
        c.text.push_back(U'\n');
        ++ascii;
        ++distinct[U'\n'];
    }
    std::vector<std::pair<size_t, char32_t>> most_left_out;
    for (const auto &[cp, n] : left_out)
        most_left_out.emplace_back(n, cp);
    // Sorting through reverse iterators puts the largest count first; equal counts come with the
    // higher code point first.
    std::sort(most_left_out.rbegin(), most_left_out.rend());
    std::ostringstream d;
    d.precision(3);
    d << texts.files_read << " zh_TW/zh_HK catalogues, " << texts.translations.size()
      << " translations; " << c.chars() << " chars, "
      << (c.chars() ? 100.0 * (c.chars() - ascii) / c.chars() : 0) << " % non-ASCII, "
      << distinct.size() << " distinct; " << dropped << " chars (" << left_out.size()
      << " distinct) left out, not mapped by all three converters:" << std::hex << std::uppercase;
    // The stream stays in hex between rounds for the code point and goes to decimal just for the
    // count, as in " U+20AC x15".
    for (size_t i = 0; i < most_left_out.size() && i < 8; ++i)
        d << " U+" << static_cast<uint32_t>(most_left_out[i].second) << std::dec << " x"
          << most_left_out[i].first << std::hex;
    c.description = d.str();
    return c;
}

std::vector<char16_t> mapped_bmp_chars(char_prober &probe)
{
    std::vector<char16_t> mapped;
    // Probes 65,406 code points on each call, so callers with several uses should keep the list.
    // The upper bound also keeps the cast to char16_t lossless.
    for (char32_t cp = 0x80; cp <= 0xFFFD; ++cp)
        if (probe.forms(cp).mapped_by_all())
            mapped.push_back(static_cast<char16_t>(cp));
    return mapped;
}

corpus make_zipf_cjk(const std::vector<char16_t> &mapped, size_t chars, uint64_t seed)
{
    std::vector<char16_t> ranked;
    std::copy_if(mapped.begin(), mapped.end(), std::back_inserter(ranked),
                 [](char16_t c) { return c >= 0x4E00 && c <= 0x9FFF; });
    if (ranked.empty())
        throw std::runtime_error("no mapped CJK unified ideographs");
    // One generator serves the shuffle and then the draws, so changing the order or number of its
    // uses changes the text made from a given seed.
    std::mt19937_64 rng(seed);
    std::shuffle(ranked.begin(), ranked.end(), rng);
    std::vector<double> weights(ranked.size());
    // The weights need not add up to 1, as discrete_distribution scales them. Three characters
    // weigh 1, 1/2 and 1/3 and are drawn with chances 6/11, 3/11 and 2/11.
    for (size_t r = 0; r < ranked.size(); ++r)
        weights[r] = 1.0 / static_cast<double>(r + 1);
    std::discrete_distribution<size_t> rank(weights.begin(), weights.end());
    corpus c;
    c.name = "zipf_cjk";
    std::map<char16_t, size_t> distinct;
    for (size_t i = 0; i < chars; ++i) {
        const char16_t ch = ranked[rank(rng)];
        c.text.push_back(ch);
        ++distinct[ch];
    }
    std::ostringstream d;
    d << chars << " CJK ideographs, Zipf (s=1) over " << ranked.size() << " mapped ones; "
      << distinct.size() << " distinct";
    c.description = d.str();
    return c;
}

corpus make_ascii(const catalogue_texts &texts, size_t chars, uint64_t seed)
{
    std::string text;
    for (const auto &original : texts.originals) {
        for (char ch : original)
            if (is_plain_ascii(static_cast<unsigned char>(ch)))
                text.push_back(ch);
        text.push_back('\n');
    }
    // Must be noted before the made-up words fill the text, because the description depends on it.
    const bool from_catalogues = !text.empty();
    if (!from_catalogues) {
        std::mt19937_64 rng(seed);
        std::uniform_int_distribution<int> letter('a', 'z'), length(1, 10);
        while (text.size() < chars) {
            for (int n = length(rng); n > 0; --n)
                text.push_back(static_cast<char>(letter(rng)));
            text.push_back(' ');
        }
    }
    corpus c;
    c.name = "ascii";
    // Repeats the source text until the length is reached: 5 source characters and chars = 12 give
    // two full rounds and the first 2 again. With chars = 0 the loop does not run, so an empty
    // source is never used as a divisor.
    for (size_t i = 0; i < chars; ++i)
        c.text.push_back(static_cast<unsigned char>(text[i % text.size()]));
    c.description = std::to_string(chars) + " ASCII chars, " +
                    (from_catalogues ? "the catalogues' English originals"
                                     : "made-up words (no catalogues found)");
    return c;
}

corpus make_random_mapped(const std::vector<char16_t> &mapped, size_t chars, uint64_t seed)
{
    // Without this check, size() - 1 below would wrap round to the largest size_t.
    if (mapped.empty())
        throw std::runtime_error("no mapped characters");
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<size_t> pick(0, mapped.size() - 1);
    corpus c;
    c.name = "random_mapped";
    for (size_t i = 0; i < chars; ++i)
        c.text.push_back(mapped[pick(rng)]);
    c.description = std::to_string(chars) + " chars drawn uniformly from the " +
                    std::to_string(mapped.size()) + " mapped BMP characters above U+007F";
    return c;
}

corpus make_corpus(const std::string &name, const loaded_module &module, size_t chars,
                   uint64_t seed)
{
    char_prober probe(module);
    // Here chars is an upper limit that 0 lifts, and the text may come out shorter. The other
    // three kinds return exactly chars characters, so 0 gives them an empty text.
    if (name == "real_text")
        return make_real_text(read_catalogues(default_catalogue_folders()), probe, chars);
    if (name == "ascii")
        return make_ascii(read_catalogues(default_catalogue_folders()), chars, seed);
    if (name == "zipf_cjk")
        return make_zipf_cjk(mapped_bmp_chars(probe), chars, seed);
    if (name == "random_mapped")
        return make_random_mapped(mapped_bmp_chars(probe), chars, seed);
    throw std::runtime_error("unknown input kind " + name +
                             " (real_text, zipf_cjk, ascii, random_mapped)");
}
