// Finding modules by encoding names: the name checks and the search order.
#include <errno.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_test_support.h"
#include "icv/host.h"

namespace
{

using namespace host_test;

// Collects the folders icvh_search_dirs reports, in the order it reports them. The lambda captures
// nothing, so it can be passed as a plain C callback; the vector travels through `ctx` instead.
std::vector<std::string> dirs_searched(const char *module_dir)
{
    std::vector<std::string> dirs;
    icvh_search_dirs(
        module_dir,
        [](const char *dir, void *ctx) {
            // push_back builds a std::string, so the list doesn't depend on how long `dir` stays
            // valid.
            static_cast<std::vector<std::string> *>(ctx)->push_back(dir);
            return 0;
        },
        &dirs);
    return dirs;
}

// The path of the module icvh_module_find picks, or "" with the error in `why`.
std::string found(const char *from, const char *to, const char *module_dir,
                  std::string *why = nullptr)
{
    icvh_module *m = icvh_module_find(from, to, module_dir);
    if (m == nullptr) {
        if (why)
            *why = icvh_error();
        return "";
    }
    // Copied into a std::string before the close, so the returned path doesn't rely on a string
    // owned by the module.
    std::string path = icvh_module_path(m);
    icvh_module_close(m);
    return path;
}

TEST(EncodingName, AcceptsLettersDigitsAndPunctuationOfEncodingNames)
{
    for (const char *name : {"UCS-2BE", "BIG5-HKSCS2008", "ISO_8859-1:1987", "utf.8", "a"})
        EXPECT_EQ(icvh_check_name(name), 1) << name;
}

TEST(EncodingName, RejectsAnythingThatCouldLeaveTheModuleFolder)
{
    // '%' separates the two names in a module's file name, so it's refused along with slashes,
    // blanks, control characters and bytes outside ASCII. errno is cleared for each name, or the
    // EINVAL of one round would satisfy the next.
    for (const char *name : {"", ".", "..", "../x", "a/b", "/etc", "a%b", "a b", "x\n", "\xe9"}) {
        errno = 0;
        EXPECT_EQ(icvh_check_name(name), 0) << name;
        EXPECT_EQ(errno, EINVAL) << name;
    }
    EXPECT_EQ(icvh_check_name(nullptr), 0);
}

TEST(EncodingName, FindRefusesAPathNameEvenWhenTheFileExists)
{
    scratch_dir tmp;
    const std::string mods = tmp.sub("mods");
    // The file sits one level above `mods`, so joining the folder, "../evil" and "%TEST-OUT.so"
    // would reach an existing module. Only the name check can make the lookup fail here.
    place_module(tmp.path().string(), copy_module, "evil%TEST-OUT.so"); // mods/../evil%...
    module_path_env env(std::nullopt);
    for (const char *from : {"../evil", "", "a/b"}) {
        std::string why;
        errno = 0;
        EXPECT_EQ(found(from, "TEST-OUT", mods.c_str(), &why), "") << from;
        EXPECT_EQ(errno, EINVAL);
        EXPECT_NE(why.find(std::string("invalid encoding name '") + from + "'"), std::string::npos)
            << why;
    }
    EXPECT_EQ(found("TEST-IN", "../evil", mods.c_str()), "");
}

class SearchOrder : public ::testing::Test
{
protected:
    // `tmp` must stay declared before the folder strings: members are initialized in declaration
    // order and their initializers call tmp.sub(). It's also destroyed last, which removes the
    // whole tree after each test.
    scratch_dir tmp;
    std::string a = tmp.sub("a"), b = tmp.sub("b"), c = tmp.sub("c"), empty = tmp.sub("empty");
    void SetUp() override
    {
        // The same module goes under the same name into a, b and c, so only the path tells which
        // folder won. `empty` exists but gets no module.
        for (const std::string &dir : {a, b, c})
            place_module(dir, copy_module);
    }
};

TEST_F(SearchOrder, ExplicitFolderThenEnvironmentInOrderThenDefault)
{
    module_path_env env(b + ":" + c);
    EXPECT_EQ(found("TEST-IN", "TEST-OUT", a.c_str()), a + "/" + copy_module);
    // A given folder without a match doesn't end the search: it goes on to the environment, where
    // b comes before c.
    EXPECT_EQ(found("TEST-IN", "TEST-OUT", empty.c_str()), b + "/" + copy_module);
    EXPECT_EQ(found("TEST-IN", "TEST-OUT", nullptr), b + "/" + copy_module);
    // An empty folder argument acts like a null one.
    EXPECT_EQ(found("TEST-IN", "TEST-OUT", ""), b + "/" + copy_module);
    {
        // Empty entries are passed over, leaving empty, c, b; the first with a match is c. The
        // inner object puts back b:c when its block ends.
        module_path_env reordered("::" + empty + "::" + c + ":" + b + ":");
        EXPECT_EQ(found("TEST-IN", "TEST-OUT", nullptr), c + "/" + copy_module);
    }
}

TEST_F(SearchOrder, SearchedFoldersEndWithTheBuildModuleFolderInTheBuildTree)
{
    module_path_env env(b + "::" + c);
    const std::vector<std::string> want{a, b, c, ICV_BUILD_MODULE_DIR};
    EXPECT_EQ(dirs_searched(a.c_str()), want);
    // Saves the value set by `env` above. Destruction runs in reverse, so that value comes back
    // first and then the one from before the test.
    module_path_env unset(std::nullopt);
    EXPECT_EQ(dirs_searched(nullptr), std::vector<std::string>{ICV_BUILD_MODULE_DIR});
}

TEST_F(SearchOrder, AFolderNamedAgainIsSearchedAndNamedOnce)
{
    scratch_dir links;
    const std::string a_link = (links.path() / "a").string();
    fs::create_symlink(a, a_link);
    // After a, given explicitly, the entries are b, the build folder, b with a trailing slash, a
    // link to a, c and c again. Each folder keeps its first place and spelling, which gives a, b,
    // build folder, c. The build folder therefore isn't moved to the end when the environment
    // already names it.
    module_path_env env(b + ":" + ICV_BUILD_MODULE_DIR + ":" + b + "/:" + a_link + ":" + c + ":" +
                        c);
    const std::vector<std::string> want{a, b, ICV_BUILD_MODULE_DIR, c};
    EXPECT_EQ(dirs_searched(a.c_str()), want);
    std::string why;
    EXPECT_EQ(found("NOPE", "TEST-OUT", a.c_str(), &why), "");
    EXPECT_NE(why.find("not found in " + a + ":" + b + ":" + ICV_BUILD_MODULE_DIR + ":" + c + ")"),
              std::string::npos)
        << why;
    // Folders that don't exist are still reported, and a repeated one is still reported once.
    module_path_env missing("/nonexistent/x:/nonexistent/x");
    EXPECT_EQ(dirs_searched(nullptr),
              (std::vector<std::string>{"/nonexistent/x", ICV_BUILD_MODULE_DIR}));
}

TEST_F(SearchOrder, FindsTheFreshlyBuiltModuleByDefault)
{
    module_path_env env(std::nullopt);
    EXPECT_EQ(found("UCS-2BE", "BIG5-HKSCS2008", nullptr),
              std::string(ICV_BUILD_MODULE_DIR) + "/UCS-2BE%BIG5-HKSCS2008.so");
}

TEST_F(SearchOrder, LetterCaseOfNamesNeedNotMatchButExactNamesWin)
{
    module_path_env env(std::nullopt);
    // The path returned has the letter case of the file on disk, not that of the names asked for.
    EXPECT_EQ(found("test-in", "Test-Out", a.c_str()), a + "/" + copy_module);
    // Now a holds two files whose names differ only in case, which needs a case-sensitive file
    // system. Each spelling must pick its own file.
    place_module(a, copy_module, "test-in%test-out.so");
    EXPECT_EQ(found("test-in", "test-out", a.c_str()), a + "/test-in%test-out.so");
    EXPECT_EQ(found("TEST-IN", "TEST-OUT", a.c_str()), a + "/" + copy_module);
}

TEST_F(SearchOrder, MissingConversionIsEinvalNamingTheFoldersSearched)
{
    module_path_env env(b);
    std::string why;
    errno = 0;
    EXPECT_EQ(found("NOPE", "TEST-OUT", a.c_str(), &why), "");
    EXPECT_EQ(errno, EINVAL);
    EXPECT_NE(why.find("no conversion from NOPE to TEST-OUT"), std::string::npos) << why;
    EXPECT_NE(why.find(a + ":" + b), std::string::npos) << why;
}

TEST_F(SearchOrder, ABrokenModuleFoundFirstIsReportedNotSkipped)
{
    module_path_env env(b);
    // Overwrites the working copy in a under the same file name. The one in b still works, so a
    // search that skipped broken modules would return b's path instead of failing with ELIBBAD.
    place_module(a, "NO-ICONV%TEST-OUT.so", copy_module);
    std::string why;
    errno = 0;
    EXPECT_EQ(found("TEST-IN", "TEST-OUT", a.c_str(), &why), "");
    EXPECT_EQ(errno, ELIBBAD);
    EXPECT_NE(why.find(a + "/" + copy_module), std::string::npos) << why;
}

TEST_F(SearchOrder, ListShowsEachConversionOnceWithTheFileThatWouldBeUsed)
{
    // Only this file and a's TEST-IN module should be listed from the scratch folders. In b, one
    // name has a space, one has no '%', one doesn't end in .so, and the others repeat a pair that
    // a already provides.
    place_module(a, copy_module, "OTHER%X.so");
    place_module(b, copy_module, "test-in%test-out.so"); // shadowed by a's, whatever its case
    place_module(b, copy_module, "bad name%X.so");
    place_module(b, copy_module, "NOSEPARATOR.so");
    std::ofstream(b + "/README%TXT") << "not a module\n";
    module_path_env env(b);
    std::vector<std::string> lines;
    icvh_list(
        a.c_str(),
        [](const char *from, const char *to, const char *path, void *ctx) {
            static_cast<std::vector<std::string> *>(ctx)->push_back(std::string(from) + " " + to +
                                                                    " " + path);
            return 0;
        },
        &lines);
    // An assertion that ends the test, because lines[0] and lines[1] are read next.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "OTHER X " + a + "/OTHER%X.so");
    EXPECT_EQ(lines[1], "TEST-IN TEST-OUT " + a + "/" + copy_module);
    for (size_t i = 2; i < lines.size(); ++i) // the rest come from the build's folder
        EXPECT_EQ(lines[i].find(b), std::string::npos) << lines[i];
}

TEST(CanonicalName, SpellingsOfTheFormsAsUsersTypeThem)
{
    // Case and separators may vary in known spellings, but separators aren't simply stripped:
    // "utf_16le" becomes UTF-16LE while "UTF-1-6.LE" stays as typed. Names without a known form,
    // down to a lone "-", come back unchanged.
    const struct {
        const char *typed, *canonical;
    } cases[] = {
        {"BIG5-HKSCS", "BIG5-HKSCS2008"},
        {"big5hkscs", "BIG5-HKSCS2008"},
        {"Big5-HKSCS:2008", "BIG5-HKSCS2008"},
        {"big5-hkscs-2008", "BIG5-HKSCS2008"},
        {"big5_hkscs_2008", "BIG5-HKSCS2008"},
        {"unicodebig", "UCS-2BE"},
        {"utf_16le", "UTF-16LE"},
        {"UTF8", "UTF-8"},
        {"BIG5", "BIG5"},
        {"BIG5-HKSCS2004", "BIG5-HKSCS2004"},
        {"UTF-1-6.LE", "UTF-1-6.LE"},
        {"-", "-"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(icvh_canonical_name(c.typed), c.canonical) << c.typed;
}

} // namespace
