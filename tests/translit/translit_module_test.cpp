// The built transliteration module, loaded as the engine loads it, and a
// conversion module built to load it.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <string>
#include <vector>

#include "generic_iconv/engine_internal.h"
#include "raw_module.h"

namespace
{

using code_points = std::vector<uint32_t>;
using bytes = std::vector<unsigned char>;

code_points ascii(const std::string &s)
{
    // Gives one code point per char. The text must be ASCII: where char is signed, a byte from
    // 0x80 up would widen to a value such as 0xFFFFFFE9.
    return code_points(s.begin(), s.end());
}

class TranslitModule : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        so = dlopen(ICV_TRANSLIT_SO, RTLD_LAZY | RTLD_LOCAL);
        ASSERT_NE(so, nullptr) << dlerror();
        fn = reinterpret_cast<icv_translit_fn>(dlsym(so, "transliterate"));
        ASSERT_NE(fn, nullptr);
    }
    static void TearDownTestSuite() { dlclose(so); }

    static void *so;
    static icv_translit_fn fn;
};

void *TranslitModule::so = nullptr;
icv_translit_fn TranslitModule::fn = nullptr;

TEST_F(TranslitModule, ExportsOnlyItsFunction)
{
    for (const char *name : {"translit_index", "translit_results", "find_code_pair"})
        EXPECT_EQ(dlsym(so, name), nullptr) << name;
}

TEST_F(TranslitModule, TransliteratesIntoWhatBig5HkscsHas)
{
    const struct {
        uint32_t in;
        code_points out;
    } cases[] = {
        {0x00A9, ascii("(C)")},
        {0x20AC, ascii("EUR")},
        {0x00BD, ascii(" 1/2 ")}, // glibc's second choice: U+2044 FRACTION SLASH has no code
        {0x00E7, ascii("c")},
        {0x00A0, ascii(" ")},
        {0x7232, {0x70BA}},   // not the first choice U+4E3A, which has no code
        {0x1E9B, ascii("s")}, // translit_combining's U+017F has no code; neutral's s
        {0x0300, {}},         // combining marks are left out
        {0xFB01, ascii("fi")},
        {0x1D400, ascii("A")}, // MATHEMATICAL BOLD CAPITAL A
        {0x2122, ascii("(TM)")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << c.in);
        // The engine's array, marked so that a write beyond the result shows.
        code_points out(ICV_TRANSLIT_MAX, 0xDEADBEEF);
        size_t len = 12345;
        ASSERT_NE(fn(out.data(), &len, &c.in, sizeof c.in), 0);
        ASSERT_EQ(len, c.out.size() * sizeof(uint32_t));
        EXPECT_EQ(code_points(out.begin(), out.begin() + c.out.size()), c.out);
        EXPECT_EQ(out[c.out.size()], 0xDEADBEEF);
    }
}

TEST_F(TranslitModule, HasNothingForOtherInput)
{
    const struct {
        code_points in;
        const char *why;
    } cases[] = {
        {{0x00A2}, "CENT SIGN: Big5-HKSCS has it"},
        {{0x0E01}, "THAI CHARACTER KO KAI: no rule"},
        {{0xAC00}, "a Hangul syllable: no jamo in Big5-HKSCS"},
        {{0x00A9, 0x00A9}, "two code points"},
        {{}, "nothing"},
    };
    for (const auto &c : cases) {
        code_points out(ICV_TRANSLIT_MAX, 0xDEADBEEF);
        size_t len = 12345;
        EXPECT_EQ(fn(out.data(), &len, c.in.data(), c.in.size() * sizeof(uint32_t)), 0) << c.why;
        EXPECT_EQ(len, 12345u) << c.why;
        EXPECT_EQ(out[0], 0xDEADBEEF) << c.why;
    }
}

TEST(TranslitConversion, ModuleLoadingItConvertsWithCvbTranslit)
{
    module_api mod = load_module(ICV_TRANSLIT_CONVERSION_MODULE);
    ASSERT_NE(mod.so, nullptr) << mod.error;
    // "© € ½ ç NBSP 爲" in UCS-2BE.
    const bytes in = {0x00, 0xA9, 0x00, 0x20, 0x20, 0xAC, 0x00, 0x20, 0x00, 0xBD, 0x00,
                      0x20, 0x00, 0xE7, 0x00, 0x20, 0x00, 0xA0, 0x00, 0x20, 0x72, 0x32};
    const std::string translit = "(C) EUR  1/2  c   \xAC\xB0";
    const struct {
        uint32_t flags;
        std::string out;
        size_t result;
    } cases[] = {
        {CVB_TRANSLIT, translit, 6},
        {0, "? ? ? ? ? ?", 6},
        {CVB_TRANSLIT | CVB_NONID_DROP, "     ", 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags);
        void *cd = mod.open_attr((int)c.flags, nullptr);
        ASSERT_NE(cd, (void *)-1);
        call_result r = convert_once(mod, cd, in, 64);
        EXPECT_EQ(r.err, 0);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.out, bytes(c.out.begin(), c.out.end()));
        EXPECT_EQ(r.consumed, in.size());
        mod.close(cd);
    }
}

} // namespace
