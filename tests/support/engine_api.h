// The engine linked into the test (icv_core_static, or the fuzz target's
// own build of it) as the split driver calls it: its handles bound to a
// pair's codecs.
#ifndef ICV_TESTS_SUPPORT_ENGINE_API_H
#define ICV_TESTS_SUPPORT_ENGINE_API_H

#include "conversion_driver.h"
#include "engine_pairs.h"
#include "icv/generic_iconv.h"
#include "text_forms.h"

inline icv_api engine_api(const engine_pair &pair)
{
    icv_api a;
    a.open_attr = [&pair](int flags, void *) { return open_engine_handle(pair, (uint32_t)flags); };
    a.iconv = _icv_iconv;
    a.close = _icv_close;
    a.iconvctl = _icv_iconvctl;
    set_form_facts(a, form_named(pair.from), form_named(pair.to));
    return a;
}

#endif
