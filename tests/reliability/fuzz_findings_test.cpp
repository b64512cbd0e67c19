// Regression cases from fuzzing (fuzz/split_fuzzer.cpp), each named after
// what it found, reduced to the smallest input that shows it.
#include "reliability_support.h"

namespace
{

class FuzzFindings : public module_suite<module_param>
{
};

// Found: a character whose output list is several values long (a hex string,
// pending hex-restore text) and did not fit was taken back by resetting the
// output pointer only; the values that had fit stayed in the caller's buffer,
// beyond the output the call reported. First input: CVB_ILLEGAL_TO_HEX with
// U+DFFF in UCS-2 and 3 bytes of room, which left "IL-" behind.
TEST_P(FuzzFindings, OutputListThatDoesNotFitLeavesNoBytesBehind)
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

// Found: the target's rule that a call which failed after progress holds
// nothing back was wrong. Text pending for a hex restore, broken by a base
// letter that then waits before a unit cut short, with exactly the room of
// the pending text: the call writes that text, keeps the letter and returns
// E2BIG, since its output is full while input remains; the next call goes
// on and the conversion comes out as in one call. First inputs: "N" with
// CVB_NONID_FROM_HEX, and "IL" with CVB_ILLEGAL_FROM_HEX and the room grown
// from 0, each followed by U+00CA and a cut unit in UCS-2.
TEST_P(FuzzFindings, FullOutputWithALetterWaitingIsE2big)
{
    struct case_t {
        const char *name;
        uint32_t flags;
        std::string pending; // ASCII text the restore holds back
        std::vector<size_t> rooms;
    };
    const case_t cases[] = {
        {"non-identical sequence", CVB_NONID_FROM_HEX, "N", {64, dst().ascii("N").size()}},
        {"illegal sequence, room grown from 0", CVB_ILLEGAL_FROM_HEX, "IL", {0}},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.name);
        const bytes pending = src().ascii(c.pending);
        const bytes in = pending + src().encode(0x00CA) + src().cut_unit;
        const conversion_outcome ref = convert_one_shot(api, c.flags, in);
        const conversion_outcome got =
            convert_pieces(api, c.flags, in, {{pending.size()}, c.rooms});
        for (const std::string &v : got.violations)
            ADD_FAILURE() << v;
        EXPECT_TRUE(got.any_failed);
        EXPECT_EQ(hex_of(got.out), hex_of(ref.out));
        EXPECT_EQ(got.err, ref.err);
        EXPECT_EQ(got.err_pos, ref.err_pos);
    }
}

INSTANTIATE_TEST_SUITE_P(modules, FuzzFindings, ::testing::ValuesIn(module_params()),
                         module_case_name<::testing::TestParamInfo<module_param>>);

} // namespace
