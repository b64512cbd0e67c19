// glibc's iconv program with GCONV_PATH at the gconv folder: the same bytes as
// icvconv, glibc's own messages and exit codes, UTF-8 input through glibc's
// steps, and the installed folder.
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "gconv_test_support.h"

using namespace gconv_test;
namespace fs = std::filesystem;

namespace
{

struct run_result {
    int exit_code;
    std::string out;
    std::string err;
};

std::string quote(const std::string &s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string read_file(const fs::path &p)
{
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void write_file(const fs::path &p, const std::string &content)
{
    std::ofstream(p, std::ios::binary) << content;
}

class IconvTool : public ::testing::Test
{
protected:
    static fs::path dir;

    static void SetUpTestSuite()
    {
        char tmpl[] = "/tmp/icv-gconv-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }

    static fs::path input(const std::string &name, const std::string &content)
    {
        const fs::path p = dir / name;
        write_file(p, content);
        return p;
    }

    // Runs `command` through the shell with the environment that finds the
    // adapter in `gconv_dir` (none: GCONV_PATH unset).
    static run_result run(const std::string &command,
                          const std::string &gconv_dir = ICV_TEST_GCONV_DIR)
    {
        const fs::path out = dir / "stdout", err = dir / "stderr";
        std::string env =
            gconv_dir.empty() ? "env -u GCONV_PATH " : "env GCONV_PATH=" + quote(gconv_dir) + " ";
        env += "ICV_MODULE_PATH= " ICV_TEST_CHILD_ENV " ";
        const int status = system((env + command + " >" + quote(out) + " 2>" + quote(err)).c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
    }

    static run_result glibc_iconv(const std::string &args,
                                  const std::string &gconv_dir = ICV_TEST_GCONV_DIR)
    {
        return run(ICV_TEST_ICONV_PROGRAM " " + args, gconv_dir);
    }

    static run_result icvconv(const fs::path &file)
    {
        return run(quote(ICV_TEST_ICVCONV) + " -f UCS-2BE -t BIG5-HKSCS2008 " + quote(file));
    }

    // The same file as UTF-8, written by glibc's own converters.
    static fs::path as_utf8(const fs::path &ucs2_file)
    {
        const run_result r = glibc_iconv("-f UCS-2BE -t UTF-8 " + quote(ucs2_file));
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return input(ucs2_file.filename().string() + ".utf8", r.out);
    }
};

fs::path IconvTool::dir;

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
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        const fs::path file = input(f.name, f.content);
        const run_result expected = icvconv(file);
        ASSERT_EQ(expected.exit_code, 0) << expected.err;
        const run_result ucs2 = glibc_iconv("-f UCS-2BE -t BIG5-HKSCS2008 " + quote(file));
        EXPECT_EQ(ucs2.exit_code, 0) << ucs2.err;
        EXPECT_EQ(ucs2.err, "");
        EXPECT_TRUE(ucs2.out == expected.out)
            << "iconv wrote " << ucs2.out.size() << " bytes, icvconv " << expected.out.size();
        // From UTF-8, glibc cuts the text into its own buffers, pairs included.
        const run_result utf8 = glibc_iconv("-f UTF-8 -t BIG5-HKSCS:2008 " + quote(as_utf8(file)));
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
        if (e.path().filename() == "gconv-modules")
            gconv_dir = e.path().parent_path();
    ASSERT_FALSE(gconv_dir.empty()) << "no gconv-modules installed";

    const fs::path file = input("installed", composition_stream(100));
    const run_result r = glibc_iconv("-f UCS-2BE -t BIG5HKSCS2008 " + quote(file), gconv_dir);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(r.out == icvconv(file).out);
}
