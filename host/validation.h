// The conversion of an encoding into itself, which validates the text: it is
// decoded and encoded again by two modules in a chain, character by
// character so that a stop is reported where its character starts.
#ifndef ICV_HOST_VALIDATION_H
#define ICV_HOST_VALIDATION_H

#include <stddef.h>

#include "icv/host.h"

struct icvh_validation;

namespace icvh_detail
{

// Opens the conversion of `code` into itself; nullptr with the error
// recorded when no pair of modules serves it.
icvh_validation *validation_open(const char *code, const char *module_dir, unsigned flags);
void validation_close(icvh_validation *v);

// As icvh_iconv and icvh_ctl.
size_t validation_iconv(icvh_validation *v, char **inbuf, size_t *inbytesleft, char **outbuf,
                        size_t *outbytesleft);
int validation_ctl(icvh_validation *v, int request, void *arg);

// The stage that reads the input, whose module the handle reports.
icvh_t validation_reader(const icvh_validation *v);
// The stage that writes the output (transliteration is its).
icvh_t validation_writer(const icvh_validation *v);

} // namespace icvh_detail

#endif
