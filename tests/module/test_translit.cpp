// A transliteration module for the tests, loaded by a test build of the
// module in place of the system's. What it answers is chosen per call by the
// environment variable ICV_TEST_TRANSLIT, so one build serves every case:
//   (unset) or "ab"  U+0304 -> A B; anything else: no transliteration
//   "zero"           result 0
//   "empty"          result 1, length 0
//   "unconvertible"  A U+0304 (the target has no form for U+0304)
//   "pinc"           0xFFFF0000, the composed U+00EA U+0304
//   "bad_pinc"       A 0xFFFF0009 (beyond the target's pinc table)
//   "full"           ICV_TRANSLIT_MAX times A: exactly the engine's array
//   "oversized"      the same A's, length one value beyond the array
//   "huge"           A, length SIZE_MAX rounded down to whole values
//   "odd"            A B, length 6 (not whole values)
//   "unchanged"      A B, result 1, length left as the engine set it
// It also counts its calls, for tests that check when it is called.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "generic_iconv/engine_internal.h"

extern "C" {
__attribute__((visibility("default"))) int icv_test_translit_calls = 0;
}

extern "C" __attribute__((visibility("default"))) int
transliterate(uint32_t *out, size_t *out_len, const uint32_t *in, size_t in_len)
{
    __atomic_fetch_add(&icv_test_translit_calls, 1, __ATOMIC_RELAXED);
    const char *env = getenv("ICV_TEST_TRANSLIT");
    const char *mode = env ? env : "ab";
    const size_t value = sizeof(uint32_t);

    if (strcmp(mode, "ab") == 0) {
        if (in_len != value || in[0] != 0x0304)
            return 0;
        out[0] = 'A';
        out[1] = 'B';
        *out_len = 2 * value;
    } else if (strcmp(mode, "zero") == 0) {
        return 0;
    } else if (strcmp(mode, "empty") == 0) {
        *out_len = 0;
    } else if (strcmp(mode, "unconvertible") == 0) {
        out[0] = 'A';
        out[1] = 0x0304;
        *out_len = 2 * value;
    } else if (strcmp(mode, "pinc") == 0) {
        out[0] = 0xFFFF0000u;
        *out_len = value;
    } else if (strcmp(mode, "bad_pinc") == 0) {
        out[0] = 'A';
        out[1] = 0xFFFF0009u;
        *out_len = 2 * value;
    } else if (strcmp(mode, "full") == 0 || strcmp(mode, "oversized") == 0) {
        for (size_t i = 0; i < ICV_TRANSLIT_MAX; i++)
            out[i] = 'A';
        *out_len = ICV_TRANSLIT_MAX * value + (strcmp(mode, "oversized") == 0 ? value : 0);
    } else if (strcmp(mode, "huge") == 0) {
        out[0] = 'A';
        *out_len = SIZE_MAX / value * value;
    } else if (strcmp(mode, "odd") == 0) {
        out[0] = 'A';
        out[1] = 'B';
        *out_len = 6;
    } else if (strcmp(mode, "unchanged") == 0) {
        out[0] = 'A';
        out[1] = 'B';
    } else {
        abort(); // a test asked for a behaviour this module does not have
    }
    return 1;
}
