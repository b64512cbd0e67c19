// The streaming loop: fixed buffers, restartable conversion calls, the
// end-of-input call. Memory use does not depend on the input size.
#include "transcode.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "progress.h"

namespace icvconv
{

namespace
{

// Input is converted in chunks of this size. The output buffer holds the
// largest output one chunk can produce (a hex replacement writes 6 bytes per
// input byte) plus what the handle may hold from the previous chunk, so
// that calls end on input rather than on E2BIG, whose count would be lost.
constexpr std::size_t in_chunk = 64 * 1024;
constexpr std::size_t out_capacity = 6 * in_chunk + 12;

// Reads until `want` bytes are there or the input ends; full chunks keep
// characters whole for fixed-width sources even when a pipe delivers odd counts.
ssize_t read_full(int fd, char *buf, std::size_t want, bool &eof)
{
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = read(fd, buf + got, want - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0) {
            eof = true;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

class loop
{
public:
    loop(icv::host::converter &conv, output_sink &out) : conv_(conv), out_(out) {}

    transcode_result run(int fd, const std::string &name, bool show_progress)
    {
        struct stat sb;
        const std::uint64_t total =
            fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) ? static_cast<std::uint64_t>(sb.st_size) : 0;
        progress meter(show_progress, name, total);

        std::size_t held = 0;            // bytes of an unfinished character at in_[0]
        std::uint64_t buffer_offset = 0; // input offset of in_[0]
        bool eof = false;
        while (!eof) {
            const ssize_t n = read_full(fd, in_.get() + held, in_chunk - held, eof);
            if (n < 0)
                return stop(transcode_result::read_failed, errno);
            res_.bytes_in += static_cast<std::uint64_t>(n);
            const std::size_t len = held + static_cast<std::size_t>(n);
            if (len == 0)
                break;

            const char *p = in_.get();
            std::size_t left = len;
            const bool go_on = convert_chunk(p, left);
            const std::uint64_t stop_offset =
                buffer_offset + static_cast<std::uint64_t>(p - in_.get());
            if (!go_on) {
                res_.offset = stop_offset;
                return stop();
            }
            if (left == in_chunk) // an unfinished "character" that fills the whole buffer
                return stop(transcode_result::convert_failed, EINVAL);
            buffer_offset = stop_offset;
            memmove(in_.get(), p, left);
            held = left;
            meter.update(res_.bytes_in);
        }
        if (held > 0) {
            res_.offset = buffer_offset;
            return stop(transcode_result::incomplete, 0);
        }
        end_input();
        return res_;
    }

private:
    // Converts [p, p + left) until it is used up or only an unfinished
    // character is left (true), or the conversion stops (false, status set).
    bool convert_chunk(const char *&p, std::size_t &left)
    {
        while (left > 0) {
            char *o = out_buf_.get();
            std::size_t room = out_capacity;
            const char *before = p;
            const icv::host::step s = conv_.convert(p, left, o, room);
            const std::size_t written = out_capacity - room;
            if (!flush(written))
                return false;
            const bool progressed = p != before || written > 0;
            if (s) {
                res_.replaced += s.non_identical;
                if (!progressed && left > 0)
                    return fail(transcode_result::convert_failed, EIO); // a module stuck
                continue;
            }
            switch (s.error) {
            case E2BIG:
                if (!progressed) // one character's output exceeds the whole buffer
                    return fail(transcode_result::convert_failed, E2BIG);
                continue;
            case EINVAL:
                return true; // the rest of the character comes with the next read
            case EILSEQ:
                return fail(transcode_result::illegal, 0);
            default:
                return fail(transcode_result::convert_failed, s.error);
            }
        }
        return true;
    }

    // The end-of-input call, repeated while its output does not fit.
    void end_input()
    {
        for (;;) {
            char *o = out_buf_.get();
            std::size_t room = out_capacity;
            const icv::host::step s = conv_.finish(o, room);
            const std::size_t written = out_capacity - room;
            if (!flush(written) || s)
                return;
            if (s.error != E2BIG || written == 0) {
                if (res_.status == transcode_result::done)
                    fail(transcode_result::convert_failed, s.error);
                return;
            }
        }
    }

    bool fail(transcode_result::outcome why, int error)
    {
        res_.status = why;
        res_.error = error;
        return false;
    }

    // Ends a conversion that stopped early: what the handle held before the
    // stop is still written, unless the output itself failed.
    transcode_result stop(transcode_result::outcome why, int error)
    {
        fail(why, error);
        return stop();
    }
    transcode_result stop()
    {
        if (res_.status != transcode_result::write_failed)
            end_input();
        return res_;
    }

    // Writes the first `written` bytes of the output buffer.
    bool flush(std::size_t written)
    {
        if (written == 0)
            return true;
        if (!out_.write(out_buf_.get(), written))
            return fail(transcode_result::write_failed, out_.error());
        res_.bytes_out += written;
        return true;
    }

    icv::host::converter &conv_;
    output_sink &out_;
    transcode_result res_;
    std::unique_ptr<char[]> in_ = std::make_unique<char[]>(in_chunk);
    std::unique_ptr<char[]> out_buf_ = std::make_unique<char[]>(out_capacity);
};

} // namespace

transcode_result transcode(icv::host::converter &conv, int fd, output_sink &out,
                           const std::string &name, bool show_progress)
{
    loop l(conv, out);
    return l.run(fd, name, show_progress);
}

} // namespace icvconv
