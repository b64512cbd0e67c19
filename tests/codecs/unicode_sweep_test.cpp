// Every Unicode scalar value through each of the five Unicode descriptors.
#include <errno.h>

#include <vector>

#include <gtest/gtest.h>

#include "codec_test_support.h"
#include "icv/generic_iconv.h"
#include "sweep_sample.h"
#include "unicode_codec_test_support.h"

namespace
{

class UnicodeSweep : public ::testing::TestWithParam<unicode_form>
{
};

INSTANTIATE_TEST_SUITE_P(forms, UnicodeSweep, ::testing::ValuesIn(UNICODE_FORMS),
                         unicode_form_test_name);

// The writer gives glibc's bytes (so no mark, the right order and surrogate
// pairs), the reader gives each value back from them, U+FEFF aside, and every
// proper prefix of a character is a cut.
TEST_P(UnicodeSweep, EveryScalarValueRoundTrips)
{
    const encoding_desc &desc = *GetParam().desc;
    ICV_SWEEP_SAMPLER(sample, 0, 0x10FFFF, telling_code_points());
    std::vector<uint32_t> scalars;
    for (uint32_t u = 0; u <= 0x10FFFF; u++)
        if ((u < 0xD800 || u > 0xDFFF) && sample.takes(u))
            scalars.push_back(u);

    const std::vector<unsigned char> bytes = write_all(desc, scalars);
    ASSERT_TRUE(bytes == glibc_converted(utf32be_bytes(scalars), GetParam().name, "UTF-32BE"));

    generic_iconv_state st{};
    size_t pos = 0;
    for (uint32_t u : scalars) {
        uint32_t inc = UNTOUCHED;
        int n = desc.read_char(&st, bytes.data() + pos, bytes.size() - pos, &inc);
        ASSERT_GT(n, 0) << std::hex << u;
        ASSERT_EQ(st._errno, 0) << std::hex << u;
        ASSERT_EQ(inc, u == 0xFEFF ? ICV_NO_CHAR : u) << std::hex << u;
        for (int cut = 1; cut < n; cut++) {
            uint32_t untouched = UNTOUCHED;
            ASSERT_EQ(desc.read_char(&st, bytes.data() + pos, (size_t)cut, &untouched), 0)
                << std::hex << u << " cut at " << cut;
            ASSERT_EQ(st._errno, EINVAL);
            ASSERT_EQ(untouched, UNTOUCHED);
            st._errno = 0;
        }
        pos += (size_t)n;
    }
    EXPECT_EQ(pos, bytes.size());
}

} // namespace
