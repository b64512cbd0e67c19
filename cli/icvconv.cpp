// icvconv: converts files between encodings with a loadable conversion module.
#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "icv/host.hpp"
#include "icv_module_table.h" // generated: the forms and their aliases
#include "options.h"
#include "output_sink.h"
#include "stop_point.h"
#include "transcode.h"

namespace
{

// A failed open of one input and a conversion that stops both give 1; usage, module, read and
// write errors give 2.
enum exit_status { exit_ok = 0, exit_unconvertible = 1, exit_trouble = 2 };

// When none of these bits is set, illegal input stops the conversion, so there is nothing to count
// or report as treated.
constexpr unsigned illegal_bits = CVB_ILLEGAL_DROP | CVB_ILLEGAL_SUBST | CVB_ILLEGAL_TO_HEX;

void complain(const std::string &what)
{
    fprintf(stderr, "icvconv: %s\n", what.c_str());
}

// Writes a fixed literal, as complain would need a std::string and so perhaps the memory that has
// just run out.
int out_of_memory()
{
    fputs("icvconv: out of memory\n", stderr);
    return exit_trouble;
}

// A reader that went away ends the tool quietly, as the signal ends iconv.
[[noreturn]] void end_by_sigpipe()
{
    // main set the signal to be ignored, so the default action must be back before raise, or raise
    // would do nothing.
    signal(SIGPIPE, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    // A signal mask is inherited from the parent process; were SIGPIPE blocked there, the raised
    // signal would stay pending.
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGPIPE);
    // Reached only if the signal did not end the process, which keeps the noreturn promise.
    _exit(exit_trouble);
}

// Standard output written out, or the tool's exit status when it could not be.
int flush_listing()
{
    if (fflush(stdout) != 0 || ferror(stdout)) {
        if (errno == EPIPE)
            end_by_sigpipe();
        complain(std::string("standard output: write error: ") + strerror(errno));
        return exit_trouble;
    }
    return exit_ok;
}

struct found_module {
    std::string from, to, path;
};

// --list-modules: each conversion found, with the file that serves it.
void print_modules(const std::vector<found_module> &modules)
{
    for (const found_module &m : modules)
        printf("%s -> %s\t%s\n", m.from.c_str(), m.to.c_str(), m.path.c_str());
}

// -l: the encodings of the modules found, one a line with its aliases, as
// iconv -l names what one can give; the table's forms first, in its order.
void print_names(const std::vector<found_module> &modules)
{
    std::set<std::string> encodings;
    for (const found_module &m : modules) {
        encodings.insert(icvh_canonical_name(m.from.c_str()));
        encodings.insert(icvh_canonical_name(m.to.c_str()));
    }
    std::set<std::string> marked; // UTF-16: a line of its own once both its orders are there
    for (const icv_table::form &f : icv_table::forms) {
        if (!encodings.count(f.name))
            continue;
        std::string line = f.name;
        for (const char *const *alias = f.aliases; *alias != nullptr; ++alias)
            line += std::string(", ") + *alias;
        if (f.order == icv_table::host_byte_order)
            for (const char *const *alias = f.host_aliases; *alias != nullptr; ++alias)
                line += std::string(", ") + *alias;
        puts(line.c_str());
        for (const char *const *name = f.marked; *name != nullptr; ++name)
            if (!marked.insert(*name).second)
                puts(*name);
    }
    for (const icv_table::form &f : icv_table::forms)
        encodings.erase(f.name);
    for (const std::string &other : encodings)
        puts(other.c_str());
}

int list_conversions(const icvconv::options &o)
{
    std::vector<found_module> modules;
    auto take = [](const char *from, const char *to, const char *path, void *ctx) -> int {
        static_cast<std::vector<found_module> *>(ctx)->push_back({from, to, path});
        return 0;
    };
    const char *module_dir = o.module_dir.empty() ? nullptr : o.module_dir.c_str();
    if (icvh_list(module_dir, take, &modules) != 0 && errno == ENOMEM)
        return out_of_memory();
    if (modules.empty()) {
        std::string dirs;
        auto add = [](const char *dir, void *ctx) -> int {
            auto &s = *static_cast<std::string *>(ctx);
            s += (s.empty() ? "" : ":") + std::string(dir);
            return 0;
        };
        if (icvh_search_dirs(module_dir, add, &dirs) != 0 && errno == ENOMEM)
            return out_of_memory();
        complain("no conversion modules found in " + dirs);
        return exit_trouble;
    }
    if (o.list_modules)
        print_modules(modules);
    else
        print_names(modules);
    return flush_listing();
}

// Only exactly 1 takes the singular: "1 byte", but "0 bytes".
std::string plural(std::uint64_t n, const char *one, const char *many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Call it only when one of illegal_bits is set: with none, it would still answer as for hex.
const char *illegal_treatment(unsigned flags)
{
    if (flags & CVB_ILLEGAL_DROP)
        return " dropped";
    if (flags & CVB_ILLEGAL_SUBST)
        return " replaced";
    return " written as hex";
}

class converter_run
{
public:
    explicit converter_run(const icvconv::options &o) : o_(o)
    {
        how_.module_dir = o.module_dir;
        how_.flags = o.behavior_flags();
        policy_.from = o.from;
        // Hex text is 6 characters a byte, of up to 4 bytes each; the longest
        // transliterations are some 16 characters for a character of 2 bytes.
        policy_.expansion = (how_.flags & CVB_TRANSLIT) ? 64 : 24;
        policy_.restore_flags = o.restore_flags;
        // Illegal sequences are counted only where the number is used: in the verbose report, or
        // for the message and exit status of //IGNORE.
        policy_.count_illegal = (how_.flags & illegal_bits) && (o.verbose || o.ignore_suffix);
        policy_.show_progress = o.progress;
        // Opens a further converter for the same encodings and module folder, differing only in
        // its flags.
        policy_.open_side = [this](unsigned flags) {
            icv::host::open_options side = how_;
            side.flags = flags;
            return std::make_unique<icv::host::converter>(o_.to, o_.from, side);
        };
    }

    int run()
    {
        try {
            icv::host::converter conv(o_.to, o_.from, how_);
            if ((how_.flags & CVB_TRANSLIT) && !o_.silent &&
                icvh_translit_loaded(conv.native_handle()) == 0)
                complain("no transliteration module is loaded; characters without an identical "
                         "form get the replacement character");
            icvconv::output_sink out;
            if (!out.open(o_.output, o_.overwrite)) {
                if (out.refusal())
                    complain(out.name() + ": " + out.refusal() +
                             "; --overwrite writes the output into it");
                else
                    complain(out.name() + ": " + strerror(out.error()));
                return exit_trouble;
            }
            int status = exit_ok;
            bool input_missing = false;
            std::uint64_t dropped = 0;
            const std::vector<std::string> stdin_only{"-"};
            for (const std::string &file : o_.files.empty() ? stdin_only : o_.files) {
                const bool is_stdin = file == "-";
                const std::string name = is_stdin ? "standard input" : file;
                const int fd = is_stdin ? STDIN_FILENO : open(file.c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0) { // reported, and the other inputs still converted
                    complain(name + ": " + strerror(errno));
                    input_missing = true;
                    status = exit_unconvertible;
                    continue;
                }
                const icvconv::transcode_result r =
                    icvconv::transcode(conv, fd, out, name, policy_);
                if (!is_stdin)
                    close(fd);
                if (r.status == icvconv::transcode_result::write_failed && r.error == EPIPE)
                    end_by_sigpipe();
                dropped += dropped_by(r);
                if (const int s = report(name, r, out, conv); s != exit_ok)
                    return s; // the output sink drops a temporary file
            }
            if (input_missing)
                return status;
            if (!out.commit()) {
                complain(out.name() + ": write error: " + strerror(out.error()));
                return exit_trouble;
            }
            return o_.ignore_suffix && dropped > 0 ? exit_unconvertible : exit_ok;
        } catch (const icv::host::error &e) {
            if (e.code().value() == ENOMEM)
                return out_of_memory();
            complain(e.what());
            if (e.code().value() == EINVAL && o_.locale_charset.empty() &&
                strncmp(e.what(), "no conversion", 13) == 0)
                complain("icvconv -l lists the encoding names there are");
            if (e.code().value() == EINVAL && !o_.locale_charset.empty())
                complain(o_.locale_charset + " is the charset of the locale, taken for " +
                         (o_.from_given ? "-t"
                          : o_.to_given ? "-f"
                                        : "-f and -t") +
                         " left out; name the encoding with -f and -t (icvconv -l lists them)");
            return exit_trouble;
        }
    }

private:
    // The encoding the module that stopped reads: for UTF-16 or UTF-32 the
    // byte order their mark chose.
    std::string source_read(const icv::host::converter &conv) const
    {
        const icvh_module *m = icvh_conv_module(conv.native_handle());
        const char *path = m ? icvh_module_path(m) : nullptr;
        if (path == nullptr)
            return o_.from;
        const char *file = strrchr(path, '/');
        const std::string module = file ? file + 1 : path;
        const std::size_t sep = module.find('%');
        return sep == std::string::npos ? o_.from : module.substr(0, sep);
    }

    std::string stop_message(const std::string &name, const icvconv::transcode_result &r,
                             const icv::host::converter &conv) const
    {
        const std::string at = std::to_string(r.offset);
        if (o_.behavior_flags() & CVB_NONID_STOP) {
            try {
                const icvconv::stop_point sp = icvconv::classify_stop(
                    o_.to, source_read(conv), how_, o_.restore_flags, r.stop_bytes);
                if (sp.unmappable)
                    return name + ": cannot convert " + sp.character + " at byte " + at;
            } catch (const icv::host::error &e) {
                if (e.code().value() == ENOMEM)
                    throw std::bad_alloc();
            }
        }
        return name + ": illegal input sequence at byte offset " + at;
    }

    // What //IGNORE dropped: illegal input, and unmappable characters unless transliterated.
    std::uint64_t dropped_by(const icvconv::transcode_result &r) const
    {
        // With 3 illegal sequences and 5 replaced characters this gives 8 when unmappable
        // characters are dropped, but 3 when they are transliterated, since those 5 were not lost.
        return r.illegal + ((o_.unmappable_flags & CVB_NONID_DROP) ? r.replaced : 0);
    }

    // Reports the outcome of one input; returns its exit status.
    int report(const std::string &name, const icvconv::transcode_result &r,
               const icvconv::output_sink &out, const icv::host::converter &conv) const
    {
        using icvconv::transcode_result;
        int status = exit_trouble;
        switch (r.status) {
        case transcode_result::done:
            status = exit_ok;
            break;
        case transcode_result::stopped:
            complain(stop_message(name, r, conv));
            status = exit_unconvertible;
            break;
        case transcode_result::incomplete:
            complain(name + ": incomplete character at end of input");
            status = exit_unconvertible;
            break;
        case transcode_result::read_failed:
            complain(name + ": read error: " + strerror(r.error));
            break;
        case transcode_result::write_failed:
            complain(out.name() + ": write error: " + strerror(r.error));
            break;
        case transcode_result::convert_failed:
            if (const char *broken = icvh_broken(conv.native_handle()))
                complain(name + ": " + broken);
            else
                complain(name + ": conversion failed: " + strerror(r.error));
            break;
        }
        const unsigned flags = o_.behavior_flags();
        if (o_.verbose) {
            std::string illegal;
            if (flags & illegal_bits)
                illegal = plural(r.illegal, "illegal sequence", "illegal sequences") +
                          illegal_treatment(flags) + ", ";
            complain(name + ": " + plural(r.replaced, "character", "characters") + " replaced, " +
                     illegal + plural(r.bytes_in, "byte", "bytes") + " in, " +
                     plural(r.bytes_out, "byte", "bytes") + " out");
        }
        if (o_.ignore_suffix && !o_.silent && dropped_by(r) > 0)
            complain(name + ": dropped " + plural(dropped_by(r), "character", "characters") +
                     " that could not be converted");
        return status;
    }

    const icvconv::options &o_;
    icv::host::open_options how_;
    icvconv::transcode_policy policy_;
};

int print_version()
{
    puts("icvconv " ICVCONV_VERSION "\n"
         "Big5-HKSCS:2008 mapping from " ICVCONV_DATA_SOURCE);
    return fflush(stdout) == 0 ? exit_ok : exit_trouble;
}

// -f or -t left out: the charset of the locale, as iconv takes it
// (LC_ALL, LC_CTYPE, LANG). The C locale's is ANSI_X3.4-1968, ASCII.
void take_locale_charset(icvconv::options &o)
{
    if (o.from_given && o.to_given)
        return;
    setlocale(LC_CTYPE, "");
    o.locale_charset = nl_langinfo(CODESET);
    if (!o.from_given)
        o.from = o.locale_charset;
    if (!o.to_given)
        o.to = o.locale_charset;
}

int run(int argc, char **argv)
{
    icvconv::options o;
    try {
        o = icvconv::parse_options(argc, argv);
    } catch (const icvconv::usage_error &e) {
        complain(e.message);
        fputs("Try 'icvconv --help' for more information.\n", stderr);
        return exit_trouble;
    }
    if (o.help) {
        fputs(icvconv::usage_text(), stdout);
        return fflush(stdout) == 0 ? exit_ok : exit_trouble;
    }
    if (o.brief_usage) {
        fputs(icvconv::brief_usage_text(), stdout);
        return fflush(stdout) == 0 ? exit_ok : exit_trouble;
    }
    if (o.version)
        return print_version();
    if (o.list)
        return list_conversions(o);
    take_locale_charset(o);
    return converter_run(o).run();
}

// Descriptors 0, 1 and 2 that were closed are opened on the null device in
// the direction that fails as a closed one does (EBADF), so that no file the
// tool opens takes their place: reading a closed standard input is an
// error, as in iconv, and output to a closed standard output or error is too.
bool hold_standard_descriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        const int null = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (null != fd) // the lowest free descriptor, as every lower one is open
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (!hold_standard_descriptors())
        return exit_trouble;
    // A closed pipe comes back as EPIPE, so that the tool can end as it chooses.
    signal(SIGPIPE, SIG_IGN);
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        return out_of_memory();
    }
}
