// The transliteration module's one entry point, as the engine calls it: a
// character's UCS-4 form in, the code points that stand for it in
// Big5-HKSCS:2008 out. Every result is one that the target represents, so the
// engine never falls back to its replacement character for a character that
// has a row here.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "encodings/encoding_common.h"
#include "translit/translit_table.h"

extern "C" __attribute__((visibility("default"))) int
transliterate(uint32_t *out, size_t *out_len, const uint32_t *in, size_t in_len)
{
    // The rules are for single code points; a longer form has none.
    if (in == nullptr || in_len != sizeof(uint32_t))
        return 0;
    const code_pair *row = find_code_pair(translit_index, translit_index_last, in[0]);
    if (row == nullptr)
        return 0;
    const size_t n = row->value & TRANSLIT_LENGTH_MASK;
    memcpy(out, translit_results + (row->value >> TRANSLIT_LENGTH_BITS), n * sizeof(uint32_t));
    *out_len = n * sizeof(uint32_t);
    return 1;
}
