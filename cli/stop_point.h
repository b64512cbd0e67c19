// What stopped a conversion: an illegal sequence, or a character that the
// target cannot represent, named by its code points.
#ifndef ICVCONV_STOP_POINT_H
#define ICVCONV_STOP_POINT_H

#include <string>

#include "icv/host.hpp"

namespace icvconv
{

struct stop_point {
    bool unmappable = false; // else illegal
    std::string character;   // "U+2028", or the bytes ("\x88\x62") of a non-Unicode source
};

// Looks at `bytes`, the input where the conversion from `from` to `to`
// stopped, with a handle of its own that writes such characters as hex text
// (`restore_flags` keep the input read as before).
stop_point classify_stop(const std::string &to, const std::string &from,
                         const icv::host::open_options &how, unsigned restore_flags,
                         const std::string &bytes);

} // namespace icvconv

#endif
