// Opening when memory runs out: the handle record, or the UCS-2 reader's
// user data, cannot be allocated. calloc and malloc are replaced for this
// process so that one chosen allocation fails. Opening allocates the handle
// record first and the reader's user data second.
#include <gtest/gtest.h>

#include <stddef.h>
#include <string.h>

#include "engine_fixture.h"

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t n, size_t size);
void __libc_free(void *p);
}

namespace
{

// Counts malloc and calloc calls together (the compiler may turn a malloc
// followed by clearing into calloc): the allocation that brings it from 1
// to 0 fails; 0 means no allocation fails.
int fail_countdown = 0;
// The first calloc while watching is remembered, to see that it is freed.
bool watching = false;
void *watched_block = nullptr;
bool watched_block_freed = false;

bool this_allocation_fails()
{
    return fail_countdown > 0 && --fail_countdown == 0;
}

} // namespace

extern "C" void *malloc(size_t size)
{
    return this_allocation_fails() ? nullptr : __libc_malloc(size);
}

extern "C" void *calloc(size_t n, size_t size)
{
    if (this_allocation_fails())
        return nullptr;
    void *p = __libc_calloc(n, size);
    if (watching) {
        watching = false;
        watched_block = p;
        watched_block_freed = false;
    }
    return p;
}

extern "C" void free(void *p)
{
    if (p != nullptr && p == watched_block)
        watched_block_freed = true;
    __libc_free(p);
}

namespace
{

TEST(OpenWithoutMemory, HandleRecordCannotBeAllocated)
{
    errno = 0;
    fail_countdown = 1;
    void *cd = _icv_open();
    const int err = errno;
    fail_countdown = 0;
    EXPECT_EQ(cd, (void *)-1);
    EXPECT_EQ(err, ENOMEM);

    errno = 0;
    fail_countdown = 1;
    cd = _icv_open_attr(0x4000, nullptr);
    const int attr_err = errno;
    fail_countdown = 0;
    EXPECT_EQ(cd, (void *)-1);
    EXPECT_EQ(attr_err, ENOMEM);
}

TEST(OpenWithoutMemory, ReaderUserDataCannotBeAllocated)
{
    errno = 0;
    watching = true;
    fail_countdown = 2;
    void *cd = _icv_open();
    const int err = errno;
    const bool second_allocation_reached = fail_countdown == 0;
    fail_countdown = 0;
    watching = false;
    ASSERT_TRUE(second_allocation_reached);
    EXPECT_EQ(cd, (void *)-1);
    EXPECT_EQ(err, ENOMEM);
    EXPECT_TRUE(watched_block_freed) << "the partly built handle was not released";
    watched_block = nullptr;
}

TEST(OpenWithoutMemory, OneShotConversionFails)
{
    const bytes in = hex("00 41");
    unsigned char out[4];
    memset(out, 0xA5, sizeof out);
    size_t in_left = in.size(), out_left = sizeof out;
    errno = 0;
    fail_countdown = 1;
    size_t r = _icv_iconvstr((char *)in.data(), &in_left, (char *)out, &out_left, 0);
    const int err = errno;
    fail_countdown = 0;
    EXPECT_EQ(r, failed);
    EXPECT_EQ(err, ENOMEM);
    EXPECT_EQ(in_left, in.size());
    EXPECT_EQ(out_left, sizeof out);
    EXPECT_EQ(out[0], 0xA5);
}

TEST(OpenWithoutMemory, NextOpenSucceeds)
{
    void *cd = _icv_open();
    ASSERT_NE(cd, (void *)-1);
    EXPECT_EQ(convert(cd, hex("00 41"), 4).out, hex("41"));
    _icv_close(cd);
}

} // namespace
