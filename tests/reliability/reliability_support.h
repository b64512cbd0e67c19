// Shared by the reliability suites: the built module loaded with the dynamic
// loader as a host loads it, UCS-2 input builders, buffers that end at an
// inaccessible page, and a watchdog that fails a case that hangs.
#ifndef ICV_TESTS_RELIABILITY_SUPPORT_H
#define ICV_TESTS_RELIABILITY_SUPPORT_H

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "conversion_driver.h"

// The module under test, loaded once per process.
struct loaded_module {
    void *so = nullptr;
    icv_api api;
    const code_pair *map_tab = nullptr; // unicode_big5hk2008_tab
    std::string error;
};

inline const loaded_module &module_under_test()
{
    static const loaded_module m = [] {
        loaded_module lm;
        lm.so = dlopen(ICV_TEST_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (lm.so == nullptr) {
            lm.error = dlerror();
            return lm;
        }
        lm.api.open_attr = (void *(*)(int, void *))dlsym(lm.so, "_icv_open_attr");
        lm.api.iconv =
            (size_t(*)(void *, char **, size_t *, char **, size_t *))dlsym(lm.so, "_icv_iconv");
        lm.api.close = (void (*)(void *))dlsym(lm.so, "_icv_close");
        lm.api.iconvctl = (int (*)(void *, int, void *))dlsym(lm.so, "_icv_iconvctl");
        lm.map_tab = (const code_pair *)dlsym(lm.so, "unicode_big5hk2008_tab");
        if (!lm.api.open_attr || !lm.api.iconv || !lm.api.close || !lm.map_tab)
            lm.error = "a symbol is missing from " ICV_TEST_MODULE_PATH;
        return lm;
    }();
    return m;
}

// Fixture base: the loaded module's entry points, or a failed test.
class module_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const loaded_module &m = module_under_test();
        ASSERT_TRUE(m.error.empty()) << m.error;
        api = m.api;
    }
    icv_api api;
};

// UCS-2BE bytes of the given code units.
inline bytes ucs2(std::initializer_list<uint32_t> units)
{
    bytes b;
    for (uint32_t u : units) {
        b.push_back((char)(u >> 8));
        b.push_back((char)(u & 0xFF));
    }
    return b;
}

// UCS-2BE bytes of ASCII text.
inline bytes ucs2_text(const std::string &text)
{
    bytes b;
    for (unsigned char ch : text) {
        b.push_back('\0');
        b.push_back((char)ch);
    }
    return b;
}

inline std::string hex_of(const bytes &b)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (unsigned char c : b) {
        if (!s.empty())
            s += ' ';
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s.empty() ? "(none)" : s;
}

// A buffer whose last byte lies right before an inaccessible page, so that a
// read or write past its end faults.
class guarded_buffer
{
public:
    explicit guarded_buffer(size_t size)
    {
        page_ = (size_t)sysconf(_SC_PAGESIZE);
        data_pages_ = (size + page_ - 1) / page_ + 1;
        map_len_ = (data_pages_ + 1) * page_;
        void *p =
            mmap(nullptr, map_len_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            std::abort();
        base_ = (unsigned char *)p;
        if (mprotect(base_ + data_pages_ * page_, page_, PROT_NONE) != 0)
            std::abort();
        end_ = base_ + data_pages_ * page_;
        size_ = size;
    }
    ~guarded_buffer() { munmap(base_, map_len_); }
    guarded_buffer(const guarded_buffer &) = delete;
    guarded_buffer &operator=(const guarded_buffer &) = delete;

    // First byte of the `size` bytes that end at the guard page.
    unsigned char *data() const { return end_ - size_; }
    size_t size() const { return size_; }

private:
    size_t page_, data_pages_, map_len_, size_;
    unsigned char *base_, *end_;
};

// Fails the process when one case runs longer than the limit, naming it:
// a hang inside the module then fails the test instead of stalling CI.
class case_watchdog
{
public:
    explicit case_watchdog(std::chrono::milliseconds limit) : limit_(limit)
    {
        thread_ = std::thread([this] { watch(); });
    }
    ~case_watchdog()
    {
        stop_.store(true);
        thread_.join();
    }
    // Called at the start of every case with a description of it.
    void begin(const char *what, uint32_t a, uint32_t b)
    {
        what_.store(what, std::memory_order_relaxed);
        a_.store(a, std::memory_order_relaxed);
        b_.store(b, std::memory_order_relaxed);
        ticks_.fetch_add(1, std::memory_order_release);
    }

private:
    void watch()
    {
        uint64_t last = ticks_.load();
        auto since = std::chrono::steady_clock::now();
        while (!stop_.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            uint64_t now_ticks = ticks_.load(std::memory_order_acquire);
            auto now = std::chrono::steady_clock::now();
            if (now_ticks != last) {
                last = now_ticks;
                since = now;
            } else if (now - since > limit_) {
                std::fprintf(stderr, "case did not finish within %lld ms: %s 0x%X 0x%X\n",
                             (long long)limit_.count(), what_.load(), a_.load(), b_.load());
                std::fflush(stderr);
                std::_Exit(3);
            }
        }
    }
    std::chrono::milliseconds limit_;
    std::atomic<uint64_t> ticks_{0};
    std::atomic<const char *> what_{""};
    std::atomic<uint32_t> a_{0}, b_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

#endif
