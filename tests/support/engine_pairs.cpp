/*
 * Turns the generated table of forms and pairs into a list of codec descriptors and opens engine
 * handles on its entries. Listing and lookup share one list, built on first use and not changed
 * afterwards, so the pointers they hand out stay valid while the tests run.
 */
#include "engine_pairs.h"

#include <errno.h>

#include <vector>

#include "icv_module_table_descriptors.h" // generated: the table's forms and pairs
#include "pairs/pair_handle.h"

#include "icv/big5hkscs2008.h"

namespace
{

// One line per pair of the table, as its module binds it.
const std::vector<engine_pair> &pair_list()
{
    static const std::vector<engine_pair> list = [] {
        std::vector<engine_pair> pairs;
        for (const icv_table::pair &p : icv_table::pairs)
            pairs.push_back({p.from->name, p.to->name, &icv_table::descriptor_of(*p.from),
                             &icv_table::descriptor_of(*p.to), p.composition});
        return pairs;
    }();
    return list;
}

} // namespace

const engine_pair *engine_pairs(size_t *count)
{
    *count = pair_list().size();
    return pair_list().data();
}

const engine_pair *find_engine_pair(std::string_view from, std::string_view to)
{
    for (const engine_pair &p : pair_list())
        if (from == p.from && to == p.to)
            return &p;
    return nullptr;
}

void *open_engine_handle(const engine_pair &pair, uint32_t flags)
{
    generic_iconv_state *st = icv_open_pair(pair.from_desc, pair.to_desc, pair.comp_mode);
    if (st == NULL)
        return (void *)-1;
    // The flags can be stored only once the open has succeeded: a null state is reported as (void
    // *)-1, the way iconv_open reports failure.
    st->behavior_flags = flags;
    return st;
}
