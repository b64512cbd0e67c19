// Helpers shared by the codec tests: byte buffers whose end is followed by an
// unreadable page, and the death-test pattern of a failed invariant.
#ifndef ICV_TESTS_CODEC_TEST_SUPPORT_H
#define ICV_TESTS_CODEC_TEST_SUPPORT_H

#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Places bytes right before a PROT_NONE page, so a codec that reads one byte
// beyond what it was given crashes instead of passing by luck.
class guarded_bytes
{
public:
    explicit guarded_bytes(const std::vector<unsigned char> &bytes)
    {
        page_ = (size_t)sysconf(_SC_PAGESIZE);
        void *p =
            mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::runtime_error("mmap failed");
        base_ = static_cast<unsigned char *>(p);
        mprotect(base_ + page_, page_, PROT_NONE);
        data_ = base_ + page_ - bytes.size();
        if (!bytes.empty())
            memcpy(data_, bytes.data(), bytes.size());
    }
    ~guarded_bytes() { munmap(base_, 2 * page_); }
    guarded_bytes(const guarded_bytes &) = delete;
    guarded_bytes &operator=(const guarded_bytes &) = delete;

    const unsigned char *data() const { return data_; }

private:
    size_t page_;
    unsigned char *base_;
    unsigned char *data_;
};

// The assertion report of `func` for the condition `text`, as a regex.
inline std::string assertion_pattern(const std::string &func, const std::string &text)
{
    std::string raw = func + ": Assertion `" + text + "' failed";
    std::string re;
    for (char c : raw) {
        if (strchr("\\^$.|?*+()[]{}", c))
            re += '\\';
        re += c;
    }
    return re;
}

// A sentinel that no codec operation stores, to tell "untouched" from "written".
inline constexpr uint32_t UNTOUCHED = 0x5A5A5A5Au;

#endif
