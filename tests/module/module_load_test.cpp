// Loading the built module as a host does: its interface version, and how it
// opens when the transliteration module or its function is missing.
#include <gtest/gtest.h>

#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <vector>

#include "raw_module.h"

namespace
{

using bytes = std::vector<unsigned char>;

const char default_translit_path[] = "/usr/lib/iconv/64/cjkv_translit.so.1";
const bytes a_macron_b = {0x00, 0x41, 0x03, 0x04, 0x00, 0x42}; // A U+0304 B

TEST(ModuleLoad, LibVersionIsA32BitIntOfValue1)
{
    module_api m = load_module(ICV_TEST_MODULE_PATH);
    ASSERT_NE(m.so, nullptr) << m.error;
    EXPECT_EQ(*m.lib_version, 1);

    Dl_info info;
    const ElfW(Sym) *sym = nullptr;
    ASSERT_NE(dladdr1(m.lib_version, &info, (void **)&sym, RTLD_DL_SYMENT), 0);
    ASSERT_NE(sym, nullptr);
    EXPECT_EQ(sym->st_size, 4u);
    EXPECT_EQ(ELF64_ST_TYPE(sym->st_info), STT_OBJECT);
    dlclose(m.so);
}

// Opens with CVB_TRANSLIT and converts A U+0304 B: the replacement character
// stands for U+0304 when there is no transliteration function.
void expect_open_without_translit_func(const module_api &m, bool module_loaded)
{
    void *cd = m.open_attr((int)CVB_TRANSLIT, nullptr);
    ASSERT_NE(cd, (void *)-1);
    const generic_iconv_state *st = (const generic_iconv_state *)cd;
    EXPECT_EQ(st->translit_func, nullptr);
    EXPECT_EQ(st->translit_handle != nullptr, module_loaded);

    call_result r = convert_once(m, cd, a_macron_b, 16);
    EXPECT_EQ(r.err, 0);
    EXPECT_EQ(r.result, 1u);
    EXPECT_EQ(r.out, bytes({0x41, 0x3F, 0x42}));
    m.close(cd);
}

TEST(ModuleLoad, DefaultBuildOpensWithoutTheTransliterationModule)
{
    if (access(default_translit_path, F_OK) == 0)
        GTEST_SKIP() << default_translit_path << " exists on this machine";
    module_api m = load_module(ICV_TEST_MODULE_PATH);
    ASSERT_NE(m.so, nullptr) << m.error;
    expect_open_without_translit_func(m, false);
    dlclose(m.so);
}

TEST(ModuleLoad, TransliterationModuleWithoutItsFunction)
{
    module_api m = load_module(ICV_TEST_NO_SYMBOL_MODULE);
    ASSERT_NE(m.so, nullptr) << m.error;
    expect_open_without_translit_func(m, true);

    // The close released the loaded module even though it was of no use.
    void *probe = dlopen(ICV_TEST_NO_SYMBOL_SO, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(probe, nullptr);
    if (probe)
        dlclose(probe);
    dlclose(m.so);
}

} // namespace
