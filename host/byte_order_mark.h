// The names of a Unicode form that leave its byte order to a byte-order mark
// (UTF-16, UTF-32), as glibc takes them: read, the mark at the start of the
// input chooses the module of its order, and without one the host's order is
// taken; written, the host's order follows the mark. The modules themselves
// drop U+FEFF wherever it stands, so the mark read needs no step of its own.
#ifndef ICV_HOST_BYTE_ORDER_MARK_H
#define ICV_HOST_BYTE_ORDER_MARK_H

#include <stddef.h>

#include "icv/host.h"

struct icvh_marked;

namespace icvh_detail
{

// Whether `name` is such a name; then `host_order` and `other_order` are the
// names of the forms of the host's order and of the other.
bool marked_name(const char *name, const char **host_order, const char **other_order);

// Opens the conversion from or to a marked name (the source's when both are);
// nullptr with the error recorded.
icvh_t marked_open(const char *tocode, const char *fromcode, const char *module_dir,
                   unsigned flags);
void marked_close(icvh_marked *m);

// As icvh_iconv and icvh_ctl.
size_t marked_iconv(icvh_marked *m, char **inbuf, size_t *inbytesleft, char **outbuf,
                    size_t *outbytesleft);
int marked_ctl(icvh_marked *m, int request, void *arg);

// The handle that converts now: the one the mark chose, or the host's order's.
icvh_t marked_current(const icvh_marked *m);

} // namespace icvh_detail

#endif
