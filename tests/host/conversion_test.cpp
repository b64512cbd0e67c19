// Conversions through the host: flags reach the module, calls pass through
// restartably, and the built module converts as the encodings say.
#include <errno.h>

#include <string>

#include <gtest/gtest.h>

#include "host_test_support.h"
#include "icv/host.h"
#include "icv/host.hpp"

namespace
{

using namespace host_test;
using icv::host::converter;
using icv::host::open_options;

const std::string from_ucs2 = "UCS-2BE";
const std::string to_big5 = "BIG5-HKSCS2008";

// Builds the string from a list with a known length, because a string literal would be cut at its
// first zero byte and most UCS-2BE text here contains some.
std::string bytes(std::initializer_list<unsigned char> b)
{
    return std::string(b.begin(), b.end());
}

// Converts all of `in` in one call and ends the input; "" plus `err` on failure.
struct outcome {
    // Whatever was written before an error stays here too: 00 41 D8 00 gives "A" together with
    // EILSEQ.
    std::string out;
    int err = 0;
    std::size_t count = 0;
    std::size_t in_left = 0;
};
// Runs one convert call and, if it succeeds, the end-of-input call into the same buffer. The input
// must fit the room in one go, since nothing is retried on E2BIG.
outcome convert_all(converter &conv, const std::string &in, std::size_t room = 64)
{
    outcome r;
    std::string buf(room, '\0');
    const char *p = in.data();
    std::size_t left = in.size();
    char *o = buf.data();
    std::size_t o_left = room;
    const icv::host::step s = conv.convert(p, left, o, o_left);
    r.err = s.error;
    r.count = s.non_identical;
    r.in_left = left;
    // After an error the input is not finished, so ending it would add output that the failing
    // call did not produce.
    if (s)
        conv.finish(o, o_left);
    // o_left has been lowered by both calls, so the difference covers the converted text and
    // anything the end of input released.
    r.out.assign(buf.data(), room - o_left);
    return r;
}

TEST(HostConversion, FlagsReachTheModuleWithOrWithoutOpenAttr)
{
    for (const char *from : {"TEST-IN", "NO-ATTR"}) {
        // The extra bit beside the named flag must come back as well, which shows that the whole
        // word is passed on. The later set_flags then replaces the word rather than adding to it.
        converter conv("TEST-OUT", from, open_options{fake_dir, CVB_ILLEGAL_SUBST | 0x10000});
        EXPECT_EQ(conv.flags(), CVB_ILLEGAL_SUBST | 0x10000) << from;
        conv.set_flags(CVB_NONID_DROP);
        EXPECT_EQ(conv.flags(), CVB_NONID_DROP) << from;
    }
}

TEST(HostConversion, PendingOutputIsWrittenByTheEndOfInputCall)
{
    converter conv("TEST-OUT", "TEST-IN", open_options{fake_dir, 0});
    // The test module holds a backslash back until the end of input and counts each question mark
    // as not identical, hence a count of 1 and a backslash that appears only through finish.
    const outcome r = convert_all(conv, "ab?\\");
    EXPECT_EQ(r.err, 0);
    EXPECT_EQ(r.count, 1u);
    EXPECT_EQ(r.out, "ab?\\");

    // With no room the end-of-input call keeps it for a retry.
    const char *p = "\\";
    std::size_t left = 1;
    char buf[4];
    char *o = buf;
    std::size_t room = 0;
    // Succeeds with no room at all, because the module takes the backslash into its state and
    // writes nothing yet.
    ASSERT_TRUE(conv.convert(p, left, o, room));
    EXPECT_EQ(conv.finish(o, room).error, E2BIG);
    // Only the room changes; o was not moved by the failed attempt, so the retry writes the one
    // byte at the start of buf.
    room = sizeof buf;
    EXPECT_TRUE(conv.finish(o, room));
    EXPECT_EQ(std::string(buf, o), "\\");
}

// Checks the errno of each refusal. errno is cleared before each call so that a value left by the
// one before cannot satisfy the check.
TEST(HostConversion, BadHandlesAndArgumentsAreRefused)
{
    char *in = nullptr;
    std::size_t n = 0;
    errno = 0;
    EXPECT_EQ(icvh_iconv(nullptr, &in, &n, &in, &n), (size_t)-1);
    EXPECT_EQ(errno, EBADF);
    errno = 0;
    EXPECT_EQ(icvh_close(nullptr), -1);
    EXPECT_EQ(errno, EBADF);
    int word = 0;
    errno = 0;
    EXPECT_EQ(icvh_ctl(nullptr, CVCTL_GET_FLAGS, &word), -1);
    EXPECT_EQ(errno, EBADF);

    icvh_t cd = icvh_open_in("TEST-OUT", "TEST-IN", fake_dir.c_str(), 0);
    ASSERT_NE(cd, nullptr) << icvh_error();
    errno = 0;
    // Here the handle is good and the missing argument is the error, so EINVAL is expected instead
    // of EBADF.
    EXPECT_EQ(icvh_ctl(cd, CVCTL_GET_FLAGS, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(icvh_close(cd), 0);

    errno = 0;
    // A slash in an encoding name would let it lead out of the module directory when the file name
    // is built from it.
    EXPECT_EQ(icvh_open_in("TEST-OUT", "../TEST-IN", fake_dir.c_str(), 0), nullptr);
    EXPECT_EQ(errno, EINVAL);
    std::size_t in_left = 1, out_left = 1;
    char c = 'x';
    errno = 0;
    // The same module opens normally in the flags test above; only the one-shot conversion is not
    // supported by it.
    EXPECT_EQ(
        icvh_iconvstr("TEST-OUT", "NO-ATTR", fake_dir.c_str(), "a", &in_left, &c, &out_left, 0),
        (size_t)-1);
    EXPECT_EQ(errno, ENOTSUP);
}

TEST(HostConversion, AModuleThatMisreportsIsRefusedWithItsOwnError)
{
    // The first letter of each input selects the way the module misbehaves, and the text in how
    // must follow the common prefix of the error message.
    const struct {
        const char *what;
        std::string in;
        const char *how;
    } rows[] = {
        {"output beyond the buffer", "Oabc", "the output pointer or count left the output buffer"},
        {"input pointer and count disagree", "Iabc",
         "the input pointer or count left the input buffer"},
        {"success with input left", "Sabc", "it reported success with input left"},
        {"failure without errno", "Eabc", "it failed without setting errno"},
        {"a count beyond the input", "Cabc",
         "it counted more characters not converted identically than it took bytes of input"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        // Each row needs its own handle, because one breach makes a handle refuse all later calls.
        icvh_t cd = icvh_open_in("TEST-OUT", "BREAKS-CONTRACT", fake_dir.c_str(), 0);
        ASSERT_NE(cd, nullptr) << icvh_error();
        char out[8];
        char *i = const_cast<char *>(r.in.data()), *o = out;
        std::size_t il = r.in.size(), ol = sizeof out;
        errno = 0;
        EXPECT_EQ(icvh_iconv(cd, &i, &il, &o, &ol), (size_t)-1);
        EXPECT_EQ(errno, EIO);
        EXPECT_NE(std::string(icvh_error())
                      .find("module '" + fake_dir +
                            "/BREAKS-CONTRACT%TEST-OUT.so' broke the "
                            "conversion contract: " +
                            r.how),
                  std::string::npos)
            << icvh_error();
        const char *broken = icvh_broken(cd);
        ASSERT_NE(broken, nullptr);
        // The handle keeps the message itself, so a caller can still ask for the reason later.
        // With a std::string on one side, this compares text and not pointers.
        EXPECT_EQ(broken, std::string(icvh_error()));
        // Nothing of what the module claimed reaches the caller.
        EXPECT_EQ(i, r.in.data());
        EXPECT_EQ(il, r.in.size());
        EXPECT_EQ(o, out);
        EXPECT_EQ(ol, sizeof out);
        // The handle is not trusted again, not even with good input.
        std::string good = "abc";
        // Only the input is set anew; o and ol still describe the whole empty buffer, as just
        // checked. With good input and enough room, the second EIO can come only from the earlier
        // breach.
        i = good.data();
        il = good.size();
        errno = 0;
        EXPECT_EQ(icvh_iconv(cd, &i, &il, &o, &ol), (size_t)-1);
        EXPECT_EQ(errno, EIO);
        icvh_close(cd);
    }

    // The one-shot path has no handle and is checked separately. Note the order of the names:
    // icvh_module_find takes the source encoding first, icvh_open_in the target first.
    icvh_module *m = icvh_module_find("BREAKS-CONTRACT", "TEST-OUT", fake_dir.c_str());
    ASSERT_NE(m, nullptr) << icvh_error();
    // Both inputs are three bytes long, and after the refusal both counts must still be what the
    // caller passed in.
    for (const char *in : {"abc", "Cbc"}) {
        SCOPED_TRACE(in);
        char out[8];
        std::size_t in_left = 3, out_left = sizeof out;
        errno = 0;
        EXPECT_EQ(icvh_module_iconvstr(m, in, &in_left, out, &out_left, 0), (size_t)-1);
        EXPECT_EQ(errno, EIO);
        EXPECT_EQ(in_left, 3u);
        EXPECT_EQ(out_left, sizeof out);
        EXPECT_NE(std::string(icvh_error()).find("broke the conversion contract"),
                  std::string::npos);
    }
    icvh_module_close(m);
}

TEST(HostConversion, AModuleThatKeepsTheContractIsNotBroken)
{
    EXPECT_EQ(icvh_broken(nullptr), nullptr);
    converter conv("TEST-OUT", "TEST-IN", open_options{fake_dir, 0});
    // A count as high as the input allows: every byte replaced.
    const outcome r = convert_all(conv, "???");
    EXPECT_EQ(r.err, 0);
    EXPECT_EQ(r.count, 3u);
    EXPECT_EQ(icvh_broken(conv.native_handle()), nullptr);
}

TEST(HostConversion, AnOpenThatFailsWithoutErrnoIsAModuleError)
{
    for (unsigned flags : {0u, unsigned{CVB_ILLEGAL_SUBST}}) {
        // The module leaves errno alone when its open fails, so the EIO seen afterwards must have
        // been supplied by the host, with flags or without.
        errno = 0;
        EXPECT_EQ(icvh_open_in("TEST-OUT", "OPEN-FAILS", fake_dir.c_str(), flags), nullptr);
        EXPECT_EQ(errno, EIO);
        EXPECT_EQ(std::string(icvh_error()),
                  "module '" + fake_dir +
                      "/OPEN-FAILS%TEST-OUT.so' broke the conversion "
                      "contract: _icv_open failed without setting errno");
    }
}

TEST(HostConversion, AModuleFileIsLoadedOnceAndKept)
{
    scratch_dir dir;
    const std::string path = place_module(dir.path().string(), copy_module);
    const std::string link = (dir.path() / "ALIAS%TEST-OUT.so").string();
    // The link gives one file a second path, so a host that told modules apart by path alone would
    // load it twice.
    fs::create_symlink(path, link);
    // Six opens in turn, each closed before the next. fake_loads must read 1 every time, under
    // either path and after a close.
    for (int i = 0; i < 3; i++) {
        for (const std::string &p : {path, link}) {
            icvh_module *m = icvh_module_load(p.c_str());
            ASSERT_NE(m, nullptr) << icvh_error();
            // Although the loaded object is shared, each module reports the path it was asked for,
            // not that of the first load.
            EXPECT_EQ(icvh_module_path(m), p);
            icvh_t cd = icvh_open_module(m, 0);
            ASSERT_NE(cd, nullptr) << icvh_error();
            EXPECT_EQ(*static_cast<int *>(icvh_module_symbol(icvh_conv_module(cd), "fake_loads")),
                      1);
            icvh_close(cd);
        }
    }
    EXPECT_EQ(icvh_module_symbol(nullptr, "fake_loads"), nullptr);
}

// The built module, opened by name through the default search path.
class BuiltModule : public ::testing::Test
{
protected:
    // As a fixture member it is built before each test body and destroyed after it, so it covers
    // every open made in between.
    module_path_env env{std::nullopt};
};

TEST_F(BuiltModule, TheTypicalCall)
{
    converter conv(to_big5, from_ucs2);
    // Four characters: U+0041, U+00EA, U+0304 and U+4E00. The second and third combine into the
    // single code 88 A3, so the output is 1 + 2 + 2 = 5 bytes and 3 of the 8 remain.
    const std::string in = bytes({0x00, 0x41, 0x00, 0xEA, 0x03, 0x04, 0x4E, 0x00});
    char buf[8];
    const char *p = in.data();
    std::size_t left = in.size();
    char *o = buf;
    std::size_t room = sizeof buf;
    const icv::host::step s = conv.convert(p, left, o, room);
    EXPECT_EQ(s.error, 0);
    EXPECT_EQ(s.non_identical, 0u);
    EXPECT_EQ(std::string(buf, o), bytes({0x41, 0x88, 0xA3, 0xA4, 0x40}));
    EXPECT_EQ(room, 3u);
    // The letter's wait was settled by the U+0304 after it, so nothing is pending and the end of
    // input uses no room.
    EXPECT_TRUE(conv.finish(o, room));
    EXPECT_EQ(room, 3u);
}

TEST_F(BuiltModule, ReplacementIllegalInputAndEndOfInput)
{
    struct row {
        std::string in;
        unsigned flags;
        std::string out;
        int err;
        std::size_t count;
        std::size_t in_left;
    };
    // U+0304 alone is valid but has no code, so it counts as not identical even when dropped. D8
    // 00 is an illegal surrogate, and its replacement is not counted. In the last row U+00EA waits
    // for a mark that never comes, and the end of input writes it as 88 A7.
    const row rows[] = {
        {bytes({0x03, 0x04}), 0, "?", 0, 1, 0},
        {bytes({0x03, 0x04}), CVB_NONID_DROP, "", 0, 1, 0},
        {bytes({0x03, 0x04}), CVB_NONID_TO_HEX, "NI--03NI--04", 0, 1, 0},
        {bytes({0x00, 0x41, 0xD8, 0x00, 0x00, 0x42}), 0, "A", EILSEQ, 0, 4},
        {bytes({0x00, 0x41, 0xD8, 0x00, 0x00, 0x42}), CVB_ILLEGAL_SUBST, "A?B", 0, 0, 0},
        {bytes({0xD8, 0x00}), CVB_ILLEGAL_TO_HEX, "IL--D8IL--00", 0, 0, 0},
        {bytes({0x00, 0x41, 0x00}), 0, "A", EINVAL, 0, 1},
        {bytes({0x00, 0x41, 0x00, 0xEA}), 0, bytes({0x41, 0x88, 0xA7}), 0, 0, 0},
    };
    for (const row &r : rows) {
        converter conv(to_big5, from_ucs2, open_options{"", r.flags});
        const outcome got = convert_all(conv, r.in);
        EXPECT_EQ(got.out, r.out) << r.out;
        EXPECT_EQ(got.err, r.err) << r.out;
        EXPECT_EQ(got.in_left, r.in_left) << r.out;
        // A failed call returns an error and no count, so there is nothing to compare then.
        if (r.err == 0) {
            EXPECT_EQ(got.count, r.count) << r.out;
        }
    }
}

TEST_F(BuiltModule, ControlRequestsPassThrough)
{
    converter conv(to_big5, from_ucs2);
    EXPECT_EQ(conv.flags(), 0u);
    conv.set_flags(0x4800);
    EXPECT_EQ(conv.query(CVCTL_GET_DROP), 1);
    EXPECT_EQ(conv.query(CVCTL_GET_TRANSLIT), 1);
    try {
        // An unknown request must reach the caller as an exception carrying ENOTSUP, and the check
        // after it shows that the flags set earlier survived the refusal.
        conv.query(8);
        FAIL() << "request 8 accepted";
    } catch (const icv::host::error &e) {
        EXPECT_EQ(e.code().value(), ENOTSUP);
    }
    EXPECT_EQ(conv.flags(), 0x4800u);
}

TEST_F(BuiltModule, LastInputTakesACutCharacterAsIllegal)
{
    // One whole character and half of the next. A plain convert reports the odd byte as EINVAL;
    // convert_last may treat it as illegal input, but only if a flag says what to do with that.
    const std::string in = bytes({0x00, 0x41, 0x00});
    const struct {
        unsigned flags;
        std::string out;
        int err;
        std::size_t in_left;
    } rows[] = {
        {0, "A", EINVAL, 1},
        {CVB_ILLEGAL_DROP, "A", 0, 0},
        {CVB_ILLEGAL_SUBST, "A?", 0, 0},
        {CVB_ILLEGAL_TO_HEX, "AIL--00", 0, 0},
    };
    for (const auto &r : rows) {
        converter conv(to_big5, from_ucs2, open_options{"", r.flags});
        char buf[16];
        const char *p = in.data();
        std::size_t left = in.size(), room = sizeof buf;
        char *o = buf;
        const icv::host::step s = conv.convert_last(p, left, o, room);
        EXPECT_EQ(std::string(buf, o), r.out);
        EXPECT_EQ(s.error, r.err) << r.out;
        EXPECT_EQ(left, r.in_left) << r.out;
        // convert_last tells the module through a mark that no more input follows; the flags read
        // afterwards must be those given at open, without it.
        EXPECT_EQ(conv.flags(), r.flags) << "the mark outlived the call";
    }
}

TEST_F(BuiltModule, OneShotConversion)
{
    // A NUL character sits between A and B. By default the one-shot call stops in front of it: 2
    // of 6 bytes are taken, 4 are left, and one byte of output leaves 15 of 16.
    const std::string in = bytes({0x00, 0x41, 0x00, 0x00, 0x00, 0x42});
    char out[16];
    std::size_t in_left = in.size(), out_left = sizeof out;
    EXPECT_EQ(icvh_iconvstr(to_big5.c_str(), from_ucs2.c_str(), nullptr, in.data(), &in_left, out,
                            &out_left, 0),
              0u);
    EXPECT_EQ(in_left, 4u);
    EXPECT_EQ(out_left, 15u);

    // find takes the source encoding first, the reverse of icvh_iconvstr above.
    icv::host::module m = icv::host::module::find(from_ucs2, to_big5);
    in_left = in.size();
    out_left = sizeof out;
    // With this flag the conversion goes on past the NUL and does not write it, so all six bytes
    // are taken and the output is two characters.
    EXPECT_EQ(m.iconvstr(in.data(), in_left, out, out_left, CVB_STR_SKIP_NUL), 0u);
    EXPECT_EQ(std::string(out, sizeof out - out_left), "AB");
    EXPECT_EQ(in_left, 0u);
}

} // namespace
