/*
 * Runs single conversion calls on an engine handle and records what each did, so that tests can
 * compare plain values. `convert` and `end_input` fill the output area with a known byte, set
 * errno, make the call and copy its results. Both then pass the buffer to `record_output`, which
 * checks it and reads the pending counts from the handle. `convert_chunks` chains these calls on
 * one handle, whose state carries over from chunk to chunk.
 */
#include "engine_fixture.h"

#include "loaded_module.h"

#include <gtest/gtest.h>

#include <string.h>

#include <memory>

namespace
{

constexpr size_t guard_len = 8;
constexpr unsigned char guard_byte = 0xA5;

void expect_guard_intact(const unsigned char *guard)
{
    for (size_t i = 0; i < guard_len; i++)
        EXPECT_EQ(guard[i], guard_byte) << "a byte was written beyond the output room";
}

} // namespace

void engine_test::SetUp()
{
    // A failed ASSERT leaves SetUp at once and gtest then skips the test body, so `pair()` and
    // `entries()` never dereference null there.
    pair_ = find_engine_pair(mod().from, mod().to);
    ASSERT_NE(pair_, nullptr) << "no line for " << mod().from << "%" << mod().to
                              << " in module/forms_and_pairs.cmake";
    std::string error;
    entries_ = load_module_entries(mod().path, &error);
    ASSERT_NE(entries_, nullptr) << error;
}

const engine_pair &any_engine_pair()
{
    size_t count = 0;
    return engine_pairs(&count)[0];
}

handle::handle(const engine_pair &pair, uint32_t flags)
    : st((generic_iconv_state *)open_engine_handle(pair, flags))
{
    // A failed open yields -1, not null. Storing null keeps the destructor from closing it, and
    // later conversions fail with EBADF.
    if ((void *)st == (void *)-1) {
        ADD_FAILURE() << "opening a handle failed, errno " << errno;
        st = nullptr;
    }
}

handle::~handle()
{
    if (st)
        _icv_close(st);
}

// What a call wrote (checked against its counts and the guard bytes) and
// the handle's pending counts afterwards.
static void record_output(call_outcome &r, void *cd, const unsigned char *out_buf,
                          const char *out_ptr, size_t room)
{
    const size_t written = (size_t)(out_ptr - (const char *)out_buf);
    EXPECT_EQ(written + r.out_left, room) << "output pointer and count disagree";
    expect_guard_intact(out_buf + room);
    // The checks above don't stop the function, so the copy is capped at `room`. A pointer that
    // moved backwards wraps to a huge `written` and is capped too.
    r.out.assign(out_buf, out_buf + (written <= room ? written : room));
    if (cd) {
        const generic_iconv_state *st = (const generic_iconv_state *)cd;
        r.comp_buf_len = st->comp_buf_len;
        r.restore_buf_len = st->restore_buf_len;
    }
}

call_outcome convert(void *cd, const bytes &in, size_t room)
{
    // Exactly sized buffers, so that a read or write past them shows.
    std::unique_ptr<unsigned char[]> in_buf(new unsigned char[in.size() ? in.size() : 1]);
    if (!in.empty())
        memcpy(in_buf.get(), in.data(), in.size());
    std::unique_ptr<unsigned char[]> out_buf(new unsigned char[room + guard_len]);
    memset(out_buf.get(), guard_byte, room + guard_len);

    char *in_ptr = (char *)in_buf.get();
    char *out_ptr = (char *)out_buf.get();
    size_t in_left = in.size(), out_left = room;
    // Set after the allocations, which may themselves change errno, and read back right after the
    // call, before any check can disturb it.
    errno = errno_sentinel;
    call_outcome r{};
    r.result = _icv_iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    r.err = errno;
    r.in_left = in_left;
    r.out_left = out_left;
    r.consumed = (size_t)(in_ptr - (char *)in_buf.get());
    EXPECT_EQ(r.consumed + in_left, in.size()) << "input pointer and count disagree";
    record_output(r, cd, out_buf.get(), out_ptr, room);
    return r;
}

call_outcome end_input(void *cd, size_t room)
{
    std::unique_ptr<unsigned char[]> out_buf(new unsigned char[room + guard_len]);
    memset(out_buf.get(), guard_byte, room + guard_len);
    char *out_ptr = (char *)out_buf.get();
    size_t out_left = room;
    size_t in_left = 12345; // not read by an end-of-input call
    errno = errno_sentinel;
    call_outcome r{};
    // The null input pointer is what marks the end of input; `consumed` keeps its zero from `r{}`.
    r.result = _icv_iconv(cd, nullptr, &in_left, &out_ptr, &out_left);
    r.err = errno;
    r.in_left = in_left;
    r.out_left = out_left;
    EXPECT_EQ(in_left, 12345u) << "an end-of-input call changed *inbytesleft";
    record_output(r, cd, out_buf.get(), out_ptr, room);
    return r;
}

std::vector<call_outcome> convert_chunks(void *cd, const std::vector<bytes> &chunks, bytes *all_out)
{
    std::vector<call_outcome> calls;
    for (const bytes &chunk : chunks) {
        // A chunk of 2 bytes gets 12 * 2 + 16 = 40 bytes of room.
        calls.push_back(convert(cd, chunk, 12 * chunk.size() + 16));
        all_out->insert(all_out->end(), calls.back().out.begin(), calls.back().out.end());
        // The failed call's output is already appended. No end-of-input call follows, so
        // characters held in the handle stay there.
        if (calls.back().result == failed)
            return calls;
    }
    calls.push_back(end_input(cd, 64));
    all_out->insert(all_out->end(), calls.back().out.begin(), calls.back().out.end());
    return calls;
}

int test_direct_inc_conv(uint32_t *out, uint32_t inc)
{
    // `*out` is written only when the result is 1: 'A' gives 0x41 and 1, while 'X' and 'Y' leave
    // it untouched.
    switch (inc) {
    case 'X':
        return -1;
    case 'Y':
        return 0;
    case 'P':
        *out = 0xFFFF0002u;
        return 1;
    case 'Q':
        *out = 0xFFFF0009u;
        return 1;
    default:
        *out = inc;
        return 1;
    }
}
