// The handle as opened, closing, and the control requests of _icv_iconvctl.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "engine_fixture.h"
#include "icv/big5hkscs2008.h"
#include "pairs/pair_handle.h"

namespace
{

ICV_ENGINE_SUITE(HandleOpen);
ICV_ENGINE_SUITE(ControlRequests);

// Makes one request that is expected to succeed and returns what the argument holds afterwards.
// For a set request, value is the input; for a get request it is just the starting content that
// the call should overwrite.
int ctl(void *cd, int request, int value = 0)
{
    int arg = value;
    errno = errno_sentinel;
    int r = _icv_iconvctl(cd, request, &arg);
    EXPECT_EQ(r, 0) << "request " << request;
    EXPECT_EQ(errno, errno_sentinel) << "a successful request changed errno";
    return arg;
}

TEST_P(HandleOpen, FieldsOfAFreshHandle)
{
    void *cd = open_engine_handle(pair(), 0);
    ASSERT_NE(cd, (void *)-1);
    const generic_iconv_state *st = (const generic_iconv_state *)cd;
    EXPECT_EQ(st->_errno, 0);
    EXPECT_EQ(st->behavior_flags, 0u);
    EXPECT_EQ(st->non_id_count, 0u);
    EXPECT_EQ(st->from_wchar, 0);
    EXPECT_EQ(st->to_wchar, 0);
    EXPECT_EQ(st->query_word, 0);
    EXPECT_EQ(st->hex_restored, 0);
    EXPECT_EQ(st->direct_inc_conv, nullptr);
    // User data exactly for the codecs that have it.
    EXPECT_EQ(st->from_enc_udata != nullptr, pair().from_desc->init_udata != nullptr);
    EXPECT_EQ(st->to_enc_udata != nullptr, pair().to_desc->init_udata != nullptr);
    EXPECT_EQ(st->via_iconvstr, 0);
    EXPECT_EQ(st->comp_buf_len, 0u);
    EXPECT_EQ(st->restore_buf_len, 0u);
    EXPECT_EQ(st->saved_bytes_len, 0u);
    _icv_close(cd);
}

// The engine tests' handles are bound as the built module binds its own: the
// same composition mode and table, the codecs of the same forms (told by their
// replacement characters and their user data).
TEST_P(HandleOpen, BoundAsTheBuiltModuleBindsIt)
{
    void *ours = open_engine_handle(pair(), 0);
    ASSERT_NE(ours, (void *)-1);
    void *built = entries().icv_open_attr(0, nullptr);
    ASSERT_NE(built, (void *)-1);
    const generic_iconv_state *a = (const generic_iconv_state *)ours;
    const generic_iconv_state *b = (const generic_iconv_state *)built;
    EXPECT_EQ(a->comp_mode, b->comp_mode);
    ASSERT_EQ(a->comp_tab_len, b->comp_tab_len);
    for (uint64_t i = 0; i < a->comp_tab_len; i++) {
        const comp_row &x = a->comp_tab[i], &y = b->comp_tab[i];
        EXPECT_EQ(x.seq_len, y.seq_len) << "row " << i;
        EXPECT_EQ(std::vector<uint32_t>(x.seq, x.seq + 4), std::vector<uint32_t>(y.seq, y.seq + 4))
            << "row " << i;
        EXPECT_EQ(x.pinc, y.pinc) << "row " << i;
    }
    for (auto side : {&generic_iconv_state::from_enc, &generic_iconv_state::to_enc}) {
        const encoding_desc &x = *(a->*side), &y = *(b->*side);
        EXPECT_EQ(std::vector<uint32_t>(x.non_id_chars, x.non_id_chars + x.non_id_chars_len / 4),
                  std::vector<uint32_t>(y.non_id_chars, y.non_id_chars + y.non_id_chars_len / 4));
        EXPECT_EQ(x.init_udata != nullptr, y.init_udata != nullptr);
    }
    entries().icv_close(built);
    _icv_close(ours);
}

TEST_P(HandleOpen, WithoutTransliterationModuleBothFieldsAreNull)
{
    handle h(pair());
    if (h->translit_handle != nullptr)
        GTEST_SKIP() << "a transliteration module is installed on this machine";
    EXPECT_EQ(h->translit_func, nullptr);
}

// The built module's _icv_open_attr keeps every bit of the flags.
TEST_P(HandleOpen, OpenAttrStoresAllThirtyTwoBits)
{
    for (uint32_t flags : {0x4000u, 0xFFFFFFFFu, 0x1234u, 0x80000000u}) {
        void *cd = entries().icv_open_attr((int)flags, nullptr);
        ASSERT_NE(cd, (void *)-1);
        int word = 0;
        EXPECT_EQ(entries().icv_iconvctl(cd, CVCTL_GET_FLAGS, &word), 0);
        EXPECT_EQ((uint32_t)word, flags);
        entries().icv_close(cd);
    }
}

// What follows does not depend on the pair's codecs: run once, on the first
// pair the engine tests know.

TEST(EngineOfAnyPair, LibVersionIsOne)
{
    EXPECT_EQ(_lib_version, 1);
}

TEST(EngineOfAnyPair, CloseOfANullHandleSetsEbadf)
{
    errno = 0;
    _icv_close(nullptr);
    EXPECT_EQ(errno, EBADF);
}

// The handle keeps the fast path of the pair it was opened for; once a codec
// is changed, that fast path must not read the input any more. UCS-2BE's fast
// path, the one these tests link, would read 00 41 as "A" (given enough
// characters to enter it).
TEST(EngineOfAnyPair, CodecChangedAfterOpenIsNotReadByTheOldFastPath)
{
    bytes in;
    for (int i = 0; i < 64; i++)
        in += bytes{0x00, 0x41};
    generic_iconv_state *changed = icv_open_pair(&ucs2be_desc, &big5hk2008_desc, 0);
    generic_iconv_state *fresh = icv_open_pair(&utf16le_desc, &big5hk2008_desc, 0);
    ASSERT_NE(changed, nullptr);
    ASSERT_NE(fresh, nullptr);
    // A first character read as UCS-2BE sets the codec up, which its fast path needs.
    ASSERT_EQ(convert(changed, bytes{0x00, 0x41}, 16).out, "A");
    changed->from_enc = &utf16le_desc;
    const call_outcome got = convert(changed, in, 256);
    const call_outcome want = convert(fresh, in, 256);
    EXPECT_EQ(got.out, want.out) << hex_of(got.out);
    EXPECT_EQ(got.result, want.result);
    EXPECT_EQ(got.consumed, want.consumed);
    _icv_close(changed);
    _icv_close(fresh);
}

TEST(EngineOfAnyPair, ConversionOfANullHandleFailsWithEbadf)
{
    char in[2] = {0, 0x41}, out[4];
    char *in_ptr = in, *out_ptr = out;
    size_t in_left = 2, out_left = 4;
    errno = 0;
    EXPECT_EQ(_icv_iconv(nullptr, &in_ptr, &in_left, &out_ptr, &out_left), failed);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(in_ptr, in);
    EXPECT_EQ(in_left, 2u);
    EXPECT_EQ(out_ptr, out);
    // The end-of-input call too.
    errno = 0;
    EXPECT_EQ(_icv_iconv(nullptr, nullptr, nullptr, nullptr, nullptr), failed);
    EXPECT_EQ(errno, EBADF);
}

TEST(ControlRequestsOfAnyPair, FreshHandleReportsZero)
{
    handle h(any_engine_pair());
    for (int request : {CVCTL_GET_FLAGS, CVCTL_GET_DROP, CVCTL_GET_TRANSLIT, CVCTL_GET_QUERY_WORD})
        EXPECT_EQ(ctl(h, request, 77), 0) << "request " << request;
}

TEST(ControlRequestsOfAnyPair, SetFlagsThenReadSettings)
{
    handle h(any_engine_pair());
    ctl(h, CVCTL_SET_FLAGS, 0x4800);
    EXPECT_EQ(ctl(h, CVCTL_GET_FLAGS), 0x4800);
    EXPECT_EQ(ctl(h, CVCTL_GET_DROP), 1); // only CVB_NONID_DROP
    EXPECT_EQ(ctl(h, CVCTL_GET_TRANSLIT), 1);
    ctl(h, CVCTL_SET_FLAGS, 0x100);
    EXPECT_EQ(ctl(h, CVCTL_GET_DROP), 1); // only CVB_ILLEGAL_DROP
    EXPECT_EQ(ctl(h, CVCTL_GET_TRANSLIT), 0);
    ctl(h, CVCTL_SET_FLAGS, 0x1234); // bits without a meaning are kept
    EXPECT_EQ(ctl(h, CVCTL_GET_FLAGS), 0x1234);
    EXPECT_EQ(ctl(h, CVCTL_GET_DROP), 0);
    ctl(h, CVCTL_SET_FLAGS, -1);
    EXPECT_EQ(h->behavior_flags, 0xFFFFFFFFu);
    EXPECT_EQ(ctl(h, CVCTL_GET_FLAGS), -1);
}

TEST(ControlRequestsOfAnyPair, SetDropAndSetTranslitChangeOnlyTheirBits)
{
    struct row {
        uint32_t before;
        int request;
        int value;
        uint32_t after;
    };
    const row rows[] = {
        {0x4800, CVCTL_SET_DROP, 0, 0x4000},
        {0x4000, CVCTL_SET_DROP, 7, 0x4900},
        {0x4900, CVCTL_SET_TRANSLIT, 0, 0x0900},
        {0x0900, CVCTL_SET_TRANSLIT, 1, 0x4900},
        {0xFFFFFFFF, CVCTL_SET_DROP, 0, 0xFFFFF6FF},
        {0xFFFFFFFF, CVCTL_SET_TRANSLIT, 0, 0xFFFFBFFF},
        {0x0003, CVCTL_SET_TRANSLIT, -5, 0x4003},
    };
    for (const row &r : rows) {
        handle h(any_engine_pair(), r.before);
        ctl(h, r.request, r.value);
        EXPECT_EQ(h->behavior_flags, r.after)
            << std::hex << "flags 0x" << r.before << " request " << r.request;
    }
}

TEST(ControlRequestsOfAnyPair, UnsupportedRequestsChangeNothing)
{
    handle h(any_engine_pair(), 0x4800);
    for (int request : {0, 8, 9, 100, -1, INT_MIN, INT_MAX}) {
        int arg = 0x5555;
        errno = 0;
        EXPECT_EQ(_icv_iconvctl(h, request, &arg), -1) << "request " << request;
        EXPECT_EQ(errno, ENOTSUP) << "request " << request;
        EXPECT_EQ(arg, 0x5555) << "request " << request;
        EXPECT_EQ(h->behavior_flags, 0x4800u) << "request " << request;
    }
}

TEST(ControlRequestsOfAnyPair, NullHandleOrArgumentIsRejected)
{
    handle h(any_engine_pair(), 0x4800);
    int arg = 0;
    for (int request = 1; request <= 7; request++) {
        errno = 0;
        EXPECT_EQ(_icv_iconvctl(nullptr, request, &arg), -1) << "request " << request;
        EXPECT_NE(errno, 0) << "request " << request;
        errno = 0;
        EXPECT_EQ(_icv_iconvctl(h, request, nullptr), -1) << "request " << request;
        EXPECT_NE(errno, 0) << "request " << request;
        EXPECT_EQ(h->behavior_flags, 0x4800u);
    }
}

TEST_P(ControlRequests, RequestTouchesNoPendingCharacter)
{
    handle h(pair(), CVB_ILLEGAL_FROM_HEX);
    // "IL" waits for the rest of a possible hex sequence.
    call_outcome r = convert(h, src().ascii("IL"), 16);
    ASSERT_EQ(r.restore_buf_len, 2u);
    ctl(h, CVCTL_SET_DROP, 1);
    // This stores the whole word, so it also clears the drop bits that the request before it had
    // set. The two held characters outlast both changes.
    ctl(h, CVCTL_SET_FLAGS, CVB_ILLEGAL_FROM_HEX);
    EXPECT_EQ(h->restore_buf_len, 2u);
    EXPECT_EQ(h->non_id_count, 0u);
}

TEST_P(ControlRequests, DropSetBetweenCallsActsOnTheNextCall)
{
    const std::optional<uint32_t> nonid = mod().non_identical_char();
    if (!nonid)
        GTEST_SKIP() << "the target has every source character";
    handle h(pair());
    const bytes without_form = src().encode(*nonid);
    call_outcome first = convert(h, without_form, 16);
    EXPECT_EQ(first.out, dst().replacement);
    EXPECT_EQ(first.result, 1u);
    ctl(h, CVCTL_SET_DROP, 1);
    // Dropping the character takes away its output but not its count. The result is 1 again, not
    // 2, because it counts the characters of this call alone.
    call_outcome second = convert(h, without_form, 16);
    EXPECT_EQ(second.out, bytes{});
    EXPECT_EQ(second.result, 1u);
    EXPECT_EQ(second.consumed, without_form.size());
}

} // namespace
