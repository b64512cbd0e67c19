// Handles used on many threads at once, each thread with its own: every
// conversion must give what the same conversion gives on one thread. Also
// built to run under ThreadSanitizer (ICV_SANITIZE=thread, the tsan preset).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "raw_module.h"

namespace
{

using bytes = std::vector<unsigned char>;

// ASCII, CJK, the composed sequences and their base letters on their own,
// byte-order marks, characters without a Big5-HKSCS form, illegal units, and
// runs of plain ASCII and CJK.
bytes mixed_input()
{
    const uint16_t units[] = {
        'H',    'o',    'n',    'g',    ' ',    'K',    'o',    'n',    'g',
        0x9999, 0x6E2F, 0x4E00, 0x00EA, 0x0304, 0x00CA, 0x030C, 0x00EA, 'x',
        0x00CA, 0x00EA, 0x030C, 0xFEFF, 0x0304, 0xD800, 0x00E9, 0xFFFE, 0x20AC,
        0x3000, 0xFFFF, 0x00CA, 0x0304, 0x0000, 'e',    0xDFFF, 0x5341, 0x00EA,
    };
    bytes in;
    auto put = [&in](uint16_t u) {
        in.push_back((unsigned char)(u >> 8));
        in.push_back((unsigned char)u);
    };
    for (int repeat = 0; repeat < 8; repeat++) {
        for (uint16_t u : units)
            put(u);
        // Long runs of plain characters, as the batched path converts them.
        for (uint16_t i = 0; i < 48; i++)
            put((uint16_t)('a' + i % 26));
        for (uint16_t i = 0; i < 48; i++)
            put((uint16_t)(0x4E00 + i * 7));
    }
    return in;
}

// One conversion: flags, input chunk size and output room.
struct job {
    uint32_t flags;
    size_t in_step;
    size_t out_room;
};

struct outcome {
    bytes out;
    size_t count = 0; // sum of the results of the calls with input
    int err = 0;      // errno of a call that failed other than by E2BIG or a cut unit
    bool operator==(const outcome &) const = default;
};

// Opens, feeds the input `in_step` bytes at a time through an output buffer
// of `out_room` bytes, makes the end-of-input call and closes.
outcome run_job(const module_api &m, const job &j, const bytes &input)
{
    outcome o;
    void *cd = m.open_attr((int)j.flags, nullptr);
    if (cd == (void *)-1) {
        o.err = errno;
        return o;
    }
    std::vector<char> in(input.begin(), input.end());
    std::vector<char> buf(j.out_room);
    size_t pos = 0;
    size_t limit = std::min(j.in_step, in.size());
    for (int guard = 0; guard < 100000; guard++) {
        char *ip = in.data() + pos;
        size_t il = limit - pos;
        char *op = buf.data();
        size_t ol = buf.size();
        size_t r = m.iconv(cd, &ip, &il, &op, &ol);
        const int e = errno;
        o.out.insert(o.out.end(), buf.data(), op);
        pos = (size_t)(ip - in.data());
        if (r == (size_t)-1 && e == E2BIG)
            continue;
        if (r == (size_t)-1 && !(e == EINVAL && limit < in.size())) {
            o.err = e;
            break;
        }
        if (r != (size_t)-1)
            o.count += r;
        if (pos == in.size())
            break;
        limit = std::min(limit + j.in_step, in.size()); // more input, also after a cut unit
    }
    for (int guard = 0; guard < 1000; guard++) {
        char *op = buf.data();
        size_t ol = buf.size();
        size_t r = m.iconv(cd, nullptr, nullptr, &op, &ol);
        const int e = errno;
        o.out.insert(o.out.end(), buf.data(), op);
        if (r != (size_t)-1 || e != E2BIG) {
            if (r == (size_t)-1 && o.err == 0)
                o.err = e;
            break;
        }
    }
    m.close(cd);
    return o;
}

TEST(Threads, HandlesOnManyThreadsConvertAsOnOne)
{
    module_api m = load_module(ICV_TEST_TRANSLIT_MODULE);
    ASSERT_NE(m.so, nullptr) << m.error;
    const bytes input = mixed_input();
    const job jobs[] = {
        {CVB_ILLEGAL_SUBST, 1 << 20, 1 << 20},
        {CVB_ILLEGAL_TO_HEX | CVB_NONID_TO_HEX, 7, 16},
        {CVB_ILLEGAL_DROP | CVB_TRANSLIT, 3, 13},
        {CVB_ILLEGAL_SUBST | CVB_NONID_DROP, 2, 2},
    };
    const size_t n_jobs = sizeof jobs / sizeof jobs[0];

    std::vector<outcome> expected;
    for (const job &j : jobs) {
        expected.push_back(run_job(m, j, input));
        ASSERT_EQ(expected.back().err, 0) << "flags 0x" << std::hex << j.flags;
        ASSERT_FALSE(expected.back().out.empty());
    }

    const int n_threads = 16;
    const int rounds = 100;
    std::latch start(n_threads);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < n_threads; t++) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int i = 0; i < rounds; i++) {
                const size_t k = (size_t)(t + i) % n_jobs;
                if (!(run_job(m, jobs[k], input) == expected[k]))
                    mismatches++;
            }
        });
    }
    for (std::thread &th : threads)
        th.join();
    EXPECT_EQ(mismatches.load(), 0) << "of " << n_threads * rounds << " conversions";
    dlclose(m.so);
}

} // namespace
