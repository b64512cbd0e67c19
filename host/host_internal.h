// Internal records of libicvhost and the helpers its sources share.
#ifndef ICV_HOST_INTERNAL_H
#define ICV_HOST_INTERNAL_H

#include <stdint.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "icv/host.h"

// A module file loaded into the process. It stays loaded until the process
// ends and is shared by every icvh_module opened on the same file.
struct icvh_loaded_module {
    dev_t dev;
    ino_t ino;
    void *dl; // dlopen handle
    icvh_entries entries;
    icvh_loaded_module *next; // the file loaded before this one
};

struct icvh_module {
    const icvh_loaded_module *loaded;
    std::string path; // as the caller named it
};

struct icvh_validation;
struct icvh_marked;

struct icvh_conv {
    icvh_module *module; // owned; nullptr for a validation
    void *cd;            // the module's handle
    // How the module broke the conversion contract, after which every call
    // is refused; nullptr while it keeps it.
    const char *broken;
    // Input bytes the module took that no count of characters not converted
    // identically has covered yet: no count may exceed them.
    uint64_t uncounted;
    // An encoding converted into itself, by a chain of handles (validation.h).
    icvh_validation *validation = nullptr;
    // UTF-16 or UTF-32 by the modules of their byte orders (byte_order_mark.h).
    icvh_marked *marked = nullptr;
};

namespace icvh_detail
{

// Record a message as the thread's last error and set errno to `err`.
void fail(int err, const std::string &message);
void failf(int err, const char *format, ...) __attribute__((format(printf, 2, 3)));
void fail_out_of_memory();

// Whether two encoding names are the same as users type them: letter case
// and the separators '-', '_' and ':' do not count.
bool same_spelling(const char *a, const char *b);

// The folders of the search path, in order.
std::vector<std::string> search_dirs(const char *module_dir);

// The transliteration module built with this library: the build tree's when
// the library runs from there, else the installed one.
const char *own_translit_module();

// "FROM%TO.so"; both names must have been checked.
std::string module_file_name(const char *fromcode, const char *tocode);

} // namespace icvh_detail

#endif
