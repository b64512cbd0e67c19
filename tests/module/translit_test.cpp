// The transliteration hook, through a test build of the module whose
// transliteration module is test_translit.cpp (its answer chosen by the
// environment variable ICV_TEST_TRANSLIT).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "raw_module.h"

namespace
{

using bytes = std::vector<unsigned char>;

const bytes a_macron_b = {0x00, 0x41, 0x03, 0x04, 0x00, 0x42}; // A U+0304 B

bytes ascii(const std::string &s)
{
    return bytes(s.begin(), s.end());
}

bytes concat(std::initializer_list<bytes> parts)
{
    bytes all;
    for (const bytes &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Whether the loader holds the test transliteration module at all.
bool translit_loaded()
{
    void *probe = dlopen(ICV_TEST_TRANSLIT_SO, RTLD_NOW | RTLD_NOLOAD);
    if (probe == nullptr)
        return false;
    dlclose(probe);
    return true;
}

// The test transliteration module's call count; it is loaded only while a handle is open.
int translit_calls()
{
    void *probe = dlopen(ICV_TEST_TRANSLIT_SO, RTLD_NOW | RTLD_NOLOAD);
    if (probe == nullptr)
        return -1;
    const int *calls = (const int *)dlsym(probe, "icv_test_translit_calls");
    int n = calls ? __atomic_load_n(calls, __ATOMIC_RELAXED) : -1;
    dlclose(probe);
    return n;
}

class TranslitTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        mod = load_module(ICV_TEST_TRANSLIT_MODULE);
        ASSERT_NE(mod.so, nullptr) << ICV_TEST_TRANSLIT_MODULE << ": " << mod.error;
    }
    void TearDown() override { unsetenv("ICV_TEST_TRANSLIT"); }

    static void set_mode(const char *mode) { setenv("ICV_TEST_TRANSLIT", mode, 1); }

    static module_api mod;
};

module_api TranslitTest::mod;

struct translit_case {
    const char *mode;
    uint32_t flags;
    bytes in;
    bytes out;
    size_t result;
    int calls; // how often the function is called
};

TEST_F(TranslitTest, OutputCallsAndFallbacks)
{
    const uint32_t T = CVB_TRANSLIT;
    const bytes fallback = {0x41, 0x3F, 0x42};
    const translit_case cases[] = {
        {"ab", T, a_macron_b, {0x41, 0x41, 0x42, 0x42}, 1, 1},
        {"pinc", T, a_macron_b, {0x41, 0x88, 0xA3, 0x42}, 1, 1},
        {"full", T, a_macron_b, concat({{0x41}, bytes(256, 0x41), {0x42}}), 1, 1},
        {"empty", T, a_macron_b, {0x41, 0x42}, 1, 1},
        // No usable answer: the replacement character instead.
        {"zero", T, a_macron_b, fallback, 1, 1},
        {"unconvertible", T, a_macron_b, fallback, 1, 1},
        {"bad_pinc", T, a_macron_b, fallback, 1, 1},
        {"oversized", T, a_macron_b, fallback, 1, 1},
        {"huge", T, a_macron_b, fallback, 1, 1},
        {"odd", T, a_macron_b, fallback, 1, 1},
        {"unchanged", T, a_macron_b, fallback, 1, 1},
        // Once per non-identical character.
        {"ab", T, concat({a_macron_b, {0x03, 0x04}}), {0x41, 0x41, 0x42, 0x42, 0x41, 0x42}, 2, 2},
        // Dropping and hex strings win over transliteration.
        {"ab", T | CVB_NONID_DROP, a_macron_b, {0x41, 0x42}, 1, 0},
        {"ab", T | CVB_NONID_TO_HEX, a_macron_b, concat({{0x41}, ascii("NI--03NI--04"), {0x42}}), 1,
         0},
        {"ab", T | CVB_NONID_DROP | CVB_NONID_TO_HEX, a_macron_b, {0x41, 0x42}, 1, 0},
        // Not called without the flag, nor for convertible or illegal characters.
        {"ab", 0, a_macron_b, fallback, 1, 0},
        {"ab", CVB_STR_SKIP_NUL | CVB_ILLEGAL_SUBST | CVB_ILLEGAL_DROP | CVB_ILLEGAL_TO_HEX,
         a_macron_b, fallback, 1, 0},
        {"ab", T, {0x00, 0x41, 0x4E, 0x00}, {0x41, 0xA4, 0x40}, 0, 0},
        {"ab", T | CVB_ILLEGAL_SUBST, {0x00, 0x41, 0xD8, 0x00, 0x00, 0x42}, fallback, 0, 0},
    };
    for (const translit_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", flags 0x" << std::hex << c.flags
                                        << ", case " << std::dec << (&c - cases));
        set_mode(c.mode);
        void *cd = mod.open_attr((int)c.flags, nullptr);
        ASSERT_NE(cd, (void *)-1);
        const int calls_before = translit_calls();
        call_result r = convert_once(mod, cd, c.in, 1024);
        EXPECT_EQ(r.err, 0);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.consumed, c.in.size());
        EXPECT_EQ(translit_calls() - calls_before, c.calls);
        mod.close(cd);
    }
}

TEST_F(TranslitTest, NoRoomForTheTransliterationLeavesTheCharacterUnconsumed)
{
    void *cd = mod.open_attr((int)CVB_TRANSLIT, nullptr);
    ASSERT_NE(cd, (void *)-1);

    // A fits, A B of U+0304 does not: nothing of it is written.
    call_result r = convert_once(mod, cd, a_macron_b, 2);
    EXPECT_EQ(r.result, (size_t)-1);
    EXPECT_EQ(r.err, E2BIG);
    EXPECT_EQ(r.out, bytes({0x41}));
    EXPECT_EQ(r.consumed, 2u);

    // Repeated from there with room, the whole transliteration is written.
    r = convert_once(mod, cd, bytes(a_macron_b.begin() + 2, a_macron_b.end()), 8);
    EXPECT_EQ(r.err, 0);
    EXPECT_EQ(r.result, 1u);
    EXPECT_EQ(r.out, bytes({0x41, 0x42, 0x42}));
    mod.close(cd);
}

TEST_F(TranslitTest, EachHandleHoldsItsOwnReferenceToTheTransliterationModule)
{
    ASSERT_FALSE(translit_loaded()) << "something else holds the transliteration module";
    for (bool first_closed_first : {true, false}) {
        SCOPED_TRACE(first_closed_first ? "first handle closed first"
                                        : "second handle closed first");
        void *cd[2] = {mod.open_attr((int)CVB_TRANSLIT, nullptr),
                       mod.open_attr((int)CVB_TRANSLIT, nullptr)};
        ASSERT_NE(cd[0], (void *)-1);
        ASSERT_NE(cd[1], (void *)-1);
        void *closed = first_closed_first ? cd[0] : cd[1];
        void *kept = first_closed_first ? cd[1] : cd[0];

        mod.close(closed);
        ASSERT_TRUE(translit_loaded());
        call_result r = convert_once(mod, kept, a_macron_b, 16);
        EXPECT_EQ(r.out, bytes({0x41, 0x41, 0x42, 0x42}));
        EXPECT_EQ(r.result, 1u);

        mod.close(kept);
        EXPECT_FALSE(translit_loaded()) << "a close did not release its reference";
    }
}

} // namespace
