/*
 * Turns the data file's rows into sorted pools of distinct values and draws random texts from such
 * pools. The two pools are built on first use and shared for the rest of the process; a caller can
 * narrow one with a predicate before drawing from it. Each draw advances the one generator of its
 * object, so the order of calls decides the texts as much as the seed does.
 */
#include "random_texts.h"

#include <algorithm>

#include "big5_data_file.h"
#include "text_forms.h"

namespace
{

// One column of the data file's rows, each value once, in order.
std::vector<uint32_t> distinct_column(uint32_t big5_row::*column)
{
    std::vector<uint32_t> v;
    for (const big5_row &r : big5_file_rows())
        v.push_back(r.*column);
    std::sort(v.begin(), v.end());
    // Removes only neighbouring duplicates, hence the sort before it.
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

} // namespace

const std::vector<uint32_t> &data_file_keys()
{
    static const std::vector<uint32_t> keys = distinct_column(&big5_row::code_point);
    return keys;
}

const std::vector<uint32_t> &data_file_codes()
{
    static const std::vector<uint32_t> codes = distinct_column(&big5_row::code);
    return codes;
}

std::vector<uint32_t> kept(const std::vector<uint32_t> &from,
                           const std::function<bool(uint32_t)> &keep)
{
    std::vector<uint32_t> v;
    std::copy_if(from.begin(), from.end(), std::back_inserter(v), keep);
    return v;
}

// `keys` must not be empty and `max_len` must be at least 1. A base with its mark counts as one
// item, so 24 items can give up to 48 code points.
std::vector<uint32_t> random_texts::code_points(const std::vector<uint32_t> &keys, size_t max_len)
{
    std::vector<uint32_t> cps;
    for (size_t n = between(1, max_len); n > 0; n--) {
        const size_t kind = between(0, 19);
        // Drawn for every item, even where the kind leaves it unused; moving it into the branches
        // would change the texts that a seed gives.
        const composed_char &c = COMPOSED_CHARS[between(0, std::size(COMPOSED_CHARS) - 1)];
        if (kind < 11) {
            cps.push_back(pick(keys));
        } else if (kind < 16) {
            cps.push_back((uint32_t)between(0, 0x7F));
        } else if (kind < 19) {
            cps.push_back(c.base);
            cps.push_back(c.mark);
        } else {
            cps.push_back(c.base);
        }
    }
    return cps;
}

bytes random_texts::big5_codes(const std::vector<uint32_t> &codes, size_t max_len)
{
    bytes text;
    for (size_t n = between(1, max_len); n > 0; n--) {
        if (between(0, 9) < 7) {
            const uint32_t code = pick(codes);
            // High byte first: 0x8840 becomes 88 40.
            text += (char)(code >> 8);
            text += (char)(code & 0xFF);
        } else {
            text += (char)between(0, 0x7F);
        }
    }
    return text;
}
