/*
 * Reads the sampling step from the environment, collects the values that a sampled sweep must not
 * skip, and decides value by value what a sweep takes. The setting and both value lists are
 * function-local statics, built on first use and then shared. The Big5 list is derived from the
 * code point list and the data file's rows. A sampler copies the values within its range, so it
 * does not depend on the list it was given.
 */
#include "sweep_sample.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string_view>

#include "big5_data_file.h"

namespace
{

sweep_sample_setting read_setting()
{
    const char *v = std::getenv("ICV_SWEEP_SAMPLE");
    if (v == nullptr || *v == '\0')
        return {1, ""};
    const std::string_view s(v);
    uint64_t n = 0;
    // At most nine digits, so that n stays below 2^32 and the cast at the end loses nothing. For
    // other text n is meaningless, but `whole` is then false and n is dropped.
    bool whole = s.size() <= 9;
    for (char c : s) {
        whole = whole && c >= '0' && c <= '9';
        n = n * 10 + (uint64_t)(c - '0');
    }
    if (!whole || n < 1)
        return {0, "ICV_SWEEP_SAMPLE=\"" + std::string(s) + "\" is not a whole number >= 1"};
    return {(uint32_t)n, ""};
}

std::string ordinal(uint32_t n)
{
    // The last two digits go first because 11 to 13 take "th": 112 gives "112th", 122 gives
    // "122nd".
    const uint32_t tens = n % 100, ones = n % 10;
    const char *suffix = (tens >= 11 && tens <= 13) ? "th"
                         : ones == 1                ? "st"
                         : ones == 2                ? "nd"
                         : ones == 3                ? "rd"
                                                    : "th";
    return std::to_string(n) + suffix;
}

} // namespace

const sweep_sample_setting &sweep_sample()
{
    static const sweep_sample_setting setting = read_setting();
    return setting;
}

const std::vector<uint32_t> &telling_code_points()
{
    static const std::vector<uint32_t> values = [] {
        std::vector<uint32_t> v = {0x0,    0x7F,   0x80,   0xFF,   0x100,  0xCA,   0xEA,
                                   0x304,  0x30C,  0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF,
                                   0xE000, 0xFEFF, 0xFFFD, 0xFFFE, 0xFFFF};
        for (char c : std::string_view("ILN-"))
            v.push_back((uint32_t)c);
        // The table's first and last keys and every key it repeats.
        std::map<uint32_t, int> keys;
        for (const big5_row &r : big5_file_rows())
            keys[r.code_point]++;
        // The map is ordered by key, so its ends are the lowest and highest key. It must not be
        // empty here.
        v.push_back(keys.begin()->first);
        v.push_back(keys.rbegin()->first);
        for (const auto &[cp, n] : keys)
            if (n > 1)
                v.push_back(cp);
        return v;
    }();
    return values;
}

const std::vector<uint32_t> &telling_big5_codes()
{
    static const std::vector<uint32_t> values = [] {
        // The composed codes; the codes keyed by U+FFFD and the repeated box-drawing
        // codes that the forward search does not return, which decode only.
        std::vector<uint32_t> v = {0x8862, 0x8864, 0x88A3, 0x88A5, 0xA1C3, 0xA1C5, 0xA1FE,
                                   0xA240, 0xA2CC, 0xA2CE, 0xA15A, 0xA27E, 0xA2A1, 0xA2A4,
                                   0xF9E9, 0xF9EA, 0xF9EB, 0xF9FC, 0xF9FD};
        std::map<uint32_t, std::pair<uint32_t, uint32_t>> by_lead; // lead -> first, last code
        for (const big5_row &r : big5_file_rows()) {
            // The first code seen for a lead starts both ends and later ones widen them, so the
            // rows may come in any order.
            auto [it, added] = by_lead.try_emplace(r.code >> 8, r.code, r.code);
            it->second.first = std::min(it->second.first, r.code);
            it->second.second = std::max(it->second.second, r.code);
        }
        for (const auto &[lead, ends] : by_lead) {
            v.push_back(ends.first);
            v.push_back(ends.second);
        }
        // And the codes of the telling code points (ASCII as itself).
        for (uint32_t cp : telling_code_points())
            if (const std::optional<uint32_t> code = big5_code_of(cp))
                v.push_back(*code);
        return v;
    }();
    return values;
}

// An invalid setting has `every` 0; a step of 1 stands in for it, so that the remainders below
// never divide by zero.
sweep_sampler::sweep_sampler(uint32_t first, uint32_t last, const std::vector<uint32_t> &telling)
    : first_(first), last_(last), every_(sweep_sample().every ? sweep_sample().every : 1)
{
    for (uint32_t u : telling)
        if (u >= first && u <= last)
            telling_.push_back(u);
    // Sorted for the binary search in takes(), and without repeats so that note() counts a value
    // once. U+FFFD, for one, is both listed outright and a repeated key.
    std::sort(telling_.begin(), telling_.end());
    telling_.erase(std::unique(telling_.begin(), telling_.end()), telling_.end());
}

bool sweep_sampler::takes(uint32_t u) const
{
    // Must come before the subtraction, which would wrap for u below first_.
    if (u < first_ || u > last_)
        return false;
    return (u - first_) % every_ == 0 || u == last_ ||
           std::binary_search(telling_.begin(), telling_.end(), u);
}

std::string sweep_sampler::note() const
{
    size_t extra = 0;
    // last_ is left out here and counted once below, whether or not it is a telling value. Over
    // [0, 10] with step 7 and telling values 3, 7 and 10, only 3 counts here and 10 is added
    // after, giving "+ 2".
    for (uint32_t u : telling_)
        extra += (u - first_) % every_ != 0 && u != last_;
    extra += (last_ - first_) % every_ != 0;
    return "sweep sampled: every " + ordinal(every_) + " value + " + std::to_string(extra);
}
