// Exhaustive sweeps, whole or sampled. ICV_SWEEP_SAMPLE=N (set by the
// sanitizer and valgrind runs) makes a sweep over [first, last] take every
// Nth value from `first`, `last` itself and the values that tell (range
// ends, surrogates, noncharacters, composition letters and marks, the hex
// prefixes' letters, table ends and repeated keys), so that a slow run still
// meets every edge. Unset or empty: N = 1, every value.
#ifndef ICV_TESTS_SUPPORT_SWEEP_SAMPLE_H
#define ICV_TESTS_SUPPORT_SWEEP_SAMPLE_H

#include <stdint.h>

#include <cstdio>
#include <string>
#include <vector>

// ICV_SWEEP_SAMPLE as read once: `every` is N, or 0 with `error` naming the
// variable when its value is not a whole number >= 1.
struct sweep_sample_setting {
    uint32_t every;
    std::string error;
};
const sweep_sample_setting &sweep_sample();

// Code points that every sweep over Unicode values takes.
const std::vector<uint32_t> &telling_code_points();
// Big5-HKSCS codes that every sweep over Big5 codes takes: the first and last
// code of each lead byte in the data file, the composed and decode-only codes,
// and the codes of the telling code points.
const std::vector<uint32_t> &telling_big5_codes();

class sweep_sampler
{
public:
    // A sweep over [first, last] that always takes `telling` (within range).
    sweep_sampler(uint32_t first, uint32_t last, const std::vector<uint32_t> &telling);
    bool takes(uint32_t u) const;
    bool sampled() const { return every_ > 1; }
    // "sweep sampled: every 7th value + K", K the values off the step taken.
    std::string note() const;

private:
    uint32_t first_, last_, every_;
    std::vector<uint32_t> telling_; // sorted, within range
};

// Declares `name`, a sampler over [first, last]; fails the test when
// ICV_SWEEP_SAMPLE is not valid, and prints the sampler's note when sampled.
#define ICV_SWEEP_SAMPLER(name, first, last, telling)                                              \
    ASSERT_TRUE(sweep_sample().error.empty()) << sweep_sample().error;                             \
    const sweep_sampler name((first), (last), (telling));                                          \
    if (name.sampled())                                                                            \
    std::printf("%s\n", name.note().c_str())

#endif
