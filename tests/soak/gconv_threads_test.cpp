// The gconv adapter under glibc's iconv(3) from 8 threads at once, each with
// descriptors of its own, on every direction the adapter serves: every
// thread, handing the input over in pieces of its own sizes, gets what one
// thread alone gets.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <iostream>
#include <latch>
#include <thread>

#include "glibc_iconv.h"
#include "random_texts.h"
#include "text_forms.h"

namespace
{

// Before glibc reads its configuration (at the first iconv_open).
const bool environment_set = [] {
    setenv("GCONV_PATH", ICV_TEST_GCONV_DIR, 1);
    return true;
}();

constexpr int THREADS = 8;
constexpr int ROUNDS = 20;
constexpr size_t TEXTS = 64;
constexpr size_t LONGEST_TEXT = 40;

struct direction {
    const char *from, *to;
    bool decodes;
};
// Names the direction in test output instead of its bytes.
void PrintTo(const direction &d, std::ostream *os)
{
    *os << d.from << " -> " << d.to;
}

const direction DIRECTIONS[] = {
    {"UCS-2BE", "BIG5-HKSCS2008", false},
    {"UTF-8", "BIG5-HKSCS2008", false},
    {"BIG5-HKSCS2008", "UTF-8", true},
};

std::string direction_name(const ::testing::TestParamInfo<direction> &info)
{
    std::string s = std::string(info.param.from) + "_to_" + info.param.to;
    for (char &c : s)
        if (c == '-')
            c = '_';
    return s;
}

// Texts of the direction's source; `plane2`: with characters beyond the BMP.
std::vector<bytes> texts_of(const direction &d, bool plane2)
{
    random_texts r(0x7E475 + (uint64_t)d.decodes);
    std::vector<bytes> texts;
    const text_form &source = form_named(d.from);
    const std::vector<uint32_t> keys = kept(
        data_file_keys(), [&](uint32_t cp) { return source.has(cp) && (plane2 || cp <= 0xFFFF); });
    for (size_t i = 0; i < TEXTS; i++)
        texts.push_back(d.decodes ? r.big5_codes(data_file_codes(), LONGEST_TEXT)
                                  : source.text(r.code_points(keys, LONGEST_TEXT)));
    return texts;
}

class GconvThreads : public ::testing::TestWithParam<direction>
{
};

TEST_P(GconvThreads, EachThreadConvertsAsOneThreadAlone)
{
    const direction &d = GetParam();
    ASSERT_TRUE(environment_set);
    std::vector<bytes> texts, expected;
    {
        glibc_descriptor cd(d.to, d.from);
        if (!cd.ok() && d.decodes)
            GTEST_SKIP() << "the gconv adapter does not decode in this build: glibc has no "
                         << d.from << " to " << d.to;
        ASSERT_TRUE(cd.ok()) << "iconv_open " << d.from << " to " << d.to << ": "
                             << strerror(errno);
        // Encoding from a form beyond UCS-2, glibc reaches plane 2 only when
        // the adapter serves its internal form, not through UCS-2BE.
        const text_form &source = form_named(d.from);
        const bool plane2 = d.decodes || (source.has(0x20021) &&
                                          iconv_pieces(cd.get(), source.text({0x20021})).err == 0);
        if (!plane2 && source.has(0x20021))
            std::cout << "no plane 2 from " << d.from << ": the adapter serves only UCS-2BE\n";
        texts = texts_of(d, plane2);
        for (const bytes &t : texts) {
            const iconv_outcome o = iconv_pieces(cd.get(), t);
            ASSERT_EQ(o.err, 0) << "input " << hex_of(t);
            expected.push_back(o.out);
        }
    }

    std::latch start(THREADS);
    std::vector<size_t> differing(THREADS), failed_opens(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; t++)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int round = 0; round < ROUNDS; round++) {
                glibc_descriptor cd(d.to, d.from);
                if (!cd.ok()) {
                    failed_opens[t]++;
                    continue;
                }
                for (size_t i = 0; i < texts.size(); i++) {
                    const size_t chunk = 1 + (t + round + i) % 11;
                    const size_t room = 8 + (3 * t + i) % 16;
                    if (iconv_pieces(cd.get(), texts[i], chunk, room).out != expected[i])
                        differing[t]++;
                }
            }
        });
    for (std::thread &t : threads)
        t.join();
    for (int t = 0; t < THREADS; t++) {
        EXPECT_EQ(failed_opens[t], 0u) << "thread " << t;
        EXPECT_EQ(differing[t], 0u) << "thread " << t << ": texts converted otherwise";
    }
}

INSTANTIATE_TEST_SUITE_P(adapter, GconvThreads, ::testing::ValuesIn(DIRECTIONS), direction_name);

} // namespace
