// A composed code is written as its two code points all or nothing: with
// room for the first only, the call stops with E2BIG before the character.
#include <gtest/gtest.h>

#include "decoding_modules.h"

namespace
{

class Expansion : public ::testing::TestWithParam<target_form>
{
};

TEST_P(Expansion, WritesBothCodePointsOrNothing)
{
    const target_form &f = GetParam();
    module_handle h(module_path("BIG5-HKSCS2008", f.name), 0);
    ASSERT_TRUE(h.ok());
    const bytes in = {0x41, 0x88, 0x62, 0x42}; // A, U+00CA U+0304, B
    const bytes a = form_bytes(f, {0x41});
    const bytes whole = form_bytes(f, {0x41, 0x00CA, 0x0304, 0x42});
    const size_t both = form_bytes(f, {0x41, 0x00CA, 0x0304}).size();

    // Every room from none of it to all but the mark's last byte, the room
    // for the base letter alone among them.
    for (size_t room = a.size(); room < both; room++) {
        SCOPED_TRACE(room);
        const call_result r = h.convert(in, room);
        EXPECT_EQ(r.err, E2BIG);
        EXPECT_EQ(r.out, a);
        EXPECT_EQ(r.consumed, 1u);
    }
    const call_result r = h.convert(in, whole.size());
    EXPECT_EQ(r.err, 0);
    EXPECT_EQ(r.out, whole);
}

INSTANTIATE_TEST_SUITE_P(decoding, Expansion, ::testing::ValuesIn(TARGET_FORMS),
                         target_form_test_name);

} // namespace
