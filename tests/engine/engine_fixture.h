// Helpers for the engine's behaviour tests: a handle that closes itself, and one
// conversion call (or end-of-input call) run with an exact input buffer and a given output room,
// reporting what the call did.
#ifndef ICV_TESTS_ENGINE_FIXTURE_H
#define ICV_TESTS_ENGINE_FIXTURE_H

#include <errno.h>
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "byte_text.h"
#include "engine_pairs.h"
#include "icv/generic_iconv.h"
#include "icv/host.h"
#include "module_list.h"
#include "text_forms.h"

// errno is set to this before every call, so a call that leaves errno alone
// is told from one that clears it.
constexpr int errno_sentinel = EDOM;

// Fixture of the engine suites, run once per module under test: the engine
// linked into the test, its handles bound to the module's codecs.
class engine_test : public ::testing::TestWithParam<module_param>
{
protected:
    void SetUp() override;
    const module_under_test &mod() const { return *GetParam().module; }
    const engine_pair &pair() const { return *pair_; }
    const text_form &src() const { return mod().from_form(); }
    const text_form &dst() const { return mod().to_form(); }
    // The entry points of the built module, for what only they do (the
    // one-shot conversion opens a handle of its own).
    const icvh_entries &entries() const { return *entries_; }

private:
    const engine_pair *pair_ = nullptr;
    const icvh_entries *entries_ = nullptr;
};

// A suite of engine tests over every module under test.
#define ICV_ENGINE_SUITE(name)                                                                     \
    class name : public engine_test                                                                \
    {                                                                                              \
    };                                                                                             \
    INSTANTIATE_TEST_SUITE_P(modules, name, ::testing::ValuesIn(module_params()),                  \
                             module_case_name<::testing::TestParamInfo<module_param>>)

// Skips a test of UCS-2's own rules for other sources.
#define ICV_UCS2_SOURCE_ONLY()                                                                     \
    do {                                                                                           \
        if (&src() != &ucs2be_form())                                                              \
            GTEST_SKIP() << "a rule of the UCS-2 source";                                          \
    } while (0)

// Skips a test of base letters and marks read from the source for a source
// that has the composed characters as codes of their own.
#define ICV_COMPOSING_SOURCE_ONLY()                                                                \
    do {                                                                                           \
        if (!mod().composes())                                                                     \
            GTEST_SKIP() << "the source does not compose";                                         \
    } while (0)

// The pair of the tests whose check does not depend on the codecs (closing,
// null handles, the control requests): the first the engine tests know.
const engine_pair &any_engine_pair();

// A handle as the module's _icv_open_attr gives it, bound to `pair`'s
// codecs, closed when it goes out of scope.
struct handle {
    generic_iconv_state *st;
    explicit handle(const engine_pair &pair, uint32_t flags = 0);
    ~handle();
    handle(const handle &) = delete;
    handle &operator=(const handle &) = delete;
    generic_iconv_state *operator->() const { return st; }
    operator void *() const { return st; }
};

struct call_outcome {
    bytes out;       // bytes written by the call
    size_t result;   // the call's result
    int err;         // errno after the call
    size_t consumed; // bytes the input pointer moved on
    size_t in_left;  // *inbytesleft after the call
    size_t out_left; // *outbytesleft after the call
    uint64_t comp_buf_len;
    uint64_t restore_buf_len;
};

constexpr size_t failed = (size_t)-1;

// One call with input. The output area has `room` bytes followed by guard
// bytes that must stay untouched; the input pointers must agree with the
// counts.
call_outcome convert(void *cd, const bytes &in, size_t room);
// One end-of-input call (null input pointer) with `room` bytes of output.
call_outcome end_input(void *cd, size_t room);

// Calls with each chunk in turn, with ample room, then the end-of-input call;
// stops at the first failed call. Returns the outcome of every call made
// (the last one is the end-of-input call when all succeeded); `all_out` gets
// every byte written.
std::vector<call_outcome> convert_chunks(void *cd, const std::vector<bytes> &chunks,
                                         bytes *all_out);

// A direct inc converter for handles that set direct_inc_conv: "X" is
// illegal (-1), "Y" non-identical (0), "P" becomes the pinc of U+00CA U+0304,
// "Q" a pinc that no composition row has; anything else stays as it is.
int test_direct_inc_conv(uint32_t *out, uint32_t inc);

#endif
