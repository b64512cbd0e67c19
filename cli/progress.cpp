// Progress line: percent of the input (when its size is known) and rate.
#include "progress.h"

#include <stdio.h>
#include <unistd.h>

#include <utility>

namespace icvconv
{

namespace
{

using namespace std::chrono_literals;
constexpr auto first_after = 1s; // short conversions show nothing
constexpr auto refresh_every = 500ms;

// Divides by 1024 until the value drops below it, so 1536 gives "1.5 KiB"; plain bytes get no
// decimal.
std::string human(double bytes)
{
    const char *units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int u = 0;
    // The bound on `u` keeps the index inside `units`: anything larger stays in TiB.
    while (bytes >= 1024 && u < 4) {
        bytes /= 1024;
        ++u;
    }
    char buf[32];
    snprintf(buf, sizeof buf, u == 0 ? "%.0f %s" : "%.1f %s", bytes, units[u]);
    return buf;
}

} // namespace

progress::progress(bool wanted, std::string name, std::uint64_t total)
    : active_(wanted && isatty(STDERR_FILENO)), name_(std::move(name)), total_(total),
      start_(clock::now()), last_(start_)
{
}

progress::~progress()
{
    // Nothing is erased unless update() has drawn a line, so redirected or short runs get no
    // escape codes.
    if (shown_)
        fputs("\r\033[K", stderr); // clear the line for what follows
}

void progress::update(std::uint64_t done)
{
    if (!active_)
        return;
    const auto now = clock::now();
    // Passing the first test also means at least one second has elapsed, so the rate below never
    // divides by zero.
    if (now - start_ < first_after || (shown_ && now - last_ < refresh_every))
        return;
    last_ = now;
    shown_ = true;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const std::string rate = human(static_cast<double>(done) / seconds) + "/s";
    if (total_ > 0) {
        // Rounds down, so 999 of 1000 bytes shows 99%; input that outgrows the size taken at the
        // start stays at 100%.
        const int percent = static_cast<int>(done >= total_ ? 100 : done * 100 / total_);
        fprintf(stderr, "\r\033[Kicvconv: %s: %3d%% of %s, %s", name_.c_str(), percent,
                human(static_cast<double>(total_)).c_str(), rate.c_str());
    } else {
        fprintf(stderr, "\r\033[Kicvconv: %s: %s, %s", name_.c_str(),
                human(static_cast<double>(done)).c_str(), rate.c_str());
    }
    fflush(stderr);
}

} // namespace icvconv
