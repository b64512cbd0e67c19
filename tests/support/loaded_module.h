// A module under test loaded through the host library, as hosts load it,
// once per process and path.
#ifndef ICV_TESTS_SUPPORT_LOADED_MODULE_H
#define ICV_TESTS_SUPPORT_LOADED_MODULE_H

#include <string>

#include "icv/host.h"

// The entry points of the module at `path`; null with `*error` set when it
// does not load.
const icvh_entries *load_module_entries(const std::string &path, std::string *error);

#endif
