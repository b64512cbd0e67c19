// Regression cases from fuzzing (fuzz/split_fuzzer.cpp), each named after
// what it found, reduced to the smallest input that shows it.
#include "reliability_support.h"

namespace
{

class fuzz_findings : public module_suite<module_param>
{
};

// Found: a character whose output list is several values long (a hex string,
// pending hex-restore text) and did not fit was taken back by resetting the
// output pointer only; the values that had fit stayed in the caller's buffer,
// beyond the output the call reported. First input: CVB_ILLEGAL_TO_HEX with
// U+DFFF in UCS-2 and 3 bytes of room, which left "IL-" behind.
TEST_P(fuzz_findings, output_list_that_does_not_fit_leaves_no_bytes_behind)
{
    struct case_t {
        const char *name;
        uint32_t flags;
        bytes input;
        size_t room;
        bool end_of_input; // the list is written by the end-of-input call
    };
    const bytes illegal_hex = dst().ascii(hex_replacement("IL--", src().illegal_unit));
    std::vector<case_t> cases = {
        {"illegal hex string", CVB_ILLEGAL_TO_HEX, src().illegal_unit, 3, false},
        {"illegal hex string, one byte short", CVB_ILLEGAL_TO_HEX, src().illegal_unit,
         illegal_hex.size() - 1, false},
        {"pending restore text", CVB_ILLEGAL_FROM_HEX, src().ascii("IL"), 1, true},
    };
    if (const std::optional<uint32_t> nonid = m->non_identical_char()) {
        const bytes ni_hex = dst().ascii(hex_replacement("NI--", src().encode(*nonid)));
        cases.push_back({"non-identical hex string", CVB_NONID_TO_HEX, src().encode(*nonid),
                         ni_hex.size() - 1, false});
        cases.push_back({"hex string after a character", CVB_NONID_TO_HEX,
                         src().ascii("A") + src().encode(*nonid),
                         dst().ascii_width + ni_hex.size() - 1, false});
    }
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.name);
        void *cd = api.open_attr((int)c.flags, nullptr);
        ASSERT_NE(cd, (void *)-1);
        bytes in = c.input, out;
        std::vector<std::string> violations;
        char *ip = in.data();
        size_t il = in.size();
        checked_call first =
            call_checked(api, cd, &ip, &il, c.end_of_input ? 64 : c.room, out, violations, "call");
        if (c.end_of_input) {
            EXPECT_EQ(first.result, 0u);
            checked_call eoi = call_checked(api, cd, nullptr, nullptr, c.room, out, violations,
                                            "end-of-input call");
            EXPECT_EQ(eoi.err, E2BIG);
        } else {
            EXPECT_EQ(first.err, E2BIG);
        }
        for (const std::string &v : violations)
            ADD_FAILURE() << v;
        api.close(cd);
    }
}

INSTANTIATE_TEST_SUITE_P(modules, fuzz_findings, ::testing::ValuesIn(module_params()),
                         module_case_name<::testing::TestParamInfo<module_param>>);

} // namespace
