// Real clients of glibc's iconv through the adapter: vim writing a buffer in
// ex mode, and gettext's msgconv through the opt-in folder that gives the
// conversion glibc's own name. Each is checked against what it does with
// glibc's own BIG5-HKSCS module and against icvconv's bytes.
#include <string>

#include <gtest/gtest.h>

#include "gconv_test_support.h"
#include "tool_fixture.h"

using namespace gconv_test;

namespace
{

class Clients : public ToolTest
{
protected:
    // vim writes `file` (UTF-8) with 'fileencoding' `fenc` to `written`; its
    // messages go to `messages`.
    static run_result vim_write(const fs::path &file, const std::string &fenc,
                                const fs::path &written, const fs::path &messages)
    {
        return run("timeout 60 vim -u NONE -i NONE -N -es --cmd 'set enc=utf-8 fencs=utf-8' -c " +
                   quote("set fenc=" + fenc) + " -c " + quote("redir! > " + messages.string()) +
                   " -c " + quote("w! " + written.string()) + " -c 'redir END' -c 'qa!' " +
                   quote(file) + " </dev/null");
    }

    // What icvconv makes of the UTF-8 `text`, read as UCS-2BE (glibc's own converter).
    static std::string icvconv_of_utf8(const std::string &text)
    {
        const fs::path utf8 = input("icvconv-in", text);
        const run_result r = run(ICV_TEST_ICONV_PROGRAM " -f UTF-8 -t UCS-2BE " + quote(utf8) +
                                 " | " + quote(ICV_TEST_ICVCONV) + " -f UCS-2BE -t BIG5-HKSCS2008");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return r.out;
    }
};

// U+255E is F9 E9 in glibc's BIG5-HKSCS and A2 A5 in Big5-HKSCS:2008's table:
// the output shows which module converted.
const std::string utf8_text = "A\xC3\x8A\xCC\x84\xE4\xB8\x80\xE2\x95\x9E\n";

} // namespace

TEST_F(Clients, VimReportsAConversionErrorAsWithGlibcsModule)
{
    const fs::path text = input("vim-unmappable.txt", "A\xE2\x80\xA8"
                                                      "B\n"); // U+2028 has no form
    for (const char *fenc : {"big5-hkscs", "big5-hkscs2008"}) {
        SCOPED_TRACE(fenc);
        const fs::path written = dir / (std::string("vim-out-") + fenc);
        const fs::path messages = dir / (std::string("vim-messages-") + fenc);
        const run_result r = vim_write(text, fenc, written, messages);
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        EXPECT_NE(read_file(messages).find("E513"), std::string::npos) << read_file(messages);
        EXPECT_FALSE(fs::exists(written));
    }
}

TEST_F(Clients, VimWritesWhatIcvconvWrites)
{
    const fs::path text = input("vim-mappable.txt", utf8_text);
    const fs::path written = dir / "vim-out";
    const run_result r = vim_write(text, "big5-hkscs2008", written, dir / "vim-messages");
    EXPECT_EQ(r.exit_code, 0) << read_file(dir / "vim-messages");
    EXPECT_EQ(hex(read_file(written)), hex(icvconv_of_utf8(utf8_text)));
}

TEST_F(Clients, VimWritesPlaneTwoAsIcvconvWritesIt)
{
    // U+20021, U+2ADFF, U+2F9D4 and a composed pair, read by glibc from
    // vim's UTF-8 into its internal form: the bytes of icvconv -f UTF-8.
    const std::string text = "A\xF0\xA0\x80\xA1\xF0\xAA\xB7\xBF\xF0\xAF\xA7\x94"
                             "\xC3\x8A\xCC\x84\n";
    const fs::path file = input("vim-plane-2.txt", text);
    const fs::path written = dir / "vim-plane-2-out";
    const run_result r = vim_write(file, "big5-hkscs2008", written, dir / "vim-plane-2-messages");
    EXPECT_EQ(r.exit_code, 0) << read_file(dir / "vim-plane-2-messages");
    const run_result icvconv =
        run(quote(ICV_TEST_ICVCONV) + " -f UTF-8 -t BIG5-HKSCS2008 " + quote(file));
    ASSERT_EQ(icvconv.exit_code, 0) << icvconv.err;
    EXPECT_EQ(hex(icvconv.out), "41 9C 71 87 DC 8F F0 88 62 0A");
    EXPECT_EQ(hex(read_file(written)), hex(icvconv.out));
}

TEST_F(Clients, MsgconvReachesTheModuleByGlibcsNameOnlyThroughTheOptInFolder)
{
    const std::string msgstr = "A\xC3\x8A\xCC\x84\xE4\xB8\x80\xE2\x95\x9E";
    const fs::path po = input("in.po", "msgid \"\"\nmsgstr \"Content-Type: text/plain; "
                                       "charset=UTF-8\\n\"\n\nmsgid \"text\"\nmsgstr \"" +
                                           msgstr + "\"\n");
    const std::string converted = "msgstr \"" + icvconv_of_utf8(msgstr) + "\"\n";

    const run_result opted_in =
        run("msgconv -t BIG5-HKSCS " + quote(po), ICV_TEST_GCONV_DIR "/glibc-name");
    EXPECT_EQ(opted_in.exit_code, 0) << opted_in.err;
    EXPECT_NE(opted_in.out.find("charset=BIG5-HKSCS\\n"), std::string::npos) << opted_in.out;
    EXPECT_NE(opted_in.out.find(converted), std::string::npos)
        << hex(opted_in.out) << "\nlacks " << hex(converted);

    // Without opting in: glibc's own module answers to the name, and the
    // name of ours is refused as not portable.
    const run_result glibcs = run("msgconv -t BIG5-HKSCS " + quote(po));
    EXPECT_EQ(glibcs.exit_code, 0) << glibcs.err;
    EXPECT_NE(glibcs.out.find("\xF9\xE9"), std::string::npos);
    const run_result ours = run("msgconv -t BIG5-HKSCS2008 " + quote(po));
    EXPECT_EQ(ours.exit_code, 1);
    EXPECT_NE(ours.err.find("not a portable encoding name"), std::string::npos) << ours.err;
}
