// icvconv: converts files between encodings with a loadable conversion module.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "icv/host.hpp"
#include "options.h"
#include "output_sink.h"
#include "transcode.h"

namespace
{

enum exit_status { exit_ok = 0, exit_unconvertible = 1, exit_trouble = 2 };

void complain(const std::string &what)
{
    fprintf(stderr, "icvconv: %s\n", what.c_str());
}

int list_conversions(const icvconv::options &o)
{
    int found = 0;
    auto print = [](const char *from, const char *to, const char *path, void *ctx) -> int {
        printf("%s -> %s\t%s\n", from, to, path);
        ++*static_cast<int *>(ctx);
        return 0;
    };
    icvh_list(o.module_dir.empty() ? nullptr : o.module_dir.c_str(), print, &found);
    if (fflush(stdout) != 0 || ferror(stdout)) {
        complain(std::string("standard output: write error: ") + strerror(errno));
        return exit_trouble;
    }
    if (found == 0) {
        std::string dirs;
        auto add = [](const char *dir, void *ctx) -> int {
            auto &s = *static_cast<std::string *>(ctx);
            s += (s.empty() ? "" : ":") + std::string(dir);
            return 0;
        };
        icvh_search_dirs(o.module_dir.empty() ? nullptr : o.module_dir.c_str(), add, &dirs);
        complain("no conversion modules found in " + dirs);
        return exit_trouble;
    }
    return exit_ok;
}

std::string plural(std::uint64_t n, const char *one, const char *many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Reports the outcome of one input; returns its exit status.
int report(const icvconv::options &o, const std::string &name, const icvconv::transcode_result &r,
           const icvconv::output_sink &out)
{
    using icvconv::transcode_result;
    if (o.verbose)
        complain(name + ": " + plural(r.replaced, "character", "characters") + " replaced, " +
                 plural(r.bytes_in, "byte", "bytes") + " in, " +
                 plural(r.bytes_out, "byte", "bytes") + " out");
    else if (r.replaced > 0 && !o.silent && !o.unmappable_chosen) // replaced unasked
        complain(name + ": warning: " + plural(r.replaced, "character", "characters") +
                 " without an identical form in " + o.to);
    switch (r.status) {
    case transcode_result::done:
        return exit_ok;
    case transcode_result::illegal:
        complain(name + ": illegal input sequence at byte offset " + std::to_string(r.offset));
        return exit_unconvertible;
    case transcode_result::incomplete:
        complain(name + ": incomplete character at end of input");
        return exit_unconvertible;
    case transcode_result::read_failed:
        complain(name + ": read error: " + strerror(r.error));
        return exit_trouble;
    case transcode_result::write_failed:
        complain(out.name() + ": write error: " + strerror(r.error));
        return exit_trouble;
    case transcode_result::convert_failed:
        complain(name + ": conversion failed: " + strerror(r.error));
        return exit_trouble;
    }
    return exit_trouble;
}

int convert_all(const icvconv::options &o)
{
    icv::host::open_options how;
    how.module_dir = o.module_dir;
    how.flags = o.behavior_flags();
    try {
        icv::host::converter conv(o.to, o.from, how);
        if ((how.flags & CVB_TRANSLIT) && !o.silent &&
            icvh_translit_loaded(conv.native_handle()) == 0)
            complain("no transliteration module is loaded; characters without an identical "
                     "form get the replacement character");
        icvconv::output_sink out;
        if (!out.open(o.output)) {
            complain(o.output + ": " + strerror(out.error()));
            return exit_trouble;
        }
        const std::vector<std::string> stdin_only{"-"};
        for (const std::string &file : o.files.empty() ? stdin_only : o.files) {
            const bool is_stdin = file == "-";
            const std::string name = is_stdin ? "standard input" : file;
            const int fd = is_stdin ? STDIN_FILENO : open(file.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                complain(name + ": " + strerror(errno));
                return exit_trouble; // the output sink drops its temporary file
            }
            const icvconv::transcode_result r = icvconv::transcode(conv, fd, out, name, o.progress);
            if (!is_stdin)
                close(fd);
            if (const int status = report(o, name, r, out); status != exit_ok)
                return status;
        }
        if (!out.commit()) {
            complain(out.name() + ": write error: " + strerror(out.error()));
            return exit_trouble;
        }
        return exit_ok;
    } catch (const icv::host::error &e) {
        complain(e.what());
        return exit_trouble;
    } catch (const std::bad_alloc &) {
        complain(strerror(ENOMEM));
        return exit_trouble;
    }
}

} // namespace

int main(int argc, char **argv)
{
    // A closed pipe is reported as a write error (EPIPE) instead of killing the tool.
    signal(SIGPIPE, SIG_IGN);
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
    if (o.version) {
        puts("icvconv " ICVCONV_VERSION);
        return fflush(stdout) == 0 ? exit_ok : exit_trouble;
    }
    if (o.list)
        return list_conversions(o);
    return convert_all(o);
}
