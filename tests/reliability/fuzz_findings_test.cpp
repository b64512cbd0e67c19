// Regression cases from fuzzing (fuzz/split_fuzzer.cpp), each named after
// what it found, reduced to the smallest input that shows it.
#include "reliability_support.h"

namespace
{

class fuzz_findings : public module_test
{
};

// Found: a character whose output list is several values long (a hex string,
// pending hex-restore text) and did not fit was taken back by resetting the
// output pointer only; the values that had fit stayed in the caller's buffer,
// beyond the output the call reported. First input: CVB_ILLEGAL_TO_HEX with
// U+DFFF and 3 bytes of room, which left "IL-" behind.
TEST_F(fuzz_findings, output_list_that_does_not_fit_leaves_no_bytes_behind)
{
    struct case_t {
        const char *name;
        uint32_t flags;
        bytes input;
        size_t room;
        bool end_of_input; // the list is written by the end-of-input call
    };
    const case_t cases[] = {
        {"illegal hex string", CVB_ILLEGAL_TO_HEX, ucs2({0xDFFF}), 3, false},
        {"non-identical hex string", CVB_NONID_TO_HEX, ucs2({0x0304}), 11, false},
        {"hex string after a character", CVB_NONID_TO_HEX, ucs2({0x41, 0x0304}), 12, false},
        {"pending restore text", CVB_ILLEGAL_FROM_HEX, ucs2_text("IL"), 1, true},
    };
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

} // namespace
