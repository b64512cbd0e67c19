// Finding modules by encoding names: name checks, the search path, listing.
#include <dirent.h>
#include <dlfcn.h>
#include <ctype.h>
#include <errno.h>
#include <stdint.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <new>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "host_internal.h"
#include "icv_module_table.h" // generated: the forms and their aliases

using icvh_detail::fail;

// Set by the build: where this library is built, the build's module folder,
// the installed module folder relative to the installed library, and the
// configured installed module folder (used if the library cannot find itself).
#ifndef ICVH_BUILD_LIB_DIR
#error "ICVH_BUILD_LIB_DIR must be defined"
#endif
#ifndef ICVH_BUILD_MODULE_DIR
#error "ICVH_BUILD_MODULE_DIR must be defined"
#endif
#ifndef ICVH_MODULE_DIR_FROM_LIB
#error "ICVH_MODULE_DIR_FROM_LIB must be defined"
#endif
#ifndef ICVH_MODULE_INSTALL_DIR
#error "ICVH_MODULE_INSTALL_DIR must be defined"
#endif
// The transliteration module of the build tree and the installed one.
#ifndef ICVH_BUILD_TRANSLIT
#error "ICVH_BUILD_TRANSLIT must be defined"
#endif
#ifndef ICVH_TRANSLIT_INSTALL_PATH
#error "ICVH_TRANSLIT_INSTALL_PATH must be defined"
#endif

namespace
{

constexpr const char module_suffix[] = ".so";
using icv_table::host_byte_order;
// valid_name refuses this character, so it cannot occur inside a name and a file name splits in
// one way only.
constexpr char name_separator = '%';

// Names become part of a file path, so '/' is refused to keep the look-up inside the search
// folder. The ranges are written out, which makes the result independent of the locale.
bool valid_name(const char *name)
{
    if (name == nullptr || *name == '\0' || strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
        return false;
    for (const char *p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':';
        if (!ok)
            return false;
    }
    return true;
}

bool check_names(const char *fromcode, const char *tocode)
{
    for (const char *name : {fromcode, tocode}) {
        if (!valid_name(name)) {
            fail(EINVAL, std::string("invalid encoding name '") + (name ? name : "(null)") +
                             "': only letters, digits and -_.: are allowed");
            return false;
        }
    }
    return true;
}

// Resolves links, so that two spellings of one folder compare equal; empty when the folder cannot
// be resolved.
std::string real_dir(const std::string &dir)
{
    char buf[PATH_MAX];
    return realpath(dir.c_str(), buf) ? std::string(buf) : std::string();
}

// The installed module folder, or the build's when this library runs from its build tree.
std::string default_module_dir()
{
    Dl_info info;
    // The address of a function in this library makes dladdr report the library's own file.
    // Without a slash in that name there is no folder to start from.
    if (dladdr(reinterpret_cast<void *>(&default_module_dir), &info) == 0 ||
        info.dli_fname == nullptr || strchr(info.dli_fname, '/') == nullptr)
        return ICVH_MODULE_INSTALL_DIR;
    std::string lib_dir(info.dli_fname);
    lib_dir.erase(lib_dir.rfind('/'));
    // For a library directly in the root, "/libx.so", the erase leaves nothing.
    if (lib_dir.empty())
        lib_dir = "/";
    const std::string here = real_dir(lib_dir);
    if (here.empty())
        return lib_dir + "/" + ICVH_MODULE_DIR_FROM_LIB;
    // `here` is not empty at this point, so a build folder that no longer exists, for which
    // real_dir returns "", cannot match.
    if (here == real_dir(ICVH_BUILD_LIB_DIR))
        return ICVH_BUILD_MODULE_DIR;
    return (here == "/" ? "" : here) + "/" + ICVH_MODULE_DIR_FROM_LIB;
}

// stat follows symbolic links, so a link to a module file counts too.
bool is_regular_file(const std::string &path)
{
    struct stat sb;
    return stat(path.c_str(), &sb) == 0 && S_ISREG(sb.st_mode);
}

// A folder that cannot be opened yields an empty list, so callers simply pass over missing folders
// of the search path.
std::vector<std::string> dir_entries(const std::string &dir)
{
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    if (d == nullptr)
        return names;
    while (const dirent *e = readdir(d))
        names.emplace_back(e->d_name);
    closedir(d);
    // readdir gives no fixed order; sorting makes the case-insensitive choice in find_in_dir and
    // the order of icvh_list repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

// The module file for `file_name` in `dir`: the exact name, else one differing only in case.
std::string find_in_dir(const std::string &dir, const std::string &file_name)
{
    const std::string exact = dir + "/" + file_name;
    if (is_regular_file(exact))
        return exact;
    for (const std::string &name : dir_entries(dir)) {
        if (strcasecmp(name.c_str(), file_name.c_str()) == 0 && is_regular_file(dir + "/" + name))
            return dir + "/" + name;
    }
    return std::string();
}

// Splits "FROM%TO.so" into valid names; false for any other file name.
bool split_module_name(const std::string &file, std::string &from, std::string &to)
{
    const size_t suffix_len = sizeof module_suffix - 1;
    // A file called just ".so" is refused here, as nothing would be left for the names.
    if (file.size() <= suffix_len ||
        file.compare(file.size() - suffix_len, suffix_len, module_suffix) != 0)
        return false;
    const std::string stem = file.substr(0, file.size() - suffix_len);
    // "UTF-8%UCS-2BE.so" has the stem "UTF-8%UCS-2BE" and sep 5. In "A%B%C.so" the second part
    // becomes "B%C", which valid_name then refuses.
    const size_t sep = stem.find(name_separator);
    if (sep == std::string::npos)
        return false;
    from = stem.substr(0, sep);
    to = stem.substr(sep + 1);
    return valid_name(from.c_str()) && valid_name(to.c_str());
}

// Folds ASCII letters only, which suffices for names that passed valid_name; icvh_list uses the
// result as its key for duplicates.
std::string lower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// `dirs` with each folder once, where it comes first: a folder named again,
// by the same name or another (a link, a trailing slash), finds nothing new.
std::vector<std::string> each_once(const std::vector<std::string> &dirs)
{
    std::vector<std::string> once;
    std::vector<std::pair<dev_t, ino_t>> ids;
    for (const std::string &dir : dirs) {
        if (std::find(once.begin(), once.end(), dir) != once.end())
            continue;
        struct stat sb;
        if (stat(dir.c_str(), &sb) == 0) {
            const std::pair<dev_t, ino_t> id{sb.st_dev, sb.st_ino};
            if (std::find(ids.begin(), ids.end(), id) != ids.end())
                continue;
            ids.push_back(id);
        }
        once.push_back(dir);
    }
    return once;
}

std::string join_dirs(const std::vector<std::string> &dirs)
{
    std::string out;
    for (const std::string &d : dirs)
        out += (out.empty() ? "" : ":") + d;
    return out;
}

// Names as users type them: "Big5-HKSCS:2008", "big5_hkscs_2008" and
// "BIG5HKSCS2008" are one name. Letter case and the separators '-', '_'
// and ':' do not count; '.' and the digits and letters do.
bool is_spelling_separator(char c)
{
    return c == '-' || c == '_' || c == ':';
}

std::string spelling_key(const char *name)
{
    std::string key;
    for (const char *p = name; *p; ++p)
        if (!is_spelling_separator(*p))
            key += static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    return key;
}

// Edits (insert, remove, replace a character) from one key to the other.
size_t edit_distance(const std::string &a, const std::string &b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The encodings of the modules in `dirs`, by the names their files carry.
std::set<std::string> module_encodings(const std::vector<std::string> &dirs)
{
    std::set<std::string> names;
    for (const std::string &dir : dirs)
        for (const std::string &file : dir_entries(dir)) {
            std::string from, to;
            if (split_module_name(file, from, to)) {
                names.insert(icvh_canonical_name(from.c_str()));
                names.insert(icvh_canonical_name(to.c_str()));
            }
        }
    return names;
}

// What to say of a name no module carries: the nearest of the names there
// are, when one is near, else all the encodings there are.
std::string unknown_name_hint(const char *name, const std::set<std::string> &encodings)
{
    const std::string key = spelling_key(name);
    std::string nearest;
    size_t best = SIZE_MAX;
    auto consider = [&](const char *candidate, const char *canonical) {
        if (!encodings.count(canonical))
            return;
        const size_t d = edit_distance(key, spelling_key(candidate));
        if (d < best)
            best = d, nearest = candidate;
    };
    for (const icv_table::form &f : icv_table::forms) {
        consider(f.name, f.name);
        for (const char *const *alias = f.aliases; *alias != nullptr; ++alias)
            consider(*alias, f.name);
    }
    for (const std::string &e : encodings)
        consider(e.c_str(), e.c_str());
    if (best <= std::max<size_t>(2, key.size() / 3))
        return std::string("; no encoding is named ") + name + ", the nearest is " + nearest;
    std::string all;
    for (const std::string &e : encodings)
        all += (all.empty() ? "" : ", ") + e;
    return std::string("; no encoding is named ") + name +
           (all.empty() ? "" : "; there are " + all);
}

} // namespace

bool icvh_detail::same_spelling(const char *a, const char *b)
{
    for (;;) {
        while (is_spelling_separator(*a))
            ++a;
        while (is_spelling_separator(*b))
            ++b;
        if (*a == '\0' || *b == '\0')
            return *a == *b;
        if (tolower(static_cast<unsigned char>(*a)) != tolower(static_cast<unsigned char>(*b)))
            return false;
        ++a, ++b;
    }
}

std::vector<std::string> icvh_detail::search_dirs(const char *module_dir)
{
    std::vector<std::string> dirs;
    if (module_dir != nullptr && *module_dir != '\0')
        dirs.emplace_back(module_dir);
    // secure_getenv: a setuid or setgid program must not let its caller's
    // environment choose which code it loads.
    if (const char *env = secure_getenv("ICV_MODULE_PATH")) {
        std::string path(env);
        size_t start = 0;
        while (start <= path.size()) {
            size_t end = path.find(':', start);
            if (end == std::string::npos)
                end = path.size();
            if (end > start)
                dirs.emplace_back(path.substr(start, end - start));
            start = end + 1;
        }
    }
    dirs.push_back(default_module_dir());
    return each_once(dirs);
}

const char *icvh_detail::own_translit_module()
{
    // Found once: where the library runs from does not change.
    static const bool from_build = [] {
        try {
            return default_module_dir() == ICVH_BUILD_MODULE_DIR;
        } catch (const std::bad_alloc &) {
            return false;
        }
    }();
    return from_build ? ICVH_BUILD_TRANSLIT : ICVH_TRANSLIT_INSTALL_PATH;
}

std::string icvh_detail::module_file_name(const char *fromcode, const char *tocode)
{
    return std::string(fromcode) + name_separator + tocode + module_suffix;
}

extern "C" ICVH_API const char *icvh_canonical_name(const char *name)
{
    if (name == nullptr)
        return nullptr;
    // The names iconv users type for the forms modules are built for, each
    // with the name those modules carry in their file names.
    for (const icv_table::form &f : icv_table::forms) {
        if (icvh_detail::same_spelling(name, f.name))
            return f.name;
        for (const char *const *alias = f.aliases; *alias != nullptr; ++alias)
            if (icvh_detail::same_spelling(name, *alias))
                return f.name;
        if (f.order == host_byte_order)
            for (const char *const *alias = f.host_aliases; *alias != nullptr; ++alias)
                if (icvh_detail::same_spelling(name, *alias))
                    return f.name;
    }
    return name;
}

// Sets errno alone; unlike check_names it leaves the thread's error message as it was.
extern "C" ICVH_API int icvh_check_name(const char *name)
{
    if (valid_name(name))
        return 1;
    errno = EINVAL;
    return 0;
}

// A non-zero result from fn ends the walk and is returned as it is. The string passed to fn is
// gone once the walk ends, so fn must copy what it wants to keep.
extern "C" ICVH_API int icvh_search_dirs(const char *module_dir, icvh_dir_fn fn, void *ctx)
{
    try {
        for (const std::string &dir : icvh_detail::search_dirs(module_dir))
            if (int r = fn(dir.c_str(), ctx))
                return r;
        return 0;
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        return -1;
    }
}

extern "C" ICVH_API int icvh_list(const char *module_dir, icvh_list_fn fn, void *ctx)
{
    try {
        std::set<std::string> seen; // a conversion found earlier shadows later files
        for (const std::string &dir : icvh_detail::search_dirs(module_dir)) {
            // The folder is scanned completely before `seen` changes. "A%B.so" and "a%b.so" in one
            // folder are therefore both reported, while either one hides both spellings in later
            // folders.
            std::vector<std::string> found;
            for (const std::string &name : dir_entries(dir)) {
                std::string from, to;
                if (split_module_name(name, from, to) && is_regular_file(dir + "/" + name) &&
                    !seen.count(lower(name)))
                    found.push_back(name);
            }
            for (const std::string &name : found) {
                seen.insert(lower(name));
                std::string from, to;
                split_module_name(name, from, to);
                const std::string path = dir + "/" + name;
                if (int r = fn(from.c_str(), to.c_str(), path.c_str(), ctx))
                    return r;
            }
        }
        return 0;
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        return -1;
    }
}

extern "C" ICVH_API icvh_module *icvh_module_find(const char *fromcode, const char *tocode,
                                                  const char *module_dir)
{
    try {
        if (!check_names(fromcode, tocode))
            return nullptr;
        const std::string file_name = icvh_detail::module_file_name(icvh_canonical_name(fromcode),
                                                                    icvh_canonical_name(tocode));
        const std::vector<std::string> dirs = icvh_detail::search_dirs(module_dir);
        for (const std::string &dir : dirs) {
            const std::string path = find_in_dir(dir, file_name);
            if (!path.empty())
                return icvh_module_load(path.c_str());
        }
        std::string why = std::string("no conversion from ") + fromcode + " to " + tocode + " (" +
                          file_name + " not found in " + join_dirs(dirs) + ")";
        const std::set<std::string> encodings = module_encodings(dirs);
        for (const char *name : {fromcode, tocode})
            if (!encodings.count(icvh_canonical_name(name))) {
                why += unknown_name_hint(name, encodings);
                if (strcasecmp(fromcode, tocode) == 0)
                    break;
            }
        fail(EINVAL, why);
        return nullptr;
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        return nullptr;
    }
}
