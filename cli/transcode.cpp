// The streaming loop: fixed buffers, restartable conversion calls, the
// end-of-input call. Memory use does not depend on the input size. The output
// of several calls is gathered and written in large blocks; from a pipe or a
// terminal it is written after each read, so that output follows input.
//
// A call that fails returns no count of replaced characters, so the calls
// are cut to end between characters and to fit the output buffer; a count
// still lost (a stop, a module beyond the bound) is taken again from what
// that call consumed with a side handle.
#include "transcode.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "char_boundary.h"
#include "icv/behavior_flags.h"
#include "progress.h"

namespace icvconv
{

namespace
{

// Read size. Mapping a file instead converted it no faster end to end, and a
// mapping faults on a file truncated meanwhile; blocks from 64 KiB to 1 MiB
// (and writes of 128 KiB to 1 MiB) measured alike.
constexpr std::size_t in_chunk = 256 * 1024;
// The output room of each conversion call; a call's input is bounded by it.
constexpr std::size_t out_capacity = 384 * 1024;
// Output waiting is written once it reaches this size. The buffer holds that
// and a call's room, so a call always gets its full room.
constexpr std::size_t write_size = 1024 * 1024;
constexpr std::size_t out_block = write_size + out_capacity;
// Input per call where character boundaries are not known.
constexpr std::size_t unknown_slice = 64 * 1024;
// Output room kept for what the handle holds from earlier calls.
constexpr std::size_t out_margin = 256;
// Input bytes kept from where a conversion stopped, enough for any character.
constexpr std::size_t stop_context = 16;

// One read: what a pipe or terminal has now, so that output follows input.
ssize_t read_some(int fd, char *buf, std::size_t want)
{
    for (;;) {
        const ssize_t n = read(fd, buf, want);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

// Runs [p, p + len) through a side handle whose output is not wanted.
struct side_call {
    icv::host::step s;
    std::size_t consumed;
};
side_call run_side(icv::host::converter &h, const char *p, std::size_t len, char *scratch)
{
    std::size_t left = len;
    char *o = scratch;
    std::size_t room = out_capacity;
    const icv::host::step s = h.convert(p, left, o, room);
    return {s, len - left};
}

class loop
{
public:
    loop(icv::host::converter &conv, output_sink &out, const transcode_policy &policy)
        : conv_(conv), out_(out), policy_(policy), boundary_(policy.from),
          slice_(boundary_.known() ? (out_capacity - out_margin) / policy.expansion : unknown_slice)
    {
    }

    transcode_result run(int fd, const std::string &name)
    {
        struct stat sb;
        const bool regular = fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode);
        const std::uint64_t total = regular ? static_cast<std::uint64_t>(sb.st_size) : 0;
        progress meter(policy_.show_progress, name, total);

        std::size_t held = 0;            // bytes of an unfinished character at in_[0]
        std::uint64_t buffer_offset = 0; // input offset of in_[0]
        for (;;) {
            const ssize_t n = read_some(fd, in_.get() + held, in_chunk - held);
            if (n < 0)
                return stop(transcode_result::read_failed, errno);
            // At the end of the input what is held is the end of the text.
            const bool last = n == 0;
            if (last && held == 0)
                break;
            res_.bytes_in += static_cast<std::uint64_t>(n);
            const char *p = in_.get();
            std::size_t left = held + static_cast<std::size_t>(n);
            const bool go_on = convert_buffer(p, left, last);
            const std::uint64_t stop_offset =
                buffer_offset + static_cast<std::uint64_t>(p - in_.get());
            if (!go_on) {
                res_.offset = stop_offset;
                if (res_.status == transcode_result::stopped)
                    res_.stop_bytes.assign(p, std::min(left, stop_context));
                return stop();
            }
            if (last)
                break;
            if (!regular && !write_out())
                return stop();
            if (left == in_chunk) // an unfinished "character" that fills the whole buffer
                return stop(transcode_result::convert_failed, EINVAL);
            buffer_offset = stop_offset;
            memmove(in_.get(), p, left);
            held = left;
            meter.update(res_.bytes_in);
        }
        end_input();
        return res_;
    }

private:
    // Converts [p, p + left) until it is used up or only an unfinished
    // character is left (true), or the conversion stops (false, status set).
    // With `last` the buffer ends the text: its last call is marked so, and an
    // unfinished character there is illegal input or an error.
    bool convert_buffer(const char *&p, std::size_t &left, bool last)
    {
        std::size_t want = slice_;
        while (left > 0) {
            const std::size_t share = std::min(left, want);
            const bool ends_text = last && share == left;
            const std::size_t len = ends_text ? share : boundary_.whole_prefix(p, share);
            if (len == 0) {
                if (share == left)
                    return true; // the rest of the character comes with the next read
                want *= 2;       // a character longer than a call's share
                continue;
            }
            const char *start = p;
            std::size_t call_left = len;
            char *o = pending_end();
            std::size_t room = out_capacity;
            const icv::host::step s = ends_text ? conv_.convert_last(p, call_left, o, room)
                                                : conv_.convert(p, call_left, o, room);
            const std::size_t consumed = len - call_left;
            left -= consumed;
            if (!produced(out_capacity - room))
                return false;
            const bool progressed = consumed > 0 || room < out_capacity;
            want = progressed ? slice_ : want * 2;
            if (consumed > 0 && !count_illegal(start, consumed, ends_text))
                return false;
            if (s) {
                res_.replaced += s.non_identical;
                if (!progressed && call_left > 0)
                    return fail(transcode_result::convert_failed, EIO); // a module stuck
                continue;
            }
            if (consumed > 0)
                recount(start, consumed);
            switch (s.error) {
            case E2BIG:
                if (!progressed) // one character's output exceeds the whole buffer
                    return fail(transcode_result::convert_failed, E2BIG);
                slice_ = std::max<std::size_t>(slice_ / 2, 16); // beyond the bound: less input
                want = slice_;
                continue;
            case EINVAL:
                if (len < left + consumed)
                    continue;  // cut by the call's share of the buffer, not by the input
                if (ends_text) // no illegal flag takes the unfinished character
                    return fail(transcode_result::incomplete, 0);
                return true; // the rest of the character comes with the next read
            case EILSEQ:
                return fail(transcode_result::stopped, 0);
            default:
                return fail(transcode_result::convert_failed, s.error);
            }
        }
        return true;
    }

    // The count of a call that failed after consuming [p, p + len): the
    // characters it replaced, taken again by a side handle.
    void recount(const char *p, std::size_t len)
    {
        if (!policy_.open_side)
            return;
        try {
            if (!recounter_)
                recounter_ =
                    policy_.open_side(policy_.restore_flags | CVB_NONID_DROP | CVB_ILLEGAL_DROP);
            const side_call c = run_side(*recounter_, p, len, pending_end());
            if (c.s)
                res_.replaced += c.s.non_identical;
            recounter_->reset();
        } catch (const icv::host::error &) {
            // without a side handle the count stays short
        }
    }

    // Counts the illegal sequences in [p, p + len), which the main handle
    // consumed, with a side handle fed the same input that stops at each.
    // With `ends_text` a character cut short at the end is one of them.
    bool count_illegal(const char *p, std::size_t len, bool ends_text)
    {
        if (!policy_.count_illegal || counting_failed_)
            return true;
        try {
            if (!counter_)
                counter_ = policy_.open_side(counter_flags());
            while (len > 0) {
                side_call c = run_side(*counter_, p, len, pending_end());
                p += c.consumed, len -= c.consumed;
                if (ends_text && c.s.error == EINVAL)
                    ++res_.illegal; // the main handle took the rest as one cut-short character
                if (c.s || c.s.error != EILSEQ)
                    return true;
                // Pass the sequence: the shortest input that dropping takes.
                counter_->set_flags(counter_flags() | CVB_ILLEGAL_DROP);
                std::size_t k = 1;
                for (; k <= len; ++k) {
                    c = run_side(*counter_, p, k, pending_end());
                    if (c.consumed > 0 || c.s.error != EINVAL)
                        break;
                }
                counter_->set_flags(counter_flags());
                if (c.consumed == 0)
                    return true;
                ++res_.illegal;
                p += c.consumed, len -= c.consumed;
            }
        } catch (const icv::host::error &) {
            counting_failed_ = true; // a module without control requests: not counted
        }
        return true;
    }
    unsigned counter_flags() const { return policy_.restore_flags | CVB_NONID_DROP; }

    // The end-of-input call, repeated while its output does not fit, and the
    // output still waiting written.
    void end_input()
    {
        if (counter_) {
            char *o = pending_end();
            std::size_t room = out_capacity;
            counter_->finish(o, room);
            counter_->reset();
        }
        for (;;) {
            char *o = pending_end();
            std::size_t room = out_capacity;
            const icv::host::step s = conv_.finish(o, room);
            const std::size_t written = out_capacity - room;
            if (!produced(written) || !write_out() || s)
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

    // Where the next call writes: after the output waiting, with out_capacity
    // bytes of room, as waiting output is written before it reaches write_size.
    char *pending_end() { return out_buf_.get() + pending_; }

    // Takes `written` bytes a call put at pending_end(); writes the output
    // waiting once there is enough of it.
    bool produced(std::size_t written)
    {
        pending_ += written;
        return pending_ < write_size || write_out();
    }

    // Writes the output waiting.
    bool write_out()
    {
        if (pending_ == 0)
            return true;
        const std::size_t size = pending_;
        pending_ = 0;
        if (!out_.write(out_buf_.get(), size))
            return fail(transcode_result::write_failed, out_.error());
        res_.bytes_out += size;
        return true;
    }

    icv::host::converter &conv_;
    output_sink &out_;
    const transcode_policy &policy_;
    const char_boundary boundary_;
    std::size_t slice_; // input bytes per call
    transcode_result res_;
    std::unique_ptr<icv::host::converter> recounter_;
    std::unique_ptr<icv::host::converter> counter_;
    bool counting_failed_ = false;
    std::unique_ptr<char[]> in_{new char[in_chunk]};
    std::size_t pending_ = 0; // output bytes waiting at out_buf_[0]
    std::unique_ptr<char[]> out_buf_{new char[out_block]};
};

} // namespace

transcode_result transcode(icv::host::converter &conv, int fd, output_sink &out,
                           const std::string &name, const transcode_policy &policy)
{
    loop l(conv, out, policy);
    return l.run(fd, name);
}

} // namespace icvconv
