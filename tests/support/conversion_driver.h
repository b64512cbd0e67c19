// Drives one conversion the way a careful iconv caller does, either in one
// _icv_iconv call followed by the end-of-input call, or fed in pieces: input
// handed over chunk by chunk and output room given call by call. Every call
// is checked for what must hold whatever the input: no byte written past the
// reported output, errno one of EILSEQ/EINVAL/E2BIG on failure, and progress
// (each call consumes input, writes output or fails). Breaches are collected
// as text, so that the GoogleTest suites and the fuzz target can both judge
// them. No GoogleTest here.
#ifndef ICV_TESTS_SUPPORT_CONVERSION_DRIVER_H
#define ICV_TESTS_SUPPORT_CONVERSION_DRIVER_H

#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "byte_text.h"
#include "icv/generic_iconv.h"
#include "text_forms.h"

// The module's conversion entry points, however they were obtained, and the
// facts of its two forms that the rules below depend on.
struct icv_api {
    std::function<void *(int flags, void *reserved)> open_attr;
    size_t (*iconv)(void *cd, char **inbuf, size_t *inbytesleft, char **outbuf,
                    size_t *outbytesleft) = nullptr;
    void (*close)(void *cd) = nullptr;
    int (*iconvctl)(void *cd, int request, void *arg) = nullptr;
    bytes byte_order_mark;         // of the source form; empty when it has none
    size_t longest_cut = 1;        // most bytes of a source character cut short
    size_t target_ascii_width = 1; // bytes of an ASCII character in the target
    // The source form's byte-order mark at a call boundary leaves a letter
    // waiting for its combining mark (text_form).
    bool byte_order_mark_keeps_letter_waiting = false;
};

// Takes the facts of the module's two forms into `api`.
inline void set_form_facts(icv_api &api, const text_form &from, const text_form &to)
{
    api.byte_order_mark = from.byte_order_mark;
    api.byte_order_mark_keeps_letter_waiting = from.byte_order_mark_keeps_letter_waiting;
    api.longest_cut = from.longest_cut;
    api.target_ascii_width = to.ascii_width;
}

// The input a call is handed, alone in a buffer of its exact size, so that
// a read past it shows under AddressSanitizer.
struct call_input {
    call_input(const char *data, size_t n) : buf(new char[n ? n : 1])
    {
        memcpy(buf.get(), data, n);
    }
    std::unique_ptr<char[]> buf;
};

// What a conversion came to.
struct conversion_outcome {
    bytes out;               // every byte written, the end-of-input call's included
    int err = 0;             // the error that ended the input: 0, EILSEQ or EINVAL
    size_t err_pos = 0;      // input offset of the character it stopped at
    uint64_t count_sum = 0;  // sum of the results of the calls that succeeded
    bool any_failed = false; // some call (E2BIG and chunk-end EINVAL included) failed
    bool excluded = false;   // a call boundary fell where splitting changes the result
    std::string exclusion;   // which boundary that was
    size_t calls = 0;
    std::vector<std::string> violations;
};

// How the input and the output room are handed to the module.
struct split_plan {
    std::vector<size_t> in_bounds; // input offsets at which the caller's input is cut
    std::vector<size_t> out_sizes; // output room of successive calls, cycled; empty: ample
    size_t eoi_room = 0;           // first room for the end-of-input call; 0: ample
};

// Output room that holds everything an input of `n` bytes can produce: a
// byte becomes at most a 6-character hex string.
inline size_t ample_room(const icv_api &api, size_t n)
{
    return 6 * api.target_ascii_width * n + 32;
}

// Byte `i` of the fill pattern: varies with the position, so that a stray
// write of a constant byte cannot match it everywhere.
inline unsigned char canary_at(size_t i)
{
    return (unsigned char)(0xA5u ^ (i * 0x3Du));
}

// The pending state of a handle, as the public handle record shows it.
struct pending_state {
    uint64_t comp_len = 0, restore_len = 0;
    uint32_t comp[4] = {}, restore[6] = {};
    bool operator==(const pending_state &o) const
    {
        return comp_len == o.comp_len && restore_len == o.restore_len &&
               memcmp(comp, o.comp, sizeof(uint32_t) * std::min<uint64_t>(comp_len, 4)) == 0 &&
               memcmp(restore, o.restore, sizeof(uint32_t) * std::min<uint64_t>(restore_len, 6)) ==
                   0;
    }
};

inline pending_state pending_of(const void *cd)
{
    const generic_iconv_state *st = (const generic_iconv_state *)cd;
    pending_state p;
    p.comp_len = st->comp_buf_len;
    p.restore_len = st->restore_buf_len;
    memcpy(p.comp, st->comp_buf, sizeof p.comp);
    memcpy(p.restore, st->restore_buf, sizeof p.restore);
    return p;
}

// A byte-order mark of the source form starts at `pos` of `text`, within `end`.
inline bool byte_order_mark_at(const icv_api &api, const bytes &text, size_t pos, size_t end)
{
    const size_t m = api.byte_order_mark.size();
    return m > 0 && pos + m <= end && text.compare(pos, m, api.byte_order_mark) == 0;
}

inline void exclude(conversion_outcome &o, const char *why)
{
    o.excluded = true;
    if (o.exclusion.empty())
        o.exclusion = why;
}

// One call into a canary-filled output area of `room` bytes (plus a tail),
// checked for writes beyond what it reports. Appends the written bytes.
struct checked_call {
    size_t result;
    int err; // errno when it failed, else 0
    size_t written;
};

inline checked_call call_checked(const icv_api &api, void *cd, char **inbuf, size_t *inleft,
                                 size_t room, bytes &sink, std::vector<std::string> &violations,
                                 const char *what)
{
    const size_t tail = 16;
    std::vector<unsigned char> area(room + tail);
    for (size_t i = 0; i < area.size(); i++)
        area[i] = canary_at(i);
    char *op = (char *)area.data();
    size_t ol = room;
    errno = 0;
    size_t r = api.iconv(cd, inbuf, inleft, &op, &ol);
    int e = errno;
    checked_call c{r, r == (size_t)-1 ? e : 0, (size_t)(op - (char *)area.data())};
    if (op < (char *)area.data() || c.written > room || ol != room - c.written) {
        violations.push_back(std::string(what) + ": output pointer and room disagree");
        return c;
    }
    for (size_t i = c.written; i < area.size(); i++) {
        if (area[i] != canary_at(i)) {
            violations.push_back(std::string(what) + ": byte " + std::to_string(i - c.written) +
                                 " beyond the reported output was written (room " +
                                 std::to_string(room) + ", reported " + std::to_string(c.written) +
                                 ")");
            break;
        }
    }
    if (r == (size_t)-1 && e != EILSEQ && e != EINVAL && e != E2BIG)
        violations.push_back(std::string(what) + ": failed with errno " + std::to_string(e));
    sink.append((const char *)area.data(), c.written);
    return c;
}

// Writes what the handle holds, growing the room after each E2BIG that made
// no progress. `room` 0 starts ample.
inline void finish_input(const icv_api &api, void *cd, size_t room, conversion_outcome &o)
{
    size_t r = room ? room : 64;
    for (int tries = 0; tries < 16; tries++) {
        o.calls++;
        const pending_state before = pending_of(cd);
        checked_call c =
            call_checked(api, cd, nullptr, nullptr, r, o.out, o.violations, "end-of-input call");
        if (c.result == 0)
            return;
        if (c.result != (size_t)-1 || c.err != E2BIG) {
            o.violations.push_back("end-of-input call returned " + std::to_string(c.result) +
                                   " errno " + std::to_string(c.err));
            return;
        }
        if (c.written == 0 && !(pending_of(cd) == before))
            o.violations.push_back("end-of-input call: E2BIG changed the pending state");
        if (c.written == 0)
            r *= 2;
    }
    o.violations.push_back("end-of-input call: E2BIG after 16 tries");
}

// The reference: the whole input in one call, then the end-of-input call.
inline conversion_outcome convert_one_shot(const icv_api &api, uint32_t flags, const bytes &in)
{
    conversion_outcome o;
    void *cd = api.open_attr((int)flags, nullptr);
    if (cd == (void *)-1) {
        o.violations.push_back("open failed");
        return o;
    }
    const call_input whole(in.data(), in.size());
    char *ip = whole.buf.get();
    size_t il = in.size();
    o.calls++;
    checked_call c = call_checked(api, cd, &ip, &il, ample_room(api, in.size()), o.out,
                                  o.violations, "one-shot call");
    if (c.result == (size_t)-1) {
        o.any_failed = true;
        if (c.err == E2BIG)
            o.violations.push_back("one-shot call: E2BIG with ample room");
        o.err = c.err;
        o.err_pos = in.size() - il;
    } else {
        o.count_sum = c.result;
        if (il != 0)
            o.violations.push_back("one-shot call: success with input left");
    }
    finish_input(api, cd, 0, o);
    api.close(cd);
    return o;
}

// A hook that does nothing.
struct no_hook {
    void operator()(void *, size_t) const {}
};

// Feeds `in` to an open handle as `plan` says, then ends the input.
// `before_call` runs before every call with input (the fuzz target changes
// the flags there), `after_call` after it (a test looks at the handle there).
template <typename Hook, typename After = no_hook>
inline void convert_pieces_on(const icv_api &api, void *cd, const bytes &in, const split_plan &plan,
                              conversion_outcome &o, Hook before_call, After after_call = {})
{
    const size_t n = in.size();
    std::vector<size_t> bounds;
    for (size_t b : plan.in_bounds)
        if (b > 0 && b < n)
            bounds.push_back(b);
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    bounds.push_back(n);
    size_t next_bound = 0;

    size_t pos = 0, given = bounds[0];
    size_t out_index = 0;
    size_t grown = 0; // room forced up after E2BIG calls that made no progress
    const size_t max_calls = 64 + 8 * n + 2 * bounds.size();
    while (n > 0) {
        if (o.calls > max_calls) {
            o.violations.push_back("no end after " + std::to_string(o.calls) + " calls (livelock)");
            break;
        }
        size_t room = plan.out_sizes.empty() ? ample_room(api, n - pos)
                                             : plan.out_sizes[out_index++ % plan.out_sizes.size()];
        room = std::max(room, grown);
        before_call(cd, o.calls);
        // A letter waits for a combining mark with a byte-order mark at this
        // call boundary: where the source's rule keeps the letter waiting,
        // the mark does not break the sequence here as it does inside one
        // call, on purpose.
        const generic_iconv_state *st = (const generic_iconv_state *)cd;
        const size_t mark_len = api.byte_order_mark.size();
        if (api.byte_order_mark_keeps_letter_waiting && st->comp_buf_len > 0 &&
            (byte_order_mark_at(api, in, pos, given) ||
             (pos >= mark_len && byte_order_mark_at(api, in, pos - mark_len, pos))))
            exclude(o, "byte-order mark at a composition boundary");

        const pending_state before = pending_of(cd);
        const call_input piece(in.data() + pos, given - pos);
        char *ip = piece.buf.get();
        size_t il = given - pos;
        o.calls++;
        checked_call c = call_checked(api, cd, &ip, &il, room, o.out, o.violations, "call");
        after_call(cd, o.calls);
        const size_t consumed = (given - pos) - il;
        if (ip != piece.buf.get() + consumed || consumed > given - pos) {
            o.violations.push_back("input pointer and count disagree");
            break;
        }
        pos += consumed;
        if (c.result != (size_t)-1) {
            o.count_sum += c.result;
            // Every call has input, so a success that used it all made progress.
            if (il != 0) {
                o.violations.push_back("success with " + std::to_string(il) + " input bytes left");
                break;
            }
        } else {
            o.any_failed = true;
            const pending_state after = pending_of(cd);
            if (consumed == 0 && c.written == 0) {
                if (!(after == before))
                    o.violations.push_back(
                        "a call failed without progress but changed the pending state");
            } else if ((after.comp_len != 0 || after.restore_len != 0) && !o.excluded &&
                       c.err != EINVAL && !(c.err == E2BIG && c.written == room && il > 0)) {
                // Within a call nothing waits between characters, so a call
                // that got past its first character and then failed holds
                // nothing back. Two endings keep what waits: a letter or the
                // start of a hex sequence before a unit cut short by the end
                // of the call waits for the rest of that unit (EINVAL), and a
                // call whose output is exactly full while input remains stops
                // there (E2BIG) with whatever waits at that point, for the
                // next call to go on from.
                o.violations.push_back("a call failed after progress with characters pending");
            }
            if (c.err == E2BIG) {
                grown = (consumed == 0 && c.written == 0) ? std::max<size_t>(1, room) * 2 : 0;
                continue;
            }
            grown = 0;
            if (c.err == EINVAL && given < n) {
                if (il > api.longest_cut) {
                    o.violations.push_back("EINVAL with a whole character left");
                    break;
                }
            } else {
                // EILSEQ, or a unit cut short at the real end of the input.
                o.err = c.err;
                o.err_pos = pos;
                break;
            }
        }
        if (pos == n)
            break;
        // This chunk is used up, or only a cut unit is left of it: hand over the next.
        while (next_bound < bounds.size() && bounds[next_bound] <= given)
            next_bound++;
        given = bounds[next_bound];
    }
    finish_input(api, cd, plan.eoi_room, o);
}

inline conversion_outcome convert_pieces(const icv_api &api, uint32_t flags, const bytes &in,
                                         const split_plan &plan)
{
    conversion_outcome o;
    void *cd = api.open_attr((int)flags, nullptr);
    if (cd == (void *)-1) {
        o.violations.push_back("open failed");
        return o;
    }
    convert_pieces_on(api, cd, in, plan, o, no_hook());
    api.close(cd);
    return o;
}

// Input cut every `step` bytes.
inline std::vector<size_t> every(size_t step, size_t n)
{
    std::vector<size_t> v;
    for (size_t b = step; b < n; b += step)
        v.push_back(b);
    return v;
}

#endif
