// A progress line on standard error for long conversions, shown only when
// standard error is a terminal.
#ifndef ICVCONV_PROGRESS_H
#define ICVCONV_PROGRESS_H

#include <chrono>
#include <cstdint>
#include <string>

namespace icvconv
{

class progress
{
public:
    // `total` is the input size, or 0 when unknown (a pipe).
    progress(bool wanted, std::string name, std::uint64_t total);
    ~progress();
    void update(std::uint64_t done);

private:
    using clock = std::chrono::steady_clock;
    bool active_;
    bool shown_ = false;
    std::string name_;
    std::uint64_t total_;
    clock::time_point start_;
    clock::time_point last_;
};

} // namespace icvconv

#endif
