// Running the programs of the gconv tests (glibc's iconv, icvconv, real
// clients) with GCONV_PATH at a gconv folder, in a scratch folder of files.
#ifndef ICV_TESTS_GCONV_TOOL_FIXTURE_H
#define ICV_TESTS_GCONV_TOOL_FIXTURE_H

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace gconv_test
{

namespace fs = std::filesystem;

struct run_result {
    // The exit status of the shell that ran the command, or -1 when it did not end by a normal
    // exit, such as after a signal.
    int exit_code;
    std::string out;
    std::string err;
};

// Makes one shell word of any text: a quote inside closes the quoted part, adds an escaped quote
// and opens it again, so a'b becomes 'a'\''b'.
inline std::string quote(const std::string &s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string read_file(const fs::path &p)
{
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void write_file(const fs::path &p, const std::string &content)
{
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before a program is started to read it.
    std::ofstream(p, std::ios::binary) << content;
}

class ToolTest : public ::testing::Test
{
protected:
    // Shared by the whole suite, so tests that use the same file name overwrite each other's file.
    static inline fs::path dir;

    static void SetUpTestSuite()
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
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
        // Each run overwrites these two files, which is why the result holds their contents and
        // not their paths.
        const fs::path out = dir / "stdout", err = dir / "stderr";
        std::string env =
            gconv_dir.empty() ? "env -u GCONV_PATH " : "env GCONV_PATH=" + quote(gconv_dir) + " ";
        // A command that starts with its own env assignment still wins, because it runs inside
        // this one.
        env += "ICV_MODULE_PATH= " ICV_TEST_CHILD_ENV " ";
        const int status = system((env + command + " >" + quote(out) + " 2>" + quote(err)).c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
    }

    static run_result glibc_iconv(const std::string &args,
                                  const std::string &gconv_dir = ICV_TEST_GCONV_DIR)
    {
        return run(ICV_TEST_ICONV_PROGRAM " " + args, gconv_dir);
    }

    static run_result icvconv(const fs::path &file, const std::string &options = "")
    {
        return run(quote(ICV_TEST_ICVCONV) + " " + options + " -f UCS-2BE -t BIG5-HKSCS2008 " +
                   quote(file));
    }

    // The same file as UTF-8, written by glibc's own converters.
    static fs::path as_utf8(const fs::path &ucs2_file)
    {
        // Without -c, input that glibc calls illegal makes this step fail the test.
        const run_result r = glibc_iconv("-f UCS-2BE -t UTF-8 " + quote(ucs2_file));
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return input(ucs2_file.filename().string() + ".utf8", r.out);
    }
};

} // namespace gconv_test

#endif
