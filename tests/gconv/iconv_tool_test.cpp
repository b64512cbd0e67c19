// glibc's iconv program with GCONV_PATH at the gconv folder: the same bytes as
// icvconv, glibc's own messages and exit codes, UTF-8 input through glibc's
// steps, and the installed folder.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "gconv_test_support.h"
#include "tool_fixture.h"

using namespace gconv_test;

namespace
{

using IconvTool = ToolTest;

std::string repeated(const std::string &s, int n)
{
    std::string out;
    for (int i = 0; i < n; i++)
        out += s;
    return out;
}

} // namespace

TEST_F(IconvTool, SameBytesAsIcvconv)
{
    const struct {
        const char *name;
        std::string content;
    } files[] = {
        {"every-bmp-char-x8", repeated(every_bmp_char(), 8)},
        {"compositions", composition_stream(20000)},
        {"letter-at-end", ucs2be({0x0041, 0x00CA, 0x0304, 0x00EA})},
    };
    // With -c both drop what has no Big5-HKSCS form (iconv -c skips it).
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        const fs::path file = input(f.name, f.content);
        const run_result expected = icvconv(file, "-c");
        ASSERT_EQ(expected.exit_code, 0) << expected.err;
        const run_result ucs2 = glibc_iconv("-c -f UCS-2BE -t BIG5-HKSCS2008 " + quote(file));
        EXPECT_EQ(ucs2.exit_code, 0) << ucs2.err;
        EXPECT_EQ(ucs2.err, "");
        EXPECT_TRUE(ucs2.out == expected.out)
            << "iconv wrote " << ucs2.out.size() << " bytes, icvconv " << expected.out.size();
        // From UTF-8, glibc cuts the text into its own buffers, pairs included.
        const run_result utf8 =
            glibc_iconv("-c -f UTF-8 -t BIG5-HKSCS:2008 " + quote(as_utf8(file)));
        EXPECT_EQ(utf8.exit_code, 0) << utf8.err;
        EXPECT_TRUE(utf8.out == expected.out)
            << "iconv wrote " << utf8.out.size() << " bytes, icvconv " << expected.out.size();
    }
    EXPECT_EQ(icvconv(dir / "letter-at-end").out, bytes({0x41, 0x88, 0x62, 0x88, 0xA7}));
}

TEST_F(IconvTool, ErrorsReportedAsGlibcReportsThem)
{
    // glibc's own BIG5-HKSCS module reads the same ASCII text: its messages,
    // output and exit codes are the ones to match.
    const struct {
        const char *name;
        std::string content;
        const char *options;
        const char *message;
    } rows[] = {
        {"illegal", ucs2be({0x0041, 0xD800, 0x0042}), "", "illegal input sequence at position 2"},
        {"odd-final-byte", bytes({0x00, 0x41, 0x00}), "",
         "incomplete character or shift sequence at end of buffer"},
        {"illegal-omitted", ucs2be({0x0041, 0xD800, 0x0042, 0xFFFF}), "-c ", ""},
        {"no-form", ucs2be({0x0041, 0x2028, 0x0042}), "", "at position 2"},
        {"no-form-omitted", ucs2be({0x0041, 0x2028, 0x0042, 0xD800}), "-c ", ""},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        const std::string file = quote(input(r.name, r.content));
        const run_result ours =
            glibc_iconv(std::string(r.options) + "-f UCS-2BE -t BIG5-HKSCS2008 " + file);
        const run_result peer =
            glibc_iconv(std::string(r.options) + "-f UCS-2BE -t BIG5-HKSCS " + file);
        EXPECT_EQ(ours.exit_code, peer.exit_code);
        EXPECT_EQ(ours.out, peer.out);
        EXPECT_EQ(ours.err, peer.err);
        EXPECT_NE(ours.err.find(r.message), std::string::npos) << ours.err;
    }
    EXPECT_EQ(glibc_iconv("-f UCS-2BE -t BIG5-HKSCS2008 " + quote(dir / "illegal")).exit_code, 1);
    EXPECT_EQ(glibc_iconv("-c -f UCS-2BE -t BIG5-HKSCS2008 " + quote(dir / "illegal-omitted")).out,
              "AB");
    EXPECT_EQ(glibc_iconv("-c -f UCS-2BE -t BIG5-HKSCS2008 " + quote(dir / "no-form-omitted")).out,
              "AB");
}

TEST_F(IconvTool, ModuleSearchPathIsIgnored)
{
    // A module of another engine first in ICV_MODULE_PATH, under the name the
    // host library would look for: the adapter loads only its installed one.
    const fs::path fakes = dir / "fake-modules";
    fs::create_directories(fakes);
    fs::copy_file(ICV_FAKE_MODULE_DIR "/TEST-IN%TEST-OUT.so", fakes / "UCS-2BE%BIG5-HKSCS2008.so",
                  fs::copy_options::overwrite_existing);
    const fs::path file = input("search-path", ucs2be({0x0041, 0x00CA, 0x0304, 0x4E00}));
    const run_result r =
        run("env ICV_MODULE_PATH=" + quote(fakes) +
            " " ICV_TEST_ICONV_PROGRAM " -f UCS-2BE -t BIG5-HKSCS2008 " + quote(file));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(hex(r.out), "41 88 62 A4 40");
}

TEST_F(IconvTool, UnknownWithoutGconvPath)
{
    const run_result r =
        glibc_iconv("-f UCS-2BE -t BIG5-HKSCS2008 " + quote(input("a", ucs2be({0x0041}))), "");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
}

TEST_F(IconvTool, InstalledFolderServesGconvPath)
{
    const fs::path prefix = dir / "prefix";
    const run_result install = run(quote(ICV_TEST_CMAKE) + " --install " +
                                   quote(ICV_TEST_BUILD_DIR) + " --prefix " + quote(prefix));
    ASSERT_EQ(install.exit_code, 0) << install.out << install.err;
    fs::path gconv_dir;
    for (const auto &e : fs::recursive_directory_iterator(prefix))
        if (e.path().filename() == "gconv-modules" &&
            e.path().parent_path().filename() != "glibc-name")
            gconv_dir = e.path().parent_path();
    ASSERT_FALSE(gconv_dir.empty()) << "no gconv-modules installed";

    // U+255E: A2 A5 in Big5-HKSCS:2008, F9 E9 in glibc's own BIG5-HKSCS.
    const fs::path file = input("installed", composition_stream(100) + ucs2be({0x255E}));
    const std::string expected = icvconv(file, "-c").out;
    const run_result r = glibc_iconv("-c -f UCS-2BE -t BIG5HKSCS2008 " + quote(file), gconv_dir);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(r.out == expected);
    // The opt-in folder beside it gives the conversion glibc's name.
    const run_result glibc_name =
        glibc_iconv("-c -f UCS-2BE -t BIG5-HKSCS " + quote(file), gconv_dir / "glibc-name");
    EXPECT_EQ(glibc_name.exit_code, 0) << glibc_name.err;
    EXPECT_TRUE(glibc_name.out == expected);
}
