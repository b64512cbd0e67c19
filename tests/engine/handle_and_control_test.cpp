// The handle as opened, closing, and the control requests of _icv_iconvctl.
#include <gtest/gtest.h>

#include <climits>

#include "engine_fixture.h"
#include "icv/big5hkscs2008.h"

namespace
{

ICV_ENGINE_SUITE(HandleOpen);
ICV_ENGINE_SUITE(HandleClose);
ICV_ENGINE_SUITE(ControlRequests);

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
    EXPECT_EQ(st->from_enc, pair().from_desc);
    EXPECT_EQ(st->to_enc, pair().to_desc);
    EXPECT_EQ(st->hex_restored, 0);
    EXPECT_EQ(st->direct_inc_conv, nullptr);
    // User data exactly for the codecs that have it.
    EXPECT_EQ(st->from_enc_udata != nullptr, pair().from_desc->init_udata != nullptr);
    EXPECT_EQ(st->to_enc_udata != nullptr, pair().to_desc->init_udata != nullptr);
    EXPECT_EQ(st->via_iconvstr, 0);
    EXPECT_EQ(st->comp_mode, pair().comp_mode);
    EXPECT_EQ(st->comp_tab, unicode_comp_hk_tab);
    EXPECT_EQ(st->comp_tab_len, 4u);
    EXPECT_EQ(st->comp_buf_len, 0u);
    EXPECT_EQ(st->restore_buf_len, 0u);
    EXPECT_EQ(st->saved_bytes_len, 0u);
    _icv_close(cd);
}

TEST_P(HandleOpen, WithoutTransliterationModuleBothFieldsAreNull)
{
    handle h(pair());
    if (h->translit_handle != nullptr)
        GTEST_SKIP() << "a transliteration module is installed on this machine";
    EXPECT_EQ(h->translit_func, nullptr);
}

TEST_P(HandleOpen, OpenAttrStoresAllThirtyTwoBits)
{
    for (uint32_t flags : {0x4000u, 0xFFFFFFFFu, 0x1234u, 0x80000000u}) {
        handle h(pair(), flags);
        ASSERT_NE(h.st, nullptr);
        EXPECT_EQ(h->behavior_flags, flags);
    }
}

TEST_P(HandleOpen, LibVersionIsOne)
{
    EXPECT_EQ(_lib_version, 1);
}

TEST_P(HandleClose, NullHandleSetsEbadf)
{
    errno = 0;
    _icv_close(nullptr);
    EXPECT_EQ(errno, EBADF);
}

TEST_P(ControlRequests, FreshHandleReportsZero)
{
    handle h(pair());
    for (int request : {CVCTL_GET_FLAGS, CVCTL_GET_DROP, CVCTL_GET_TRANSLIT, CVCTL_GET_QUERY_WORD})
        EXPECT_EQ(ctl(h, request, 77), 0) << "request " << request;
}

TEST_P(ControlRequests, QueryWordIsReadFromTheHandle)
{
    handle h(pair());
    h->query_word = 5;
    EXPECT_EQ(ctl(h, CVCTL_GET_QUERY_WORD), 5);
}

TEST_P(ControlRequests, SetFlagsThenReadSettings)
{
    handle h(pair());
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

TEST_P(ControlRequests, SetDropAndSetTranslitChangeOnlyTheirBits)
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
        handle h(pair(), r.before);
        ctl(h, r.request, r.value);
        EXPECT_EQ(h->behavior_flags, r.after)
            << std::hex << "flags 0x" << r.before << " request " << r.request;
    }
}

TEST_P(ControlRequests, UnsupportedRequestsChangeNothing)
{
    handle h(pair(), 0x4800);
    for (int request : {0, 8, 9, 100, -1, INT_MIN, INT_MAX}) {
        int arg = 0x5555;
        errno = 0;
        EXPECT_EQ(_icv_iconvctl(h, request, &arg), -1) << "request " << request;
        EXPECT_EQ(errno, ENOTSUP) << "request " << request;
        EXPECT_EQ(arg, 0x5555) << "request " << request;
        EXPECT_EQ(h->behavior_flags, 0x4800u) << "request " << request;
    }
}

TEST_P(ControlRequests, NullHandleOrArgumentIsRejected)
{
    handle h(pair(), 0x4800);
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
    call_outcome second = convert(h, without_form, 16);
    EXPECT_EQ(second.out, bytes{});
    EXPECT_EQ(second.result, 1u);
    EXPECT_EQ(second.consumed, without_form.size());
}

} // namespace
