/*
 * The conversions the adapter offers glibc, one row each: glibc's names of
 * the step (as gconv-modules names it), the icv module that serves it, and
 * how glibc is to size its buffers. The rows are the pairs of the module
 * table (icv_module_table.h) that glibc may use as a step.
 *
 * glibc converts between any two encodings through its internal form, UCS-4
 * in the host's byte order ("INTERNAL"). A module whose source is that form
 * (UTF-32LE on a little-endian host) serves every source encoding glibc reads
 * without a step of glibc's own in between, and reaches all of Unicode; the
 * UCS-2BE module serves UCS-2BE directly and, through glibc's INTERNAL ->
 * UNICODEBIG step, everything else of the BMP. glibc picks the cheapest chain
 * of the steps that gconv-modules lists, so the file lists a row only when
 * its module is built. Decoding, the Unicode forms glibc is most often asked
 * for (the pairs marked GCONV_LAST) each have a step of their own under the
 * form's own glibc name, served by the decoding module of that form, so that
 * no step of glibc's follows the adapter's; any other target is reached from
 * glibc's internal form.
 */
#ifndef ICV_GCONV_ROUTES_H
#define ICV_GCONV_ROUTES_H

#include <stddef.h>

#include "icv_module_table.h" // generated: the forms and pairs

namespace icv_gconv
{

struct route {
    const char *gconv_from; // glibc's step names, with the trailing "//"
    const char *gconv_to;
    const char *module_from; // the module file "FROM%TO.so" in the module folder
    const char *module_to;
    const char *from_desc; // the module's exported descriptors of its two codecs
    const char *to_desc;
    int unit_bytes;         // bytes of one source code unit (the unit an ignored error skips)
    bool big_endian_source; // byte order of the source units
    int max_needed_from;    // bytes glibc must offer: most of one source character
    int min_needed_to;      // bytes of one target code unit
    int max_needed_to;      // most bytes one character can produce
    bool decodes;           // the step leaves BIG5-HKSCS2008
};

inline constexpr size_t route_count =
    icv_table::gconv_pair_count + icv_table::gconv_last_pair_count;

// The row for glibc's step names (upper case, with "//"), or nullptr. A form
// may be named by its gconv_opt_in_name (the opt-in registration's) as well.
const route *find_route(const char *gconv_from, const char *gconv_to);

// The position of a row of the table, 0 to route_count - 1.
size_t route_index(const route &r);

} // namespace icv_gconv

#endif
