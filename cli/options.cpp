// Parsing icvconv's command line into options and behaviour flags.
#include "options.h"

#include <getopt.h>
#include <strings.h>
#include <sys/auxv.h>

#include <cstring>
#include <utility>

#include "icv/behavior_flags.h"

namespace icvconv
{

namespace
{

// A row of the tables below: the word a user types and the flag bits it stands for. pick()
// compares the word exactly, and on a miss prints the names in table order.
struct choice {
    const char *name;
    unsigned flags;
};

// "stop" is 0 here because stopping at illegal input is what happens with no illegal bit set,
// which is also how options::illegal_flags starts out.
constexpr choice illegal_choices[] = {{"stop", 0},
                                      {"drop", CVB_ILLEGAL_DROP},
                                      {"subst", CVB_ILLEGAL_SUBST},
                                      {"hex", CVB_ILLEGAL_TO_HEX}};
// The zero row differs from the table above: no bit means substitution, and stopping needs
// CVB_NONID_STOP. That is why options::unmappable_flags starts with that bit and not with 0.
constexpr choice unmappable_choices[] = {{"subst", 0},
                                         {"drop", CVB_NONID_DROP},
                                         {"hex", CVB_NONID_TO_HEX},
                                         {"translit", CVB_TRANSLIT},
                                         {"stop", CVB_NONID_STOP}};
// There is no word for "none": restoring stays off only while --restore-hex is left out. "all"
// must stay the union of the other two rows.
constexpr choice restore_choices[] = {{"illegal", CVB_ILLEGAL_FROM_HEX},
                                      {"nonid", CVB_NONID_FROM_HEX},
                                      {"all", CVB_ILLEGAL_FROM_HEX | CVB_NONID_FROM_HEX}};

// Looks a value up in its table. N is deduced from the array, so a table can gain rows without a
// change to the callers. The match is case-sensitive, unlike the suffixes of -t.
template <std::size_t N>
unsigned pick(const char *option, const char *value, const choice (&choices)[N])
{
    for (const choice &c : choices)
        if (std::strcmp(value, c.name) == 0)
            return c.flags;
    // Reached only when no row matched. For restore_choices the list reads "illegal, nonid, all".
    std::string allowed;
    for (const choice &c : choices)
        allowed += std::string(allowed.empty() ? "" : ", ") + c.name;
    throw usage_error{std::string("invalid value '") + value + "' for --" + option + " (choose " +
                      allowed + ")"};
}

// -t NAME//IGNORE//TRANSLIT as iconv takes it: the suffixes, in any order
// and letter case, choose what becomes of what cannot be converted.
void take_target(options &o, const char *value)
{
    std::string name(value);
    // A plain name leaves all the flags as they are, so "-c -t BIG5" still drops what -c asked to
    // drop.
    const std::size_t cut = name.find("//");
    if (cut == std::string::npos) {
        o.to = name;
        return;
    }
    bool ignore = false, translit = false;
    // Each round starts with `at` on a "//". For "BIG5//IGNORE//TRANSLIT" the first has at = 4 and
    // next = 12, so the suffix is 6 characters from position 6, "IGNORE"; the second has at = 12
    // and takes the rest, "TRANSLIT".
    for (std::size_t at = cut; at != std::string::npos;) {
        const std::size_t next = name.find("//", at + 2);
        // npos is passed on unchanged as the count, meaning up to the end; subtracting from it
        // would only give the right result by accident. at + 2 is at most the length of the name,
        // so substr cannot throw.
        const std::string suffix =
            name.substr(at + 2, next == std::string::npos ? next : next - at - 2);
        // An empty suffix, as in "BIG5//", passes without effect on either switch; any other
        // unknown word is an error.
        if (strcasecmp(suffix.c_str(), "IGNORE") == 0)
            ignore = true;
        else if (strcasecmp(suffix.c_str(), "TRANSLIT") == 0)
            translit = true;
        else if (!suffix.empty())
            throw usage_error{"unknown suffix '//" + suffix + "' in '" + name +
                              "' (choose //IGNORE, //TRANSLIT)"};
        at = next;
    }
    o.to = name.substr(0, cut);
    // With //TRANSLIT alone the illegal flags stay as an earlier option left them.
    if (ignore)
        o.illegal_flags = CVB_ILLEGAL_DROP;
    // For unmappable characters //TRANSLIT wins over //IGNORE in either order; given both, illegal
    // input is still dropped.
    if (ignore || translit)
        o.unmappable_flags = translit ? CVB_TRANSLIT : CVB_NONID_DROP;
    // Assigned even when false, so that a later "-t NAME//TRANSLIT" takes back the exit status
    // rule of an earlier //IGNORE.
    o.ignore_suffix = ignore;
}

// The source may carry the same suffixes, which mean nothing there (as in iconv).
std::string without_suffixes(const char *value)
{
    // The suffix text is not checked: "BIG5//FOO" gives "BIG5" here, while take_target() rejects
    // it.
    std::string name(value);
    const std::size_t cut = name.find("//");
    return cut == std::string::npos ? name : name.substr(0, cut);
}

// Values start at 256, above every character code, so they cannot collide with the short options
// in the switch. The default branch of parse_options() relies on the same limit when it tests
// optopt.
enum long_only : int {
    opt_module_dir = 256,
    opt_illegal,
    opt_unmappable,
    opt_restore_hex,
    opt_progress,
    opt_overwrite,
    opt_usage,
    opt_list_modules,
};

// With a null flag pointer getopt_long returns the last field, so a long option that shares a
// letter lands in the same case as its short form. The row of zeros ends the table, as getopt_long
// is given no length.
const option long_options[] = {
    {"from-code", required_argument, nullptr, 'f'},
    {"to-code", required_argument, nullptr, 't'},
    {"output", required_argument, nullptr, 'o'},
    {"overwrite", no_argument, nullptr, opt_overwrite},
    {"list", no_argument, nullptr, 'l'},
    {"list-modules", no_argument, nullptr, opt_list_modules},
    {"silent", no_argument, nullptr, 's'},
    {"verbose", no_argument, nullptr, 'v'},
    {"help", no_argument, nullptr, 'h'},
    {"module-dir", required_argument, nullptr, opt_module_dir},
    {"illegal", required_argument, nullptr, opt_illegal},
    {"unmappable", required_argument, nullptr, opt_unmappable},
    {"restore-hex", required_argument, nullptr, opt_restore_hex},
    {"progress", no_argument, nullptr, opt_progress},
    {"usage", no_argument, nullptr, opt_usage},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

} // namespace

// Reads the options from left to right. Flag groups are assigned, not merged, so the last option
// to set a group wins: "--illegal=hex -c" drops illegal input. -h and -V only set a field, so a
// bad option after them still throws usage_error. What depends on several options together is
// settled after the loop.
options parse_options(int argc, char **argv)
{
    options o;
    opterr = 0; // messages are ours
    // getopt keeps its position in this global; 1 starts the scan at the first word after the
    // program name.
    optind = 1;
    // An int, since it has to hold the long_only values from 256 up as well as the -1 that ends
    // the loop.
    int c;
    // Options and file names in any order, as GNU tools take them; ':' reports
    // a missing argument.
    while ((c = getopt_long(argc, argv, ":f:t:o:clsvhV", long_options, nullptr)) != -1) {
        switch (c) {
        case 'f':
            o.from = without_suffixes(optarg);
            o.from_given = true;
            break;
        case 't':
            take_target(o, optarg);
            o.to_given = true;
            break;
        case 'o':
            o.output = optarg;
            break;
        case 'c':
            o.illegal_flags = CVB_ILLEGAL_DROP;
            o.unmappable_flags = CVB_NONID_DROP;
            // Clears what an earlier //IGNORE set: "-t BIG5//IGNORE -c" does not turn dropped
            // characters into exit status 1, while "-c -t BIG5//IGNORE" does.
            o.ignore_suffix = false;
            break;
        case 'l':
            o.list = true;
            break;
        case 's':
            o.silent = true;
            break;
        case 'v':
            o.verbose = true;
            break;
        case 'h':
            o.help = true;
            break;
        case opt_module_dir:
            o.module_dir = optarg;
            break;
        case opt_illegal:
            o.illegal_flags = pick("illegal", optarg, illegal_choices);
            break;
        case opt_unmappable:
            o.unmappable_flags = pick("unmappable", optarg, unmappable_choices);
            break;
        case opt_restore_hex:
            o.restore_flags = pick("restore-hex", optarg, restore_choices);
            break;
        case opt_progress:
            o.progress = true;
            break;
        case 'V':
            o.version = true;
            break;
        case opt_overwrite:
            o.overwrite = true;
            break;
        case opt_usage:
            o.brief_usage = true;
            break;
        case opt_list_modules:
            // list is set too, because run() looks at it to decide whether to list at all;
            // list_modules only picks the form of the listing.
            o.list = o.list_modules = true;
            break;
        // The option lacking its argument was the last word, and optind has already moved past it,
        // so argv[optind - 1] is that word.
        case ':':
            throw usage_error{std::string("option '") + argv[optind - 1] +
                              "' requires an argument"};
        default:
            // '?' is not in the option string, so getopt_long reports it like an unknown option;
            // optopt tells the two apart.
            if (optopt == '?') { // -? asks for help, as in iconv
                o.help = true;
                break;
            }
            // An unknown letter is named from optopt, because inside a group such as "-xl" optind
            // has not moved on yet and argv[optind - 1] would be the word before. An unknown long
            // option leaves optopt at 0 and is quoted as a whole word below.
            if (optopt > 0 && optopt < 256)
                throw usage_error{std::string("unknown option '-") + static_cast<char>(optopt) +
                                  "'"};
            throw usage_error{std::string("unknown option '") + argv[optind - 1] + "'"};
        }
    }
    // getopt_long has by now moved the file names behind the options, so they start at optind. A
    // lone "-" counts as a file name and is kept; converter_run reads it as standard input.
    for (int i = optind; i < argc; ++i)
        o.files.emplace_back(argv[i]);
    // Tested after the loop so that "-v -l" and "-l -v" mean the same.
    if (o.list && o.verbose)
        o.list_modules = true;
    // An empty output already stands for standard output, so "-o -" is folded into it and later
    // code has one case to test.
    if (o.output == "-")
        o.output.clear();
    // A setuid or setgid icvconv must not load code its caller chose, as
    // secure_getenv keeps ICV_MODULE_PATH from it.
    if (!o.module_dir.empty() && getauxval(AT_SECURE) != 0)
        throw usage_error{"--module-dir is refused in a setuid or setgid program"};
    return o;
}

// Returns a string literal, which the caller must not free. The words listed for --illegal,
// --unmappable and --restore-hex repeat the choice tables, and the defaults repeat the initial
// values in options.h, so a change there has to be made here too.
const char *usage_text()
{
    return "Usage: icvconv [-f FROM] [-t TO] [options] [FILE...]\n"
           "Convert FILEs (or standard input, also for '-') from FROM to TO with a\n"
           "loadable conversion module FROM%TO.so.\n"
           "\n"
           "  -f, --from-code=NAME    source encoding (default: the locale's charset)\n"
           "  -t, --to-code=NAME      target encoding (default: the locale's charset)\n"
           "  -o, --output=FILE       write to FILE, replacing it only on success\n"
           "      --overwrite         with -o, write into a FILE that cannot be replaced\n"
           "                          (other hard links, an owner or group a new file\n"
           "                          cannot have, a folder the user may not write)\n"
           "      --module-dir=DIR    look for modules in DIR first\n"
           "  -l, --list              list the encoding names one can give, each\n"
           "                          with its aliases, and exit\n"
           "      --list-modules      list the conversions and their module files\n"
           "                          (also -l -v) and exit\n"
           "      --illegal=stop|drop|subst|hex\n"
           "                          illegal input: stop with an error (default), drop it,\n"
           "                          replace it, or write its bytes as IL--XX text\n"
           "      --unmappable=stop|subst|drop|hex|translit\n"
           "                          characters without a form in TO: stop with an\n"
           "                          error (default), replace them, drop them, write\n"
           "                          NI--XX text, or transliterate them\n"
           "      --restore-hex=illegal|nonid|all\n"
           "                          turn IL--XX and/or NI--XX text in the input back\n"
           "                          into the bytes it stands for\n"
           "  -c                      drop what cannot be converted (as iconv -c)\n"
           "  -t TO//IGNORE           drop it too, and exit with 1 if anything was dropped\n"
           "  -t TO//TRANSLIT         transliterate characters without a form in TO\n"
           "  -s, --silent            no warnings\n"
           "  -v, --verbose           report characters replaced, illegal input dropped\n"
           "                          or replaced, and bytes in and out\n"
           "      --progress          show progress when standard error is a terminal\n"
           "  -h, -?, --help          show this help and exit\n"
           "      --usage             show a short usage message and exit\n"
           "  -V, --version           show the version and exit\n"
           "\n"
           "Modules are searched in --module-dir, then in the folders of the\n"
           "colon-separated ICV_MODULE_PATH, then in the installed module folder.\n"
           "Encoding names are taken in any letter case, with or without '-', '_'\n"
           "and ':', and with the usual aliases (UTF8, UNICODEBIG, BIG5-HKSCS, ...);\n"
           "UTF-16, UTF-32, UCS-2, UCS-4, WCHAR_T and UNICODELITTLE as glibc's iconv\n"
           "takes them (a byte-order mark read and written, the host's byte order).\n"
           "With FROM and TO the same encoding, the input is decoded and encoded\n"
           "again, which validates it.\n"
           "Exit status: 0 success, 1 input that could not be converted,\n"
           "2 usage, module or input/output errors.\n";
}

// Also a literal, kept by hand: a new option has to be added here as well as in long_options and
// usage_text().
const char *brief_usage_text()
{
    return "Usage: icvconv [-clsv?V] [-f NAME] [-t NAME] [-o FILE] [--from-code=NAME]\n"
           "            [--to-code=NAME] [--list] [--list-modules] [--output=FILE]\n"
           "            [--overwrite] [--module-dir=DIR] [--illegal=stop|drop|subst|hex]\n"
           "            [--unmappable=stop|subst|drop|hex|translit]\n"
           "            [--restore-hex=illegal|nonid|all] [--silent] [--verbose]\n"
           "            [--progress] [--help] [--usage] [--version] [FILE...]\n";
}

} // namespace icvconv
