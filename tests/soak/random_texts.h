// Random texts drawn from the Big5-HKSCS:2008 data file, for suites that
// convert many texts and compare the results with another converter or with
// another run: code points the table encodes (with the base letter and
// combining mark sequences of the composed codes) and strings of whole Big5
// codes. The draws depend only on the generator's seed.
#ifndef ICV_TESTS_SOAK_RANDOM_TEXTS_H
#define ICV_TESTS_SOAK_RANDOM_TEXTS_H

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <random>
#include <vector>

#include "byte_text.h"

// The data file's keys (code points), each once, in order.
const std::vector<uint32_t> &data_file_keys();
// The data file's Big5 codes, each once, in order.
const std::vector<uint32_t> &data_file_codes();

// The members of `from` that `keep` accepts.
std::vector<uint32_t> kept(const std::vector<uint32_t> &from,
                           const std::function<bool(uint32_t)> &keep);

class random_texts
{
public:
    explicit random_texts(uint64_t seed) : rng_(seed) {}

    // 1 to `max_len` items, each a code point of `keys`, an ASCII character,
    // a composition base followed by its combining mark, or a base alone
    // (which then meets whatever follows it).
    std::vector<uint32_t> code_points(const std::vector<uint32_t> &keys, size_t max_len);
    // 1 to `max_len` items, each a two-byte code of `codes` or an ASCII byte.
    bytes big5_codes(const std::vector<uint32_t> &codes, size_t max_len);

    // A number in [lo, hi].
    size_t between(size_t lo, size_t hi)
    {
        return std::uniform_int_distribution<size_t>(lo, hi)(rng_);
    }

private:
    template <typename T> const T &pick(const std::vector<T> &v)
    {
        return v[between(0, v.size() - 1)];
    }
    std::mt19937_64 rng_;
};

#endif
