// The adapter calls glibc's next step through pointers it reads with the
// addresses of its own gconv, gconv_init and gconv_end: neither a program
// that exports a `gconv` nor another copy of the adapter loaded before it may
// stand in for them.
#include <string>

#include <gtest/gtest.h>

#include "tool_fixture.h"

using namespace gconv_test;

namespace
{

using OwnSymbols = ToolTest;

const std::string expected = "UTF-8 <- BIG5-HKSCS2008: 41 E4 B8 80 C3 8A CC 84 F0 A0 80 A1\n"
                             "WCHAR_T <- BIG5-HKSCS2008: 41 00 00 00 00 4E 00 00 CA 00 00 00 "
                             "04 03 00 00 21 00 02 00\n"
                             "UTF-16LE <- BIG5-HKSCS2008: 41 00 00 4E CA 00 04 03 40 D8 21 DC\n"
                             "ISO-8859-1 <- BIG5-HKSCS2008: 41 CA\n"
                             "BIG5-HKSCS2008 <- UTF-8: A4 40 88 62\n";

} // namespace

TEST_F(OwnSymbols, ProgramExportingGconvDecodes)
{
    const run_result r = run(ICV_TEST_EXPORTED_GCONV_PROGRAM);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, expected);
}

TEST_F(OwnSymbols, AnotherCopyOfTheAdapterLoadedFirst)
{
    const fs::path copy = dir / "copy" / "BIG5-HKSCS2008.so";
    fs::create_directories(copy.parent_path());
    fs::copy_file(ICV_TEST_GCONV_ADAPTER, copy);
    // A sanitized build's runtime then does not come first among the preloaded objects.
    const run_result r = run(
        "env LD_PRELOAD=" + quote(copy.string()) +
        " ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 " ICV_TEST_EXPORTED_GCONV_PROGRAM);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, expected);
}
