// Shared by the reliability suites: each module under test loaded as a host
// loads it, a fixture over the modules, and a watchdog that fails a case
// that hangs.
#ifndef ICV_TESTS_RELIABILITY_SUPPORT_H
#define ICV_TESTS_RELIABILITY_SUPPORT_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "conversion_driver.h"
#include "guarded_buffer.h"
#include "loaded_module.h"
#include "module_list.h"
#include "text_forms.h"

// The entry points of a module under test (or of its reference build),
// loaded through the host library, and the facts of its forms.
inline icv_api module_api(const module_under_test &m, bool reference, std::string *error)
{
    icv_api api;
    const char *path = reference ? m.reference : m.path;
    if (const icvh_entries *e = load_module_entries(path, error)) {
        api.open_attr = e->icv_open_attr;
        api.iconv = e->icv_iconv;
        api.close = e->icv_close;
        api.iconvctl = e->icv_iconvctl;
        if (!e->icv_open_attr || !e->icv_iconvctl)
            *error = std::string(path) + " lacks _icv_open_attr or _icv_iconvctl";
    }
    set_form_facts(api, m.from_form(), m.to_form());
    return api;
}

// Fixture base of the suites whose parameter names a module (`module`):
// the loaded module's entry points and its two forms, or a failed test.
template <typename Param> class module_suite : public ::testing::TestWithParam<Param>
{
protected:
    void SetUp() override
    {
        m = this->GetParam().module;
        std::string error;
        api = module_api(*m, false, &error);
        ASSERT_TRUE(error.empty()) << error;
    }
    const module_under_test *m = nullptr;
    icv_api api;
    const text_form &src() const { return m->from_form(); }
    const text_form &dst() const { return m->to_form(); }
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
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one(); // a test does not wait out the watchdog's tick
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
        std::unique_lock<std::mutex> lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stop_; })) {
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
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false; // guarded by mutex_
    std::thread thread_;
};

#endif
