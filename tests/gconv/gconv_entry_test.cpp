// The adapter's gconv entry points called directly, the way glibc calls them,
// for what iconv(3) does not show: the names gconv_init accepts, what a call
// reports in the step data, and the re-entrant call that writes at
// *outbufstart (glibc's transliteration makes such calls).
#include <dlfcn.h>
#include <gconv.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "gconv_test_support.h"

using namespace gconv_test;

namespace
{

namespace fs = std::filesystem;

// Runs during static initialization, before any test body, and the final argument 1 replaces an
// inherited value, so the tests start from the same setting whatever the caller's environment
// holds.
const bool environment_set = [] {
    setenv("ICV_MODULE_PATH", "", 1);
    return true;
}();

// Owns one loaded copy of the adapter and its three entry points. If dlopen fails, all the
// pointers are null, so tests assert on them before the first call.
struct adapter {
    explicit adapter(const char *path = ICV_TEST_GCONV_ADAPTER)
        : so(dlopen(path, RTLD_NOW | RTLD_LOCAL))
    {
    }
    // Must stay declared before the function pointers: members are initialized in declaration
    // order, and their initializers read this handle.
    void *so;
    __gconv_fct gconv = so ? reinterpret_cast<__gconv_fct>(dlsym(so, "gconv")) : nullptr;
    __gconv_init_fct init =
        so ? reinterpret_cast<__gconv_init_fct>(dlsym(so, "gconv_init")) : nullptr;
    __gconv_end_fct end = so ? reinterpret_cast<__gconv_end_fct>(dlsym(so, "gconv_end")) : nullptr;
    ~adapter()
    {
        if (so)
            dlclose(so);
    }
};

/* A step as glibc sets it up, and one descriptor's data for it. */
struct open_step {
    // Borrowed, not owned. The adapter has to outlive this object, whose destructor still calls
    // into the library; declaring the adapter first in a test ensures that.
    const adapter &a;
    // Writable copies of the names, because the step's name fields are plain char pointers. The
    // step and its data point into this object, so it must stay where it was built.
    char from[32];
    char to[32];
    __gconv_step step{};
    __mbstate_t state{};
    __gconv_step_data data{};
    unsigned char buf[32] = {};
    int init_status;

    explicit open_step(const adapter &ad, const char *from_name = "UNICODEBIG//",
                       const char *to_name = "BIG5-HKSCS2008//")
        : a(ad)
    {
        snprintf(from, sizeof from, "%s", from_name);
        snprintf(to, sizeof to, "%s", to_name);
        step.__from_name = from;
        step.__to_name = to;
        // The names must be in the step by now, since gconv_init chooses by them. The status is
        // kept for the tests and for the destructor.
        init_status = a.init(&step);
        data.__outbuf = buf;
        data.__outbufend = buf + sizeof buf;
        // As the last step, the conversion leaves its bytes in buf and moves data.__outbuf past
        // them instead of calling a following step. The tests measure output by that pointer.
        data.__flags = __GCONV_IS_LAST;
        data.__statep = &state;
    }
    ~open_step()
    {
        // A refused step was never set up, so only a successful init is paired with gconv_end.
        if (init_status == __GCONV_OK)
            a.end(&step);
    }
    // One call without a flush. A null outbufstart selects the normal output position. The
    // returned end points into the caller's string, so it is usable only while that string lives.
    int convert(const std::string &in, unsigned char **outbufstart, size_t *irreversible,
                const unsigned char **end_of_input)
    {
        const auto *p = reinterpret_cast<const unsigned char *>(in.data());
        const int status =
            a.gconv(&step, &data, &p, p + in.size(), outbufstart, irreversible, 0, 0);
        *end_of_input = p;
        return status;
    }
    bool state_is_initial() const
    {
        const __mbstate_t zero{};
        return memcmp(&state, &zero, sizeof state) == 0;
    }
};

std::string written(const unsigned char *from, const unsigned char *to)
{
    return std::string(reinterpret_cast<const char *>(from), static_cast<size_t>(to - from));
}

} // namespace

TEST(GconvEntry, InitAcceptsOnlyItsConversions)
{
    adapter a;
    ASSERT_TRUE(a.gconv && a.init && a.end) << dlerror();
    // Accepted rows with the buffer sizes glibc is told: bytes of one source
    // character (least, most) and of what one character produces (least, most:
    // twice the target's longest character, a composed code being two).
    const struct {
        const char *from, *to;
        int status;
        int needed[4];
    } rows[] = {
        {"UNICODEBIG//", "BIG5-HKSCS2008//", __GCONV_OK, {2, 2, 1, 4}},
        {"INTERNAL", "BIG5-HKSCS2008//", __GCONV_OK, {4, 4, 1, 4}},
        {"BIG5-HKSCS2008//", "INTERNAL", __GCONV_OK, {1, 2, 4, 8}},
        {"BIG5-HKSCS2008//", "ISO-10646/UTF8/", __GCONV_OK, {1, 2, 1, 8}},
        {"BIG5-HKSCS2008//", "UTF-32BE//", __GCONV_OK, {1, 2, 4, 8}},
        {"BIG5-HKSCS2008//", "UNICODEBIG//", __GCONV_NOCONV, {}},
        {"BIG5-HKSCS2008//", "UCS-4//", __GCONV_NOCONV, {}},
        // The opt-in registration's name, glibc's alias BIG5-HKSCS//; its
        // module BIG5HKSCS// stays glibc's.
        {"UNICODEBIG//", "BIG5-HKSCS//", __GCONV_OK, {2, 2, 1, 4}},
        {"INTERNAL", "BIG5-HKSCS//", __GCONV_OK, {4, 4, 1, 4}},
        {"BIG5-HKSCS//", "ISO-10646/UTF8/", __GCONV_OK, {1, 2, 1, 8}},
        {"BIG5-HKSCS//", "INTERNAL", __GCONV_OK, {1, 2, 4, 8}},
        {"UNICODEBIG//", "BIG5HKSCS//", __GCONV_NOCONV, {}},
        {"BIG5HKSCS//", "INTERNAL", __GCONV_NOCONV, {}},
        {"INTERNAL", "UNICODEBIG//", __GCONV_NOCONV, {}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.from) + " -> " + r.to);
        open_step s(a, r.from, r.to);
        EXPECT_EQ(s.init_status, r.status);
        if (r.status == __GCONV_OK) {
            const int needed[4] = {s.step.__min_needed_from, s.step.__max_needed_from,
                                   s.step.__min_needed_to, s.step.__max_needed_to};
            EXPECT_TRUE(std::equal(needed, needed + 4, r.needed));
            EXPECT_EQ(s.step.__stateful, 1);
        }
    }
}

TEST(GconvEntry, CallReportsOutputCountsAndState)
{
    adapter a;
    // In the second row both U+2028 and the lone surrogate D800 are skipped, so all 8 bytes are
    // consumed and 2 are counted, yet the status is still an error. In the first row the call
    // stops after the 2 bytes of "A".
    const struct {
        const char *what;
        int flags;
        std::string in;
        int status;
        size_t consumed;
        std::string written;
        size_t irreversible;
    } rows[] = {
        {"no form: an error at it", 0, ucs2be({0x0041, 0x2028, 0x00EA}), __GCONV_ILLEGAL_INPUT, 2,
         "A", 0},
        {"ignored: skipped, counted, still reported", __GCONV_IGNORE_ERRORS,
         ucs2be({0x0041, 0x2028, 0xD800, 0x00EA}), __GCONV_ILLEGAL_INPUT, 8, "A", 2},
        {"transliterated: replaced, counted", __GCONV_TRANSLIT, ucs2be({0x0041, 0x2028, 0x00EA}),
         __GCONV_EMPTY_INPUT, 6, "A?", 1},
        {"both: the transliteration wins", __GCONV_TRANSLIT | __GCONV_IGNORE_ERRORS,
         ucs2be({0x0041, 0x2028, 0x00EA}), __GCONV_EMPTY_INPUT, 6, "A?", 1},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        open_step s(a);
        ASSERT_EQ(s.init_status, __GCONV_OK);
        s.data.__flags |= r.flags;
        // Starts above zero to show that the call adds to the caller's count and does not
        // overwrite it: the row with two skipped characters ends at 7.
        size_t irreversible = 5;
        const unsigned char *end;
        EXPECT_EQ(s.convert(r.in, nullptr, &irreversible, &end), r.status);
        EXPECT_EQ(end - reinterpret_cast<const unsigned char *>(r.in.data()),
                  static_cast<ptrdiff_t>(r.consumed));
        EXPECT_EQ(written(s.buf, s.data.__outbuf), r.written);
        EXPECT_EQ(irreversible, 5 + r.irreversible);
        // The counter rises even when the call ends in an error, and the flush below raises it
        // again.
        EXPECT_EQ(s.data.__invocation_counter, 1);
        // A letter (U+00EA) waits only where the input ended on it.
        const bool waits = r.consumed == r.in.size();
        EXPECT_EQ(s.state_is_initial(), !waits);

        // Saved because the flush moves __outbuf; the bytes between the two positions are the
        // flush's own output.
        unsigned char *const before_flush = s.data.__outbuf;
        // Null input with the flush argument 1 ends the text: a waiting U+00EA comes out alone as
        // 88 A7 and the state returns to initial. With nothing waiting, no bytes are written.
        EXPECT_EQ(a.gconv(&s.step, &s.data, nullptr, nullptr, nullptr, &irreversible, 1, 0),
                  __GCONV_OK);
        EXPECT_EQ(written(before_flush, s.data.__outbuf), waits ? bytes({0x88, 0xA7}) : "");
        EXPECT_EQ(s.data.__invocation_counter, 2);
        EXPECT_TRUE(s.state_is_initial());
        EXPECT_EQ(irreversible, 5 + r.irreversible);
    }
}

TEST(GconvEntry, ReentrantCallWritesAtOutbufstart)
{
    adapter a;
    open_step s(a);
    ASSERT_EQ(s.init_status, __GCONV_OK);
    unsigned char other[8] = {};
    // Both input and output: it names where to write, and the call leaves it just past the last
    // byte written.
    unsigned char *start = other;
    size_t irreversible = 0;
    const unsigned char *end;
    EXPECT_EQ(s.convert(ucs2be({0x0041, 0x00EA, 0x0304}), &start, &irreversible, &end),
              __GCONV_EMPTY_INPUT);
    // U+00EA followed by U+0304 becomes the single code 88 A3, not the 88 A7 of the letter alone,
    // so three bytes are expected.
    EXPECT_EQ(written(other, start), bytes({0x41, 0x88, 0xA3}));
    EXPECT_EQ(s.data.__outbuf, s.buf); // the step's own output position is not moved
}

TEST(GconvEntry, InitRefusesAModuleNotOfThisEngine)
{
    // Installations laid out as the build's, each with its own file where the
    // module belongs (the dynamic loader keeps a path it loaded once). The
    // module search path must not matter.
    char tmpl[] = "/tmp/icv-gconv-entry-XXXXXX";
    // mkdtemp replaces the X characters in place, so the array must be writable and root can be
    // taken from it only afterwards.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path root = tmpl;
    // Names the folder of the real module, so the first two rows would be accepted if init
    // consulted this variable.
    setenv("ICV_MODULE_PATH", fs::path(ICV_TEST_MODULE_PATH).parent_path().c_str(), 1);
    const struct {
        const char *what;
        std::string file; // placed as the module; empty: none
        int status;
    } rows[] = {
        {"no module", "", __GCONV_NOCONV},
        {"a module of another engine", ICV_FAKE_MODULE_DIR "/TEST-IN%TEST-OUT.so", __GCONV_NOCONV},
        {"the module", ICV_TEST_MODULE_PATH, __GCONV_OK},
    };
    int n = 0;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        const fs::path install = root / std::to_string(n++);
        fs::create_directories(install / "gconv");
        fs::create_directories(install / "modules");
        const fs::path adapter_copy = install / "gconv" / "BIG5-HKSCS2008.so";
        fs::copy_file(ICV_TEST_GCONV_ADAPTER, adapter_copy);
        // With no file named, the modules folder exists but stays empty.
        if (!r.file.empty())
            fs::copy_file(r.file, install / "modules" / "UCS-2BE%BIG5-HKSCS2008.so");
        adapter a(adapter_copy.c_str());
        ASSERT_TRUE(a.init) << dlerror();
        open_step s(a);
        EXPECT_EQ(s.init_status, r.status);
    }
    // Puts back the value set at start-up, so tests running later in this process do not see the
    // real module's folder.
    setenv("ICV_MODULE_PATH", "", 1);
    fs::remove_all(root);
}
