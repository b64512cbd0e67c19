// Every vector with every output room from none to one byte more than it
// needs, input and output each ending right at an inaccessible page: nothing
// is read or written past either end, E2BIG comes exactly when the next
// character's bytes do not fit (or the room is used up with input left), the
// end-of-input call answers E2BIG rather than overrun, and no byte past what
// a call reports as written is touched.
#include "test_vectors.h"

namespace
{

class GuardPages : public module_suite<module_vector>
{
};

// The room-filled bytes from `from` to the end of the buffer are still canary.
::testing::AssertionResult untouched_from(const guarded_buffer &out, size_t from)
{
    for (size_t i = from; i < out.size(); i++)
        if (out.data()[i] != canary_at(i))
            return ::testing::AssertionFailure()
                   << "byte " << i << " of " << out.size() << " written beyond the reported "
                   << from << " bytes";
    return ::testing::AssertionSuccess();
}

TEST_P(GuardPages, EveryOutputRoomStaysInsideBothBuffers)
{
    const test_vector &v = GetParam().v;
    guarded_buffer in(v.input.size());
    memcpy(in.data(), v.input.data(), v.input.size());

    for (size_t room = 0; room <= needed_room(v) + 1; room++) {
        SCOPED_TRACE("output room " + std::to_string(room));
        const expected_calls e = expect_with_room(v, room);
        guarded_buffer out(room);
        for (size_t i = 0; i < room; i++)
            out.data()[i] = canary_at(i);

        void *cd = api.open_attr((int)v.flags, nullptr);
        ASSERT_NE(cd, (void *)-1);
        char *ip = (char *)in.data();
        size_t il = in.size();
        char *op = (char *)out.data();
        size_t ol = room;
        errno = 0;
        const size_t r = api.iconv(cd, &ip, &il, &op, &ol);
        const int err = errno;
        const size_t written = (size_t)(op - (char *)out.data());

        if (e.call_ok) {
            EXPECT_EQ(r, e.count);
        } else {
            EXPECT_EQ(r, (size_t)-1);
            EXPECT_EQ(err, e.call_err);
        }
        EXPECT_EQ(in.size() - il, e.consumed);
        EXPECT_EQ(ip, (char *)in.data() + (in.size() - il));
        ASSERT_LE(written, room);
        EXPECT_EQ(ol, room - written);
        EXPECT_EQ(hex_of(bytes((const char *)out.data(), written)), hex_of(e.written));
        EXPECT_TRUE(untouched_from(out, written));
        if (!e.call_ok && e.consumed == 0) {
            const generic_iconv_state *st = (const generic_iconv_state *)cd;
            EXPECT_EQ(st->comp_buf_len, 0u);
            EXPECT_EQ(st->restore_buf_len, 0u);
        }

        if (e.call_ok) {
            const size_t r2 = api.iconv(cd, nullptr, nullptr, &op, &ol);
            const int err2 = errno;
            const size_t eoi_written = (size_t)(op - (char *)out.data()) - written;
            if (e.eoi_ok) {
                EXPECT_EQ(r2, 0u);
            } else {
                EXPECT_EQ(r2, (size_t)-1);
                EXPECT_EQ(err2, E2BIG);
            }
            EXPECT_EQ(hex_of(bytes((const char *)out.data() + written, eoi_written)),
                      hex_of(e.eoi_written));
            EXPECT_TRUE(untouched_from(out, written + eoi_written));
        }
        api.close(cd);
    }
}

INSTANTIATE_TEST_SUITE_P(vectors, GuardPages, ::testing::ValuesIn(module_vectors()),
                         module_case_name<::testing::TestParamInfo<module_vector>>);

} // namespace
