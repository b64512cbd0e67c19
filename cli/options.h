// The command line of icvconv.
#ifndef ICVCONV_OPTIONS_H
#define ICVCONV_OPTIONS_H

#include <string>
#include <vector>

#include "icv/behavior_flags.h"

namespace icvconv
{

struct options {
    std::string from;
    std::string to;                            // without the //IGNORE and //TRANSLIT suffixes
    bool from_given = false, to_given = false; // else the charset of the locale
    std::string locale_charset;                // what -f or -t left out stands for, if one was
    std::string output;                        // empty: standard output
    bool overwrite = false;                    // -o may write into a file it cannot replace
    std::string module_dir;                    // first folder of the module search path
    unsigned illegal_flags = 0;
    unsigned unmappable_flags = CVB_NONID_STOP; // as iconv: stop at the first one
    bool ignore_suffix = false; // -t NAME//IGNORE: what is dropped makes the exit status 1
    unsigned restore_flags = 0;
    bool list = false;         // -l: the encoding names
    bool list_modules = false; // --list-modules, -l -v: the conversions and their files
    bool silent = false;
    bool verbose = false;
    bool progress = false;
    bool help = false;
    bool brief_usage = false; // --usage
    bool version = false;
    std::vector<std::string> files; // empty: standard input

    unsigned behavior_flags() const { return illegal_flags | unmappable_flags | restore_flags; }
};

// Thrown for a command line that cannot be used; the message says why.
struct usage_error {
    std::string message;
};

// Options may come before, between and after the file names ("--" ends them).
options parse_options(int argc, char **argv);

const char *usage_text();
// The one-paragraph synopsis of --usage.
const char *brief_usage_text();

} // namespace icvconv

#endif
