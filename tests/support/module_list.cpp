/*
 * Turns the generated module list into one shared vector, and that vector into gtest parameters
 * with printable names. The parameters hold pointers into the vector, which is static so that they
 * stay valid for the whole run.
 */
#include "module_list.h"

#include "icv_test_modules.h" // generated: ICV_TEST_MODULES

std::string module_under_test::test_name() const
{
    std::string s = std::string(from) + "_to_" + to;
    // "UTF-16LE" to "BIG5-HKSCS2008" gives "UTF_16LE_to_BIG5_HKSCS2008".
    for (char &c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            c = '_';
    return s;
}

std::optional<uint32_t> module_under_test::non_identical_char() const
{
    // A combining mark alone has no Big5-HKSCS code; a plane-2 character no UCS-2 form.
    for (uint32_t cp : {0x0304u, 0x20021u})
        if (from_form().has(cp) && !to_form().has(cp))
            return cp;
    return std::nullopt;
}

const std::vector<module_under_test> &modules_under_test()
{
    static const std::vector<module_under_test> list = {ICV_TEST_MODULES};
    return list;
}

std::vector<module_param> module_params()
{
    std::vector<module_param> v;
    // Bound by reference: the address of a loop copy would dangle.
    for (const module_under_test &m : modules_under_test())
        v.push_back({&m, ""});
    return v;
}

void PrintTo(const module_param &p, std::ostream *os)
{
    *os << p.module->test_name();
    if (!p.name.empty())
        *os << " " << p.name;
}
