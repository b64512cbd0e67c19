// Handles of the engine linked into the test (icv_core_static), bound to the
// codecs of a module as that module's _icv_open binds them: one pair per
// module of the table (module/forms_and_pairs.cmake).
#ifndef ICV_TESTS_SUPPORT_ENGINE_PAIRS_H
#define ICV_TESTS_SUPPORT_ENGINE_PAIRS_H

#include <stddef.h>
#include <stdint.h>

#include <string_view>

#include "icv/generic_iconv.h"

struct engine_pair {
    const char *from, *to; // as in the module's name
    const encoding_desc *from_desc, *to_desc;
    int32_t comp_mode; // as the table sets it for the module (ICV_COMP_*)
};

// Every pair the engine tests know, in a fixed order.
const engine_pair *engine_pairs(size_t *count);
// The pair of the module FROM%TO, or null.
const engine_pair *find_engine_pair(std::string_view from, std::string_view to);

// A handle as the module's _icv_open_attr gives it; (void *)-1 with errno
// set on failure. Closed with _icv_close.
void *open_engine_handle(const engine_pair &pair, uint32_t flags);

#endif
