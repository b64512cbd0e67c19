// Loading modules by path: what is resolved, and the errors for modules
// that cannot serve.
#include <errno.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "host_test_support.h"
#include "icv/host.h"
#include "icv/host.hpp"

namespace
{

using namespace host_test;

struct load_failure {
    const char *module; // in the stand-in folder
    int err;
    // For the absent file this is text from the system's message, for the others the symbol or
    // version at fault.
    const char *names; // what the message must name besides the module's path
};

// GoogleTest finds this by argument-dependent lookup and prints the module's name for a failing
// case in place of the struct's raw bytes.
void PrintTo(const load_failure &c, std::ostream *os)
{
    *os << c.module;
}

class LoaderFailure : public ::testing::TestWithParam<load_failure>
{
};

TEST_P(LoaderFailure, FailsWithErrnoAndAMessageNamingModuleAndSymbol)
{
    const load_failure &c = GetParam();
    const std::string path = fake_dir + "/" + c.module;
    // Cleared so that an errno left by an earlier case cannot satisfy the check below.
    errno = 0;
    EXPECT_EQ(icvh_module_load(path.c_str()), nullptr);
    EXPECT_EQ(errno, c.err);
    const std::string message = icvh_error();
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_NE(message.find(c.names), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Modules, LoaderFailure,
    ::testing::Values(load_failure{"NO-ICONV%TEST-OUT.so", ELIBBAD, "'_icv_iconv'"},
                      load_failure{"VERSION-2%TEST-OUT.so", ELIBBAD, "interface version 2"},
                      load_failure{"NO-VERSION%TEST-OUT.so", ELIBBAD, "'_lib_version'"},
                      load_failure{"ABSENT%TEST-OUT.so", ENOENT, "No such file"}),
    [](const ::testing::TestParamInfo<load_failure> &info) {
        // Test names may hold only letters, digits and underscores, so the part from '%' on is cut
        // and the hyphens are taken out: "NO-ICONV%TEST-OUT.so" becomes "NOICONV". The results
        // have to stay distinct within the suite.
        std::string name = info.param.module;
        name.erase(name.find('%'));
        // std::remove only moves the kept characters forward and returns the new end; erase then
        // cuts off the rest.
        name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
        return name;
    });

TEST(Loader, RejectsAFileThatIsNoSharedObject)
{
    scratch_dir dir;
    const std::string path = (dir.path() / "TEXT%X.so").string();
    std::ofstream(path) << "not a module\n";
    errno = 0;
    EXPECT_EQ(icvh_module_load(path.c_str()), nullptr);
    // A file that exists but cannot be loaded gives ELIBBAD, while the absent one above gives
    // ENOENT.
    EXPECT_EQ(errno, ELIBBAD);
    EXPECT_NE(std::string(icvh_error()).find("cannot load module '" + path + "'"),
              std::string::npos)
        << icvh_error();
}

TEST(Loader, ResolvesRequiredAndOptionalEntryPoints)
{
    icvh_module *full = icvh_module_load((fake_dir + "/" + copy_module).c_str());
    ASSERT_NE(full, nullptr) << icvh_error();
    // The table is read only while the module is open; the close comes after the last check.
    const icvh_entries *e = icvh_module_entries(full);
    EXPECT_EQ(e->lib_version, 1);
    EXPECT_NE(e->icv_open, nullptr);
    EXPECT_NE(e->icv_open_attr, nullptr);
    EXPECT_NE(e->icv_iconv, nullptr);
    EXPECT_NE(e->icv_close, nullptr);
    EXPECT_NE(e->icv_iconvstr, nullptr);
    EXPECT_NE(e->icv_iconvctl, nullptr);
    icvh_module_close(full);

    // The optional ones may be missing.
    icvh_module *bare = icvh_module_load((fake_dir + "/NO-ATTR%TEST-OUT.so").c_str());
    ASSERT_NE(bare, nullptr) << icvh_error();
    // A missing optional entry point shows as a null pointer in the table, so callers have to test
    // for it before calling.
    EXPECT_EQ(icvh_module_entries(bare)->icv_open_attr, nullptr);
    EXPECT_EQ(icvh_module_entries(bare)->icv_iconvstr, nullptr);
    icvh_module_close(bare);
}

TEST(Loader, ResolvesTheBuiltModule)
{
    // Loaded by its full path, so neither the search path nor the environment plays a part.
    icvh_module *m = icvh_module_load(ICV_TEST_MODULE);
    ASSERT_NE(m, nullptr) << icvh_error();
    const icvh_entries *e = icvh_module_entries(m);
    EXPECT_EQ(e->lib_version, 1);
    EXPECT_NE(e->icv_open_attr, nullptr);
    EXPECT_NE(e->icv_iconvstr, nullptr);
    EXPECT_NE(e->icv_iconvctl, nullptr);
    icvh_module_close(m);
}

TEST(Loader, WrapperThrowsTheErrorWithItsMessage)
{
    const std::string path = fake_dir + "/NO-ICONV%TEST-OUT.so";
    try {
        icv::host::module::load(path);
        FAIL() << "no exception";
    } catch (const icv::host::error &e) {
        // The exception carries the same errno value and message that the C interface gives for
        // this module, so the cause survives the change from return value to throw.
        EXPECT_EQ(e.code().value(), ELIBBAD);
        EXPECT_NE(std::string(e.what()).find("'_icv_iconv'"), std::string::npos) << e.what();
    }
}

} // namespace
