// libFuzzer target: converts the input in one _icv_iconv call and again in
// pieces (input split points, output room per call and the room of the
// end-of-input call all taken from the input) and stops the process when
// - the pieces give other bytes, another error or another error position
//   than the one call (or, when no call failed, another sum of counts),
//   whatever the flags, except, from UCS-2BE, at the composition boundaries
//   whose results differ on purpose (a byte-order mark at a call boundary
//   while a letter waits);
// - a call writes a byte beyond the output it reports;
// - a call fails with an errno other than EILSEQ, EINVAL or E2BIG;
// - a call neither consumes input, nor writes output, nor fails;
// - the same pieces through the engine's general pass alone (every pair's
//   fast path off) give anything else, call by call;
// and, through the sanitizers and the module's own assertions, on any
// memory fault, undefined behaviour or invariant check reached from input.
//
// Input layout:
//   byte 0    the module: its pair of codecs, counted through the engine
//             tests' list (tests/support/engine_pairs.cpp) modulo its length
//   byte 1-2  flags word, little-endian: bits 0-8 select CVB_STR_SKIP_NUL,
//             CVB_ILLEGAL_SUBST, CVB_ILLEGAL_DROP, CVB_ILLEGAL_TO_HEX,
//             CVB_ILLEGAL_FROM_HEX, CVB_NONID_DROP, CVB_NONID_TO_HEX,
//             CVB_NONID_FROM_HEX, CVB_TRANSLIT; bit 9 also runs a
//             conversion whose flags change before every call; bit 10 also
//             runs the one-shot string conversion
//   byte 3    low 4 bits: number of split points S; high 4 bits: number of
//             output sizes R
//   S bytes   distances between successive split points (0 counts as 1)
//   R bytes   output room of successive calls, cycled (none: ample room)
//   1 byte    first room of the end-of-input call (0: ample)
//   the rest  input in the module's source form
//
// ICV_FUZZ_FLAGS=<mask> in the environment (for a campaign over some flags,
// such as the restore flags 0x2400) adds those flags to every conversion.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "conversion_driver.h"
#include "engine_api.h"
#include "engine_pairs.h"
#include "fast_path_switch.h"
#include "text_forms.h"

namespace
{

const uint32_t FLAG_BITS[] = {CVB_STR_SKIP_NUL,   CVB_ILLEGAL_SUBST,    CVB_ILLEGAL_DROP,
                              CVB_ILLEGAL_TO_HEX, CVB_ILLEGAL_FROM_HEX, CVB_NONID_DROP,
                              CVB_NONID_TO_HEX,   CVB_NONID_FROM_HEX,   CVB_TRANSLIT};

// The flags ICV_FUZZ_FLAGS adds to every conversion.
uint32_t forced_flags()
{
    static const uint32_t forced = [] {
        const char *mask = getenv("ICV_FUZZ_FLAGS");
        return mask ? (uint32_t)strtoul(mask, nullptr, 0) : 0u;
    }();
    return forced;
}

uint32_t flags_of(uint32_t word)
{
    uint32_t flags = forced_flags();
    for (size_t i = 0; i < sizeof FLAG_BITS / sizeof FLAG_BITS[0]; i++)
        if (word & (1u << i))
            flags |= FLAG_BITS[i];
    return flags;
}

[[noreturn]] void fail(const char *what, const std::string &detail)
{
    fprintf(stderr, "split_fuzzer: %s: %s\n", what, detail.c_str());
    abort();
}

void check_rules(const conversion_outcome &o, const char *run)
{
    if (!o.violations.empty())
        fail(run, o.violations.front());
}

// The one-shot string conversion into a canary-filled buffer of `room` bytes.
void check_iconvstr(const bytes &in, uint32_t flags, size_t room)
{
    bytes copy = in;
    std::vector<unsigned char> out(room + 16);
    for (size_t i = 0; i < out.size(); i++)
        out[i] = canary_at(i);
    size_t in_left = copy.size(), out_left = room;
    errno = 0;
    size_t r = _icv_iconvstr(copy.data(), &in_left, (char *)out.data(), &out_left, (int)flags);
    int err = errno;
    if (in_left > copy.size() || out_left > room)
        fail("iconvstr", "counts grew");
    if (r == (size_t)-1 && err != EILSEQ && err != EINVAL && err != E2BIG)
        fail("iconvstr", "errno " + std::to_string(err));
    const size_t written = room - out_left;
    for (size_t i = written; i < out.size(); i++)
        if (out[i] != canary_at(i))
            fail("iconvstr", "byte written beyond the reported output");
}

// The same pieces with every fast path off: the engine's general pass alone.
conversion_outcome convert_pieces_general(const icv_api &api, uint32_t flags, const bytes &in,
                                          const split_plan &plan)
{
    set_fast_paths(false);
    conversion_outcome o = convert_pieces(api, flags, in, plan);
    set_fast_paths(true);
    return o;
}

void check_same_as_general_pass(const conversion_outcome &got, const conversion_outcome &general)
{
    if (got.out != general.out)
        fail("fast path differs from the general pass",
             hex_of(got.out) + " | " + hex_of(general.out));
    if (got.err != general.err || got.err_pos != general.err_pos || got.calls != general.calls ||
        got.count_sum != general.count_sum || got.any_failed != general.any_failed)
        fail("fast path differs from the general pass",
             "error " + std::to_string(got.err) + " at " + std::to_string(got.err_pos) + " after " +
                 std::to_string(got.calls) + " calls, general pass " + std::to_string(general.err) +
                 " at " + std::to_string(general.err_pos) + " after " +
                 std::to_string(general.calls));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 5)
        return 0;
    size_t npairs = 0;
    const engine_pair *pairs = engine_pairs(&npairs);
    const engine_pair &pair = pairs[data[0] % npairs];
    data++;
    size--;
    const uint32_t word = data[0] | (uint32_t)data[1] << 8;
    const uint32_t flags = flags_of(word);
    const size_t nsplits = data[2] & 15, nsizes = data[2] >> 4;
    size_t at = 3;
    if (size < at + nsplits + nsizes + 1)
        return 0;

    split_plan plan;
    size_t offset = 0;
    for (size_t i = 0; i < nsplits; i++) {
        const uint8_t step = data[at++];
        offset += step ? step : 1;
        plan.in_bounds.push_back(offset);
    }
    for (size_t i = 0; i < nsizes; i++)
        plan.out_sizes.push_back(data[at++]);
    plan.eoi_room = data[at++];
    const bytes in((const char *)data + at, size - at);

    const icv_api api = engine_api(pair);
    const conversion_outcome ref = convert_one_shot(api, flags, in);
    check_rules(ref, "one call");
    const conversion_outcome got = convert_pieces(api, flags, in, plan);
    check_rules(got, "pieces");
    check_same_as_general_pass(got, convert_pieces_general(api, flags, in, plan));

    if (!got.excluded) {
        if (got.out != ref.out)
            fail("pieces differ from one call", hex_of(got.out) + " | " + hex_of(ref.out));
        if (got.err != ref.err || got.err_pos != ref.err_pos)
            fail("pieces differ from one call", "error " + std::to_string(got.err) + " at " +
                                                    std::to_string(got.err_pos) + ", one call " +
                                                    std::to_string(ref.err) + " at " +
                                                    std::to_string(ref.err_pos));
        if (!got.any_failed && !ref.any_failed && got.count_sum != ref.count_sum)
            fail("pieces differ from one call", "count " + std::to_string(got.count_sum) +
                                                    ", one call " + std::to_string(ref.count_sum));
    }

    if (word & (1u << 9)) {
        // The flags change before every call; only the rules every call keeps apply.
        conversion_outcome changing;
        void *cd = api.open_attr((int)flags, nullptr);
        if (cd == (void *)-1)
            fail("open", "failed");
        convert_pieces_on(api, cd, in, plan, changing, [&](void *h, size_t call) {
            int32_t f = (int32_t)flags_of(word * 2654435761u >> (call % 23));
            api.iconvctl(h, CVCTL_SET_FLAGS, &f);
        });
        api.close(cd);
        check_rules(changing, "changing flags");
    }
    // The one-shot entry point linked in is the UCS-2BE module's.
    if ((word & (1u << 10)) && &pair == find_engine_pair("UCS-2BE", "BIG5-HKSCS2008"))
        check_iconvstr(in, flags,
                       plan.out_sizes.empty() ? ample_room(api, in.size()) : plan.out_sizes[0]);
    return 0;
}
