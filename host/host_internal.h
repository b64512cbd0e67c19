// Internal records of libicvhost and the helpers its sources share.
#ifndef ICV_HOST_INTERNAL_H
#define ICV_HOST_INTERNAL_H

#include <string>
#include <vector>

#include "icv/host.h"

struct icvh_module {
    void *dl;         // dlopen handle
    std::string path; // as loaded
    icvh_entries entries;
};

struct icvh_conv {
    icvh_module *module; // owned
    void *cd;            // the module's handle
};

namespace icvh_detail
{

// Records `message` as the thread's last error and sets errno to `err`.
void fail(int err, std::string message);

// The folders of the search path, in order.
std::vector<std::string> search_dirs(const char *module_dir);

// "FROM%TO.so"; both names must have been checked.
std::string module_file_name(const char *fromcode, const char *tocode);

} // namespace icvh_detail

#endif
