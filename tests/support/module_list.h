// The modules the parameterised suites run over, as tests/CMakeLists.txt
// lists them with icv_test_module().
#ifndef ICV_TESTS_SUPPORT_MODULE_LIST_H
#define ICV_TESTS_SUPPORT_MODULE_LIST_H

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "text_forms.h"

struct module_under_test {
    const char *from, *to; // encoding names, as in the module's file name
    const char *path;      // the built module
    const char *reference; // the same module without its fast path, or ""

    const text_form &from_form() const { return form_named(from); }
    const text_form &to_form() const { return form_named(to); }
    // The source composes base letters and marks (into Big5-HKSCS); the
    // other direction expands them.
    bool composes() const { return from_form().is_unicode && !to_form().is_unicode; }
    // A character the source has and the target has not (counted as
    // non-identical), or none when the target has every source character.
    std::optional<uint32_t> non_identical_char() const;
    // "UCS_2BE_to_BIG5_HKSCS2008", for test names.
    std::string test_name() const;
};

const std::vector<module_under_test> &modules_under_test();

// A test parameter that names a module under test and, when given, a case.
struct module_param {
    const module_under_test *module;
    std::string name;
};
// One parameter per module.
std::vector<module_param> module_params();
// gtest prints a parameter by its module and case, not as raw bytes.
void PrintTo(const module_param &p, std::ostream *os);

// The test name of a parameter with `module` and `name` members.
template <typename Info> std::string module_case_name(const Info &info)
{
    const std::string &name = info.param.name;
    return info.param.module->test_name() + (name.empty() ? "" : "_" + name);
}

#endif
