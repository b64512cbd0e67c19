// Opening a handle, converting a short text with it and closing it, 10^5
// times over every module, through the host library and through the
// modules' own entry points: after a warm-up, the heap in use, the resident
// memory, the open file descriptors and the mappings of the process stay
// where they were, and every cycle converts alike.
#include <gtest/gtest.h>

#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include "loaded_module.h"
#include "module_list.h"

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#endif

namespace
{

constexpr size_t CYCLES = 100000;
constexpr size_t WARM_UP_ROUNDS = 50; // per module
constexpr size_t HEAP_SLACK = 64 * 1024;
constexpr size_t RSS_SLACK = 2 * 1024 * 1024;

// Sanitizer runtimes and valgrind keep freed memory in quarantine and map
// regions of their own as it fills: memory and mappings are checked without
// them, and leaks are theirs to find there.
bool memory_is_the_process_own()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#else
    return !RUNNING_ON_VALGRIND;
#endif
}

struct usage {
    size_t heap; // bytes allocated and not freed, mmapped blocks included
    size_t rss;  // bytes resident
    size_t fds;  // open file descriptors
    size_t maps; // lines of /proc/self/maps
};

size_t entries_of(const char *dir)
{
    DIR *d = opendir(dir);
    if (d == nullptr)
        return 0;
    size_t n = 0;
    while (const dirent *e = readdir(d))
        n += e->d_name[0] != '.';
    closedir(d);
    return n;
}

size_t lines_of(const char *path)
{
    std::ifstream in(path);
    size_t n = 0;
    for (std::string line; std::getline(in, line);)
        n++;
    return n;
}

usage current_usage()
{
    const struct mallinfo2 mi = mallinfo2();
    size_t pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return {mi.uordblks + mi.hblkhd, resident * (size_t)sysconf(_SC_PAGESIZE),
            entries_of("/proc/self/fd"), lines_of("/proc/self/maps")};
}

// A short text in the module's source form: ASCII, a CJK character, a
// composed pair, a plane-2 character where the form has one, and a base
// letter at the end, which the end-of-input call writes.
bytes cycle_text(const module_under_test &m)
{
    return m.from_form().text({0x41, 0x4E00, 0x00CA, 0x0304, 0x3000, 0x20021, 0x00EA});
}

// One open, conversion and close of the module; the bytes written.
using cycle_fn = std::function<bytes(const module_under_test &, const bytes &in)>;

// Converts `in` through a handle's entry point as iconv(3) callers do: the
// whole input, then the end-of-input call.
template <typename Iconv> bytes convert_whole(Iconv iconv, void *cd, const bytes &in)
{
    bytes copy = in;
    char out[256];
    char *ip = copy.data(), *op = out;
    size_t il = copy.size(), ol = sizeof out;
    iconv(cd, &ip, &il, &op, &ol);
    iconv(cd, nullptr, nullptr, &op, &ol);
    return bytes(out, op);
}

void expect_flat_cycles(const cycle_fn &cycle)
{
    const std::vector<module_under_test> &modules = modules_under_test();
    std::vector<bytes> texts, expected;
    for (const module_under_test &m : modules) {
        texts.push_back(cycle_text(m));
        expected.push_back(cycle(m, texts.back()));
        ASSERT_FALSE(expected.back().empty()) << m.from << " to " << m.to << " wrote nothing";
    }
    for (size_t i = 0; i < WARM_UP_ROUNDS * modules.size(); i++)
        cycle(modules[i % modules.size()], texts[i % modules.size()]);

    const usage before = current_usage();
    size_t differing = 0;
    for (size_t i = 0; i < CYCLES; i++) {
        const size_t k = i % modules.size();
        if (cycle(modules[k], texts[k]) != expected[k] && ++differing <= 5)
            ADD_FAILURE() << "cycle " << i << " (" << modules[k].from << " to " << modules[k].to
                          << ") converted otherwise";
    }
    const usage after = current_usage();

    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(after.fds, before.fds) << "open file descriptors";
    if (memory_is_the_process_own()) {
        EXPECT_EQ(after.maps, before.maps) << "mappings";
        EXPECT_LE(after.heap, before.heap + HEAP_SLACK)
            << "heap in use grew from " << before.heap << " to " << after.heap;
        EXPECT_LE(after.rss, before.rss + RSS_SLACK)
            << "resident memory grew from " << before.rss << " to " << after.rss;
    }
}

TEST(Soak, HostLibraryOpenConvertClose)
{
    expect_flat_cycles([](const module_under_test &m, const bytes &in) {
        icvh_t h = icvh_open_in(m.to, m.from, ICV_BUILD_MODULE_DIR, 0);
        if (h == nullptr) {
            ADD_FAILURE() << m.from << " to " << m.to << ": " << icvh_error();
            return bytes();
        }
        const bytes out = convert_whole([h](void *, char **ip, size_t *il, char **op,
                                            size_t *ol) { return icvh_iconv(h, ip, il, op, ol); },
                                        nullptr, in);
        icvh_close(h);
        return out;
    });
}

TEST(Soak, ModuleEntryPointsOpenConvertClose)
{
    expect_flat_cycles([](const module_under_test &m, const bytes &in) {
        std::string error;
        const icvh_entries *e = load_module_entries(m.path, &error);
        if (e == nullptr) {
            ADD_FAILURE() << error;
            return bytes();
        }
        void *cd = e->icv_open();
        if (cd == (void *)-1) {
            ADD_FAILURE() << m.path << ": _icv_open failed";
            return bytes();
        }
        const bytes out = convert_whole(e->icv_iconv, cd, in);
        e->icv_close(cd);
        return out;
    });
}

} // namespace
