// Every one of the 65,536 UCS-2 values, under each behaviour flag: alone,
// after a run of ASCII (where the pair's fast path takes it), and after
// U+00CA and U+00EA both in the same call and in the next one. Each case is
// one conversion ended by the end-of-input call, checked against an oracle
// written from the encodings' rules and the committed data file, and a
// watchdog fails the run when one case hangs.
#include "big5_data_file.h"
#include "reliability_support.h"

namespace
{

// A few output bytes, kept without allocating: the sweeps build millions.
struct short_bytes {
    char b[64];
    size_t n = 0;
    short_bytes &add(const char *p, size_t len)
    {
        memcpy(b + n, p, len);
        n += len;
        return *this;
    }
    short_bytes &add(const char *text) { return add(text, strlen(text)); }
    short_bytes &add(const short_bytes &o) { return add(o.b, o.n); }
    short_bytes &add_byte(uint32_t c)
    {
        b[n++] = (char)c;
        return *this;
    }
    bytes str() const { return bytes(b, n); }
};

void add_hex_string(short_bytes &s, const char *prefix, uint32_t u)
{
    static const char digits[] = "0123456789ABCDEF";
    for (uint32_t b : {u >> 8, u & 0xFF})
        s.add(prefix).add_byte((uint32_t)digits[b >> 4]).add_byte((uint32_t)digits[b & 15]);
}

struct expectation {
    short_bytes out;
    int err = 0; // EILSEQ when the value stops the conversion
    uint64_t count = 0;
};

// What one UCS-2 value converts to, from the encodings' rules.
expectation expect_alone(uint32_t u, uint32_t flags)
{
    expectation e;
    const bool illegal = (u >= 0xD800 && u <= 0xDFFF) || u == 0xFFFE || u == 0xFFFF;
    if (illegal) {
        if (flags & CVB_ILLEGAL_DROP) {
        } else if (flags & CVB_ILLEGAL_SUBST) {
            e.out.add("?");
        } else if (flags & CVB_ILLEGAL_TO_HEX) {
            add_hex_string(e.out, "IL--", u);
        } else {
            e.err = EILSEQ;
        }
        return e;
    }
    if (u == 0xFEFF)
        return e;
    if (const std::optional<uint32_t> code = big5_code_of(u)) {
        if (*code > 0xFF)
            e.out.add_byte(*code >> 8);
        e.out.add_byte(*code & 0xFF);
        return e;
    }
    e.count = 1;
    if (flags & CVB_NONID_DROP) {
    } else if (flags & CVB_NONID_TO_HEX) {
        add_hex_string(e.out, "NI--", u);
    } else {
        e.out.add("?"); // no transliteration module is installed
    }
    return e;
}

// The composed character of a base letter and a combining mark, or none.
const char *composed(uint32_t base, uint32_t mark)
{
    if (mark == 0x0304)
        return base == 0x00EA ? "\x88\xA3" : "\x88\x62";
    if (mark == 0x030C)
        return base == 0x00EA ? "\x88\xA5" : "\x88\x64";
    return nullptr;
}

struct flag_case {
    const char *name;
    uint32_t flags;
};

void PrintTo(const flag_case &f, std::ostream *os)
{
    *os << f.name;
}

const flag_case FLAG_CASES[] = {
    {"none", 0},
    {"str_skip_nul", CVB_STR_SKIP_NUL},
    {"illegal_subst", CVB_ILLEGAL_SUBST},
    {"illegal_drop", CVB_ILLEGAL_DROP},
    {"illegal_to_hex", CVB_ILLEGAL_TO_HEX},
    {"illegal_from_hex", CVB_ILLEGAL_FROM_HEX},
    {"nonid_drop", CVB_NONID_DROP},
    {"nonid_to_hex", CVB_NONID_TO_HEX},
    {"nonid_from_hex", CVB_NONID_FROM_HEX},
    {"translit", CVB_TRANSLIT},
    {"all", CVB_STR_SKIP_NUL | CVB_ILLEGAL_SUBST | CVB_ILLEGAL_DROP | CVB_ILLEGAL_TO_HEX |
                CVB_ILLEGAL_FROM_HEX | CVB_NONID_DROP | CVB_NONID_TO_HEX | CVB_NONID_FROM_HEX |
                CVB_TRANSLIT},
};

// Runs conversions on one handle, ending each with the end-of-input call
// (which puts the handle back in its initial state), into a canary-filled
// buffer. Works without allocating, for speed.
class sweeper
{
public:
    sweeper(const icv_api &api, uint32_t flags) : api_(api)
    {
        cd_ = api.open_attr((int)flags, nullptr);
    }
    ~sweeper()
    {
        if (cd_ != (void *)-1)
            api_.close(cd_);
    }
    bool opened() const { return cd_ != (void *)-1; }
    bool has_translit() const
    {
        return ((const generic_iconv_state *)cd_)->translit_func != nullptr;
    }

    // Converts the given pieces, one call each, stopping at the first failure,
    // then ends the input. Returns a description of the first difference from
    // `e` (where `err_at` is the input offset of the expected error), or "".
    std::string run(const bytes *pieces, size_t npieces, const expectation &e, size_t err_at)
    {
        for (size_t i = 0; i < sizeof out_; i++)
            out_[i] = canary_at(i);
        char *op = (char *)out_;
        size_t ol = sizeof out_ - TAIL;
        uint64_t count = 0;
        size_t offset = 0;
        int err = 0;
        for (size_t p = 0; p < npieces && err == 0; p++) {
            char *ip = (char *)pieces[p].data();
            size_t il = pieces[p].size();
            size_t r = api_.iconv(cd_, &ip, &il, &op, &ol);
            if (r == (size_t)-1) {
                err = errno;
                offset += pieces[p].size() - il;
            } else {
                count += r;
                offset += pieces[p].size();
                if (il != 0)
                    return "success with input left";
            }
        }
        if (api_.iconv(cd_, nullptr, nullptr, &op, &ol) != 0)
            return "end-of-input call failed";
        const size_t written = (size_t)(op - (char *)out_);
        for (size_t i = written; i < sizeof out_; i++)
            if (out_[i] != canary_at(i))
                return "byte written beyond the reported output";
        const generic_iconv_state *st = (const generic_iconv_state *)cd_;
        if (st->comp_buf_len != 0 || st->restore_buf_len != 0)
            return "characters still pending after the end-of-input call";
        if (written != e.out.n || memcmp(out_, e.out.b, written) != 0)
            return "output " + hex_of(bytes((const char *)out_, written)) + ", expected " +
                   hex_of(e.out.str());
        if (err != e.err)
            return "errno " + std::to_string(err) + ", expected " + std::to_string(e.err);
        if (err != 0 && offset != err_at)
            return "stopped at input byte " + std::to_string(offset) + ", expected " +
                   std::to_string(err_at);
        if (err == 0 && count != e.count)
            return "count " + std::to_string(count) + ", expected " + std::to_string(e.count);
        return "";
    }

private:
    static constexpr size_t TAIL = 8;
    const icv_api &api_;
    void *cd_;
    unsigned char out_[96 + TAIL];
};

class sweep : public module_test, public ::testing::WithParamInterface<flag_case>
{
};

// Fails the test with the case; stops after a few so a broken build does not
// print 65,536 lines.
#define SWEEP_CHECK(result, u)                                                                     \
    do {                                                                                           \
        const std::string why_ = (result);                                                         \
        if (!why_.empty()) {                                                                       \
            ADD_FAILURE() << "U+" << std::hex << (u) << ": " << why_;                              \
            if (++failures > 20)                                                                   \
                FAIL() << "stopping after 20 failures";                                            \
        }                                                                                          \
    } while (0)

const std::chrono::milliseconds CASE_LIMIT{5000};

TEST_P(sweep, every_value_alone)
{
    sweeper s(api, GetParam().flags);
    ASSERT_TRUE(s.opened());
    if ((GetParam().flags & CVB_TRANSLIT) && s.has_translit())
        GTEST_SKIP() << "a transliteration module is installed";
    case_watchdog dog(CASE_LIMIT);
    int failures = 0;
    for (uint32_t u = 0; u <= 0xFFFF; u++) {
        dog.begin("alone", u, GetParam().flags);
        const bytes in = ucs2({u});
        SWEEP_CHECK(s.run(&in, 1, expect_alone(u, GetParam().flags), 0), u);
    }
}

TEST_P(sweep, every_value_after_ascii_run)
{
    sweeper s(api, GetParam().flags);
    ASSERT_TRUE(s.opened());
    if ((GetParam().flags & CVB_TRANSLIT) && s.has_translit())
        GTEST_SKIP() << "a transliteration module is installed";
    case_watchdog dog(CASE_LIMIT);
    const std::string run(40, 'a'); // long enough for the block copy of ASCII
    const bytes prefix = ucs2_text(run);
    int failures = 0;
    for (uint32_t u = 0; u <= 0xFFFF; u++) {
        dog.begin("after ascii", u, GetParam().flags);
        const expectation alone = expect_alone(u, GetParam().flags);
        expectation e = alone;
        e.out.n = 0;
        e.out.add(run.data(), run.size()).add(alone.out);
        const bytes in = prefix + ucs2({u});
        SWEEP_CHECK(s.run(&in, 1, e, prefix.size()), u);
    }
}

TEST_P(sweep, every_value_after_each_base_letter)
{
    sweeper s(api, GetParam().flags);
    ASSERT_TRUE(s.opened());
    if ((GetParam().flags & CVB_TRANSLIT) && s.has_translit())
        GTEST_SKIP() << "a transliteration module is installed";
    case_watchdog dog(CASE_LIMIT);
    int failures = 0;
    for (uint32_t base : {0x00CAu, 0x00EAu}) {
        const expectation alone_base = expect_alone(base, GetParam().flags);
        for (uint32_t u = 0; u <= 0xFFFF; u++) {
            expectation e;
            if (const char *c = composed(base, u)) {
                e.out.add(c);
            } else {
                e = expect_alone(u, GetParam().flags);
                e.out.n = 0;
                e.out.add(alone_base.out).add(expect_alone(u, GetParam().flags).out);
            }
            dog.begin("after base in one call", u, base);
            const bytes together = ucs2({base, u});
            SWEEP_CHECK(s.run(&together, 1, e, 2), u);
            // The letter waits in the handle across the call boundary.
            dog.begin("after base in the call before", u, base);
            const bytes apart[2] = {ucs2({base}), ucs2({u})};
            SWEEP_CHECK(s.run(apart, 2, e, 2), u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(flags, sweep, ::testing::ValuesIn(FLAG_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
