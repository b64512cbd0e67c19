// Every value of the source, under each behaviour flag: alone, after a run
// of ASCII (where a fast path takes it), and, when the source composes,
// after U+00CA and U+00EA both in the same call and in the next one. Each
// case is one conversion ended by the end-of-input call, checked against an
// oracle written from the encodings' rules, the test's own encoders of the
// two forms and the committed data file, and a watchdog fails the run when
// one case hangs.
//
// The values: every UCS-2 value (illegal ones included); for the other
// Unicode forms every scalar value of planes 0 and 2 (where the table has
// keys) and a sample of the other planes; for a Big5-HKSCS source the code
// of every code point the data file maps, which must decode back to it.
// ICV_SWEEP_SAMPLE thins the values out (see sweep_sample.h).
#include "big5_data_file.h"
#include "reliability_support.h"
#include "sweep_sample.h"

namespace
{

struct expectation {
    bytes out;
    int err = 0; // EILSEQ when the value stops the conversion
    uint64_t count = 0;
};

// What one source value converts to, from the encodings' rules.
expectation expect_alone(const module_under_test &m, uint32_t cp, uint32_t flags)
{
    const text_form &src = m.from_form(), &dst = m.to_form();
    expectation e;
    if (!src.has(cp)) {
        if (flags & CVB_ILLEGAL_DROP) {
        } else if (flags & CVB_ILLEGAL_SUBST) {
            e.out = dst.replacement;
        } else if (flags & CVB_ILLEGAL_TO_HEX) {
            e.out = dst.ascii(hex_replacement("IL--", src.encode(cp)));
        } else {
            e.err = EILSEQ;
        }
        return e;
    }
    if (src.is_unicode && cp == 0xFEFF)
        return e;
    if (dst.has(cp)) {
        e.out = dst.encode(cp);
        return e;
    }
    e.count = 1;
    if (flags & CVB_NONID_DROP) {
    } else if (flags & CVB_NONID_TO_HEX) {
        e.out = dst.ascii(hex_replacement("NI--", src.encode(cp)));
    } else {
        e.out = dst.replacement; // no transliteration module is installed
    }
    return e;
}

// The composed character of a base letter and a combining mark, if any.
bool composes_with(uint32_t base, uint32_t mark)
{
    for (const composed_char &c : COMPOSED_CHARS)
        if (c.base == base && c.mark == mark)
            return true;
    return false;
}

// The values a sweep converts, in order.
std::vector<uint32_t> sweep_values(const module_under_test &m)
{
    const text_form &src = m.from_form();
    std::vector<uint32_t> v;
    if (&src == &ucs2be_form()) {
        for (uint32_t cp = 0; cp <= 0xFFFF; cp++)
            v.push_back(cp);
    } else if (src.is_unicode) {
        for (uint32_t cp = 0; cp <= 0x10FFFF; cp++) {
            const bool dense = cp <= 0xFFFF || (cp >= 0x20000 && cp <= 0x2FFFF);
            if (src.has(cp) && (dense || cp % 251 == 0))
                v.push_back(cp);
        }
    } else {
        // Codes that decode to other code points than their key (the four
        // composed ones, and those keyed by U+FFFD) do not round-trip.
        for (uint32_t cp = 0; cp < 0x80; cp++)
            v.push_back(cp);
        for (const big5_row &r : big5_file_rows())
            if (big5_code_of(r.code_point) == r.code && r.code_point != 0xFFFD &&
                !(r.code_point >= 0xF325 && r.code_point <= 0xF346))
                v.push_back(r.code_point);
    }
    return v;
}

struct flag_case {
    const char *name;
    uint32_t flags;
};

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
        if (bytes((const char *)out_, written) != e.out)
            return "output " + hex_of(bytes((const char *)out_, written)) + ", expected " +
                   hex_of(e.out);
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
    unsigned char out_[512 + TAIL];
};

// What comes before each value in the same call (and, for a base letter,
// also in the call before, where the letter waits in the handle).
struct sweep_prefix {
    const char *name; // in the test name
    std::vector<uint32_t> chars;
    bool also_in_call_before;
    bool composing_source_only;
};

const sweep_prefix PREFIXES[] = {
    {"alone", {}, false, false},
    // long enough for the block copy of ASCII (where a fast path takes the value)
    {"after_ascii_run", std::vector<uint32_t>(40, 'a'), false, false},
    {"after_U00CA", {0x00CA}, true, true},
    {"after_U00EA", {0x00EA}, true, true},
};

struct sweep_param {
    const module_under_test *module;
    std::string name;
    uint32_t flags;
    const sweep_prefix *prefix;
};

void PrintTo(const sweep_param &p, std::ostream *os)
{
    *os << p.module->test_name() << " " << p.name;
}

class Sweep : public module_suite<sweep_param>
{
protected:
    void SetUp() override
    {
        module_suite<sweep_param>::SetUp();
        // A Big5-HKSCS source is sampled by its codes, a Unicode one by code point.
        const bool by_code = !src().is_unicode;
        const auto key = [by_code](uint32_t cp) { return by_code ? *big5_code_of(cp) : cp; };
        const std::vector<uint32_t> all = sweep_values(*m);
        uint32_t last = 0;
        for (uint32_t cp : all)
            last = std::max(last, key(cp));
        ICV_SWEEP_SAMPLER(sample, 0, last, by_code ? telling_big5_codes() : telling_code_points());
        for (uint32_t cp : all)
            if (sample.takes(key(cp)))
                values.push_back(cp);
    }
    std::vector<uint32_t> values;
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

// Each value after the prefix: what the prefix gives alone, then what the
// value gives alone, unless the prefix ends with a letter that the value
// composes with.
TEST_P(Sweep, EveryValue)
{
    const uint32_t flags = GetParam().flags;
    const sweep_prefix &prefix = *GetParam().prefix;
    if (prefix.composing_source_only && !m->composes())
        GTEST_SKIP() << "the source does not compose";
    sweeper s(api, flags);
    ASSERT_TRUE(s.opened());
    if ((flags & CVB_TRANSLIT) && s.has_translit())
        GTEST_SKIP() << "a transliteration module is installed";
    case_watchdog dog(CASE_LIMIT);
    const bytes prefix_in = src().text(prefix.chars);
    bytes prefix_out;
    for (uint32_t c : prefix.chars)
        prefix_out += expect_alone(*m, c, flags).out;
    int failures = 0;
    for (uint32_t u : values) {
        expectation e;
        if (!prefix.chars.empty() && composes_with(prefix.chars.back(), u)) {
            std::vector<uint32_t> text = prefix.chars;
            text.push_back(u);
            e.out = dst().text(text);
        } else {
            e = expect_alone(*m, u, flags);
            e.out = prefix_out + e.out;
        }
        dog.begin(prefix.name, u, flags);
        const bytes together = prefix_in + src().encode(u);
        SWEEP_CHECK(s.run(&together, 1, e, prefix_in.size()), u);
        if (prefix.also_in_call_before) {
            dog.begin(prefix.name, u, flags);
            const bytes apart[2] = {prefix_in, src().encode(u)};
            SWEEP_CHECK(s.run(apart, 2, e, prefix_in.size()), u);
        }
    }
}

std::vector<sweep_param> sweep_params()
{
    std::vector<sweep_param> v;
    for (const module_under_test &m : modules_under_test())
        for (const flag_case &f : FLAG_CASES)
            for (const sweep_prefix &p : PREFIXES)
                v.push_back({&m, std::string(f.name) + "_" + p.name, f.flags, &p});
    return v;
}

INSTANTIATE_TEST_SUITE_P(flags, Sweep, ::testing::ValuesIn(sweep_params()),
                         module_case_name<::testing::TestParamInfo<sweep_param>>);

} // namespace
