// glibc's multibyte functions (mbrtowc, mbrtoc8/16/32, c8rtomb, c16rtomb,
// wcrtomb, mbsrtowcs, wcsrtombs) in a locale of BIG5-HKSCS2008, built by
// localedef from the build's charmap, run through the adapter: case by case
// they must give what glibc's own BIG5-HKSCS gives in zh_HK.BIG5-HKSCS, built
// the same way. Both locales are made in a scratch folder named by LOCPATH;
// multibyte_probe.cpp holds the cases and runs them in each.
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tool_fixture.h"

using namespace gconv_test;

namespace
{

using LocaleFunctions = ToolTest;

constexpr const char *locale_source = "/usr/share/i18n/locales/zh_HK";

// The probe's lines by case name ("name: calls...").
std::map<std::string, std::string> cases_of(const std::string &out)
{
    std::map<std::string, std::string> cases;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(": ");
        if (colon != std::string::npos)
            cases[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return cases;
}

// Where glibc's module does otherwise, and the adapter's result that stays.
struct difference {
    const char *why;
    const char *ours;
};

const std::map<std::string, difference> differences = {
    // After an illegal unit that began with kept bytes, glibc's module keeps
    // the lead byte, which then takes the next byte as its trail: "A4" and
    // the reset call, then "41", give U+4E59 (A4 41). The adapter drops them.
    {"lone lead, then the reset call",
     {"kept lead after an illegal unit",
      "mbrtowc:A4 = -2 ; mbrtowc = -1 EILSEQ ; mbrtowc:41 = 1 41;"}},
    {"kept lead and a bad trail",
     {"kept lead after an illegal unit",
      "mbrtowc:A4 = -2 ; mbrtowc:80,41 = -1 EILSEQ ; mbrtowc:41 = 1 41;"}},
    {"kept lead and a trail of no row",
     {"kept lead after an illegal unit",
      "mbrtowc:81 = -2 ; mbrtowc:A1,41 = -1 EILSEQ ; mbrtowc:41 = 1 41;"}},
    {"mbrtoc32 illegal",
     {"kept lead after an illegal unit",
      "mbrtoc32:FF = -1 EILSEQ ; mbrtoc32:A4 = -2  held; mbrtoc32:FF = -1 EILSEQ ;"}},
    // glibc's table maps 0x80 to U+0080; Big5-HKSCS:2008's has no row.
    {"byte 80",
     {"the table", "mbrtowc:80 = -1 EILSEQ ; mbsrtowcs/16:41,80,41 = -1 EILSEQ [] at 1;"}},
};

} // namespace

TEST_F(LocaleFunctions, AsGlibcsOwnModuleCaseByCase)
{
    if (std::string(ICV_TEST_LOCALEDEF).empty())
        GTEST_SKIP() << "no localedef here";
    if (!fs::exists(locale_source))
        GTEST_SKIP() << "glibc's locale source " << locale_source << " is not installed";
    const fs::path locales = dir / "locales";
    fs::create_directory(locales);
    const run_result peer_built = run(
        ICV_TEST_LOCALEDEF " -i zh_HK -f BIG5-HKSCS " + quote(locales / "zh_HK.BIG5-HKSCS"), "");
    if (peer_built.exit_code != 0)
        GTEST_SKIP() << "glibc's charmap BIG5-HKSCS gives no locale here: " << peer_built.err;
    const run_result built = run(ICV_TEST_LOCALEDEF " -i zh_HK -f " + quote(ICV_TEST_CHARMAP) +
                                     " " + quote(locales / "zh_HK.BIG5-HKSCS2008"),
                                 "");
    ASSERT_EQ(built.exit_code, 0) << built.err;
    EXPECT_EQ(built.err, "") << "localedef reports on the charmap";

    const std::string probe = "env LOCPATH=" + quote(locales) + " LC_ALL=";
    const run_result peer = run(probe + "zh_HK.BIG5-HKSCS " ICV_TEST_MULTIBYTE_PROBE, "");
    const run_result ours = run(probe + "zh_HK.BIG5-HKSCS2008 " ICV_TEST_MULTIBYTE_PROBE);
    ASSERT_EQ(peer.exit_code, 0) << peer.err;
    ASSERT_EQ(ours.exit_code, 0) << ours.err;
    EXPECT_EQ(peer.out.substr(0, peer.out.find('\n')), "codeset BIG5-HKSCS, MB_CUR_MAX 2");
    EXPECT_EQ(ours.out.substr(0, ours.out.find('\n')), "codeset BIG5-HKSCS2008, MB_CUR_MAX 2");

    const std::map<std::string, std::string> expected = cases_of(peer.out),
                                             got = cases_of(ours.out);
    ASSERT_EQ(got.size(), expected.size());
    size_t agreeing = 0;
    for (const auto &[name, line] : expected) {
        SCOPED_TRACE(name);
        ASSERT_EQ(got.count(name), 1u);
        const auto d = differences.find(name);
        if (d == differences.end()) {
            EXPECT_EQ(got.at(name), line);
            agreeing += got.at(name) == line;
        } else {
            EXPECT_EQ(got.at(name), d->second.ours) << d->second.why;
            EXPECT_NE(line, d->second.ours) << "glibc's module agrees now: " << d->second.why;
        }
    }
    EXPECT_EQ(agreeing, expected.size() - differences.size());
    std::cout << agreeing << " of " << expected.size() << " cases as glibc's module, "
              << differences.size() << " differ as listed\n";
}
