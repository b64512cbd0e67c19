// However a caller hands over the input and the output room, the conversion
// comes out as one _icv_iconv call followed by the end-of-input call gives
// it: the same bytes, the same error at the same input position and, when no
// call failed, the same sum of counts, hex restore included. From UCS-2, runs
// with a byte-order mark at a call boundary while a base letter waits for its
// combining mark are compared only for the rules every call keeps (the
// boundary keeps the composition open, where a mark inside one call breaks
// it; the Unicode forms break it at the boundary too).
#include "test_vectors.h"

namespace
{

struct named_plan {
    std::string name;
    split_plan plan;
};

std::vector<named_plan> plans_for(const bytes &in)
{
    std::vector<named_plan> plans;
    for (size_t at = 1; at < in.size(); at++)
        plans.push_back({"input split at byte " + std::to_string(at), {{at}, {}, 0}});
    const size_t steps[] = {1, 3, 7};
    for (size_t s : steps) {
        plans.push_back({"input stepped by " + std::to_string(s), {every(s, in.size()), {}, 0}});
        plans.push_back({"output stepped by " + std::to_string(s), {{}, {s}, s}});
        for (size_t t : steps)
            plans.push_back(
                {"input stepped by " + std::to_string(s) + ", output by " + std::to_string(t),
                 {every(s, in.size()), {t}, t}});
    }
    return plans;
}

class SplitInvariance : public module_suite<module_vector>
{
};

TEST_P(SplitInvariance, PiecesGiveWhatOneCallGives)
{
    const test_vector &v = GetParam().v;
    const conversion_outcome ref = convert_one_shot(api, v.flags, v.input);
    ASSERT_TRUE(ref.violations.empty()) << ref.violations.front();

    for (const named_plan &p : plans_for(v.input)) {
        SCOPED_TRACE(p.name);
        const conversion_outcome got = convert_pieces(api, v.flags, v.input, p.plan);
        for (const std::string &what : got.violations)
            ADD_FAILURE() << what;
        if (got.excluded)
            continue;
        EXPECT_EQ(hex_of(got.out), hex_of(ref.out));
        EXPECT_EQ(got.err, ref.err);
        EXPECT_EQ(got.err_pos, ref.err_pos);
        if (!got.any_failed && !ref.any_failed) {
            EXPECT_EQ(got.count_sum, ref.count_sum);
        }
    }
}

// After a call that fails with E2BIG, the same call again with room to spare
// goes on from exactly where the first stopped and finishes the conversion.
TEST_P(SplitInvariance, RetryWithRoomAfterE2bigCompletes)
{
    const test_vector &v = GetParam().v;
    const conversion_outcome ref = convert_one_shot(api, v.flags, v.input);
    for (size_t room = 0; room < needed_room(v); room++) {
        SCOPED_TRACE("first room " + std::to_string(room));
        void *cd = api.open_attr((int)v.flags, nullptr);
        ASSERT_NE(cd, (void *)-1);
        bytes copy = v.input, out;
        std::vector<std::string> violations;
        char *ip = copy.data();
        size_t il = copy.size();
        checked_call first = call_checked(api, cd, &ip, &il, room, out, violations, "first call");
        if (first.result == (size_t)-1 && first.err == E2BIG) {
            const generic_iconv_state *st = (const generic_iconv_state *)cd;
            EXPECT_EQ(st->comp_buf_len, 0u);
            EXPECT_EQ(st->restore_buf_len, 0u);
            checked_call retry =
                call_checked(api, cd, &ip, &il, ample_room(api, il), out, violations, "retry");
            EXPECT_FALSE(retry.result == (size_t)-1 && retry.err == E2BIG);
        }
        conversion_outcome rest;
        finish_input(api, cd, 0, rest);
        out += rest.out;
        api.close(cd);
        for (const std::string &what : violations)
            ADD_FAILURE() << what;
        EXPECT_EQ(hex_of(out), hex_of(ref.out));
    }
}

INSTANTIATE_TEST_SUITE_P(vectors, SplitInvariance, ::testing::ValuesIn(module_vectors()),
                         module_case_name<::testing::TestParamInfo<module_vector>>);

} // namespace
