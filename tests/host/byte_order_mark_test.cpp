// UTF-16 through the host library: the mark written in front of the first
// bytes of each input's text, never alone, and read at the start of an input
// however the calls cut it.
#include <errno.h>
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "icv/host.h"

namespace
{

struct call_result {
    size_t r;
    int err;
    std::string out;
    size_t in_left;
};

// One call with `room` bytes of output; `in` empty with `end` true is the end of the input.
call_result call(icvh_t cd, const std::string &in, size_t room, bool end = false)
{
    std::string out(room, '\0');
    char *o = out.data();
    size_t out_left = room;
    char *p = const_cast<char *>(in.data());
    size_t in_left = in.size();
    errno = 0;
    const size_t r = end ? icvh_iconv(cd, nullptr, nullptr, &o, &out_left)
                         : icvh_iconv(cd, &p, &in_left, &o, &out_left);
    return {r, errno, out.substr(0, room - out_left), in_left};
}

struct handle {
    icvh_t cd;
    handle(const char *to, const char *from) : cd(icvh_open_in(to, from, ICV_BUILD_MODULE_DIR, 0))
    {
    }
    ~handle()
    {
        if (cd)
            icvh_close(cd);
    }
};

TEST(ByteOrderMark, WrittenBeforeTheFirstBytesOfEachInputAndNeverAlone)
{
    if (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__)
        GTEST_SKIP() << "the bytes below are little-endian";
    handle h("UTF-16", "BIG5-HKSCS2008");
    ASSERT_NE(h.cd, nullptr) << icvh_error();
    for (size_t room : {1, 3}) { // no room for the mark and the character
        const call_result c = call(h.cd, "A", room);
        EXPECT_EQ(c.r, static_cast<size_t>(-1)) << room;
        EXPECT_EQ(c.err, E2BIG) << room;
        EXPECT_EQ(c.out, "") << room;
        EXPECT_EQ(c.in_left, 1u) << room;
    }
    EXPECT_EQ(call(h.cd, "A", 4).out, std::string("\xff\xfe\x41\x00", 4));
    EXPECT_EQ(call(h.cd, "B", 4).out, std::string("\x42\x00", 2));
    EXPECT_EQ(call(h.cd, "", 4, true).out, "");
    EXPECT_EQ(call(h.cd, "", 4).out, "");       // no text: no mark
    EXPECT_EQ(call(h.cd, "", 4, true).out, ""); // an input without text
    EXPECT_EQ(call(h.cd, "C", 4).out, std::string("\xff\xfe\x43\x00", 4));
}

TEST(ByteOrderMark, ReadAtTheStartOfAnInputHoweverTheCallsCutIt)
{
    handle h("BIG5-HKSCS2008", "UTF-16");
    ASSERT_NE(h.cd, nullptr) << icvh_error();
    const call_result half = call(h.cd, "\xfe", 8);
    EXPECT_EQ(half.r, static_cast<size_t>(-1));
    EXPECT_EQ(half.err, EINVAL);
    EXPECT_EQ(half.in_left, 1u);
    const call_result mark = call(h.cd, "\xfe\xff", 8);
    EXPECT_EQ(mark.r, 0u);
    EXPECT_EQ(mark.in_left, 0u);
    EXPECT_EQ(call(h.cd, std::string("\x4e\x00", 2), 8).out, "\xa4\x40"); // big-endian U+4E00
    const char *path = icvh_module_path(icvh_conv_module(h.cd));
    ASSERT_NE(path, nullptr);
    EXPECT_NE(strstr(path, "/UTF-16BE%BIG5-HKSCS2008.so"), nullptr) << path;
}

} // namespace
