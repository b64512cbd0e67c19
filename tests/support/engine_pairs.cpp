#include "engine_pairs.h"

#include <errno.h>
#include <stdlib.h>

#include "icv/big5hkscs2008.h"

namespace
{

// One line per module.
const engine_pair PAIRS[] = {
    {"UCS-2BE", "BIG5-HKSCS2008", &ucs2be_desc, &big5hk2008_desc, 0},
    {"UTF-8", "BIG5-HKSCS2008", &utf8_desc, &big5hk2008_desc, ICV_COMP_COMPOSE_UNCUT},
    {"UTF-16BE", "BIG5-HKSCS2008", &utf16be_desc, &big5hk2008_desc, ICV_COMP_COMPOSE_UNCUT},
    {"UTF-16LE", "BIG5-HKSCS2008", &utf16le_desc, &big5hk2008_desc, ICV_COMP_COMPOSE_UNCUT},
    {"UTF-32BE", "BIG5-HKSCS2008", &utf32be_desc, &big5hk2008_desc, ICV_COMP_COMPOSE_UNCUT},
    {"UTF-32LE", "BIG5-HKSCS2008", &utf32le_desc, &big5hk2008_desc, ICV_COMP_COMPOSE_UNCUT},
    {"BIG5-HKSCS2008", "UCS-2BE", &big5hk2008_desc, &ucs2be_desc, 1},
    {"BIG5-HKSCS2008", "UTF-8", &big5hk2008_desc, &utf8_desc, 1},
    {"BIG5-HKSCS2008", "UTF-16BE", &big5hk2008_desc, &utf16be_desc, 1},
    {"BIG5-HKSCS2008", "UTF-16LE", &big5hk2008_desc, &utf16le_desc, 1},
    {"BIG5-HKSCS2008", "UTF-32BE", &big5hk2008_desc, &utf32be_desc, 1},
    {"BIG5-HKSCS2008", "UTF-32LE", &big5hk2008_desc, &utf32le_desc, 1},
};

} // namespace

const engine_pair *engine_pairs(size_t *count)
{
    *count = sizeof PAIRS / sizeof PAIRS[0];
    return PAIRS;
}

const engine_pair *find_engine_pair(std::string_view from, std::string_view to)
{
    for (const engine_pair &p : PAIRS)
        if (from == p.from && to == p.to)
            return &p;
    return nullptr;
}

void *open_engine_handle(const engine_pair &pair, uint32_t flags)
{
    generic_iconv_state *st = (generic_iconv_state *)calloc(1, sizeof *st);
    if (st == NULL) {
        errno = ENOMEM;
        return (void *)-1;
    }
    st->from_enc = pair.from_desc;
    st->to_enc = pair.to_desc;
    if (!_generic_iconv_open(st)) {
        const int err = errno;
        _icv_close(st);
        errno = err;
        return (void *)-1;
    }
    st->behavior_flags = flags;
    st->comp_mode = pair.comp_mode;
    st->comp_tab = unicode_comp_hk_tab;
    st->comp_tab_len = sizeof unicode_comp_hk_tab / sizeof unicode_comp_hk_tab[0];
    return st;
}
