// Runs glibc's multibyte functions in the locale of the environment (LC_ALL,
// LOCPATH) over a table of cases and prints one line per case: each call, what
// it returned and wrote, and whether the mbstate_t is in its initial state
// after it. Run in a locale of glibc's own BIG5-HKSCS module and in one of
// BIG5-HKSCS2008 through the adapter, the lines are compared case by case.
//
// A case is calls on one mbstate_t, zero at the start:
//   "mbrtowc:88,62"      mbrtowc (mbrtoc8, mbrtoc16, mbrtoc32 the same) of these bytes
//   "mbrtowc:"           the same with no bytes (n = 0)
//   "mbrtowc"            s null (the reset call)
//   "c8rtomb:C3,8A"      one call per unit (c16rtomb, wcrtomb the same); no units: s null
//   "mbsrtowcs/2:88,62"  mbsrtowcs with room for 2, called until the string is done,
//                        an error, or no progress; /0: dst null (counting)
//   "wcsrtombs/3:CA,304" the same for wcsrtombs over these wide characters
#include <errno.h>
#include <limits.h>
#include <langinfo.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <uchar.h>
#include <wchar.h>

#include <string>
#include <vector>

namespace
{

// One case of the table. Its calls run in order on one shared mbstate_t, so a later call may
// depend on what an earlier one left there, and reordering them changes the case. The name is the
// key by which locale_functions_test.cpp pairs the two runs: it must be unique and must not
// contain a colon followed by a space, since each line is split at the first of these.
struct probe_case {
    const char *name;
    std::vector<const char *> calls;
};

// clang-format off
const probe_case cases[] = {
    {"plain codes", {"mbrtowc:41", "mbrtowc:A4,40,41", "mbrtowc:9C,71", "mbrtowc:00"}},
    {"composed 88 62", {"mbrtowc:88,62,58", "mbrtowc:58", "mbrtowc:58"}},
    {"composed 88 64", {"mbrtowc:88,64,58", "mbrtowc:58", "mbrtowc:58"}},
    {"composed 88 A3", {"mbrtowc:88,A3,58", "mbrtowc:58", "mbrtowc:58"}},
    {"composed 88 A5", {"mbrtowc:88,A5,58", "mbrtowc:58", "mbrtowc:58"}},
    {"composed after composed", {"mbrtowc:88,62,88,A5", "mbrtowc:88,A5", "mbrtowc:88,A5",
                                 "mbrtowc:"}},
    {"composed, then no bytes", {"mbrtowc:88,A3", "mbrtowc:", "mbrtowc:41"}},
    {"composed, then the reset call", {"mbrtowc:88,64", "mbrtowc", "mbrtowc:41"}},
    {"lone lead kept", {"mbrtowc:A4", "mbrtowc:40,41", "mbrtowc:88", "mbrtowc:66"}},
    {"lone plane-2 lead kept", {"mbrtowc:9C", "mbrtowc:71"}},
    {"lone lead of a composed code", {"mbrtowc:88", "mbrtowc:62,41", "mbrtowc:41",
                                      "mbrtowc:41"}},
    {"lone lead, then no bytes", {"mbrtowc:A4", "mbrtowc:", "mbrtowc:40"}},
    {"lone lead, then the reset call", {"mbrtowc:A4", "mbrtowc", "mbrtowc:41"}},
    {"illegal bytes", {"mbrtowc:FF", "mbrtowc:FF,41", "mbrtowc:41"}},
    {"byte 80", {"mbrtowc:80", "mbsrtowcs/16:41,80,41"}},
    {"lead and a trail of no row", {"mbrtowc:81,A1,41", "mbrtowc:41"}},
    {"kept lead and a bad trail", {"mbrtowc:A4", "mbrtowc:80,41", "mbrtowc:41"}},
    {"kept lead and a trail of no row", {"mbrtowc:81", "mbrtowc:A1,41", "mbrtowc:41"}},
    {"mbrtoc8 composed", {"mbrtoc8:88,62", "mbrtoc8:88,62", "mbrtoc8:88,62", "mbrtoc8:88,62",
                          "mbrtoc8:41"}},
    {"mbrtoc8 plain and plane 2", {"mbrtoc8:A4,40", "mbrtoc8:41", "mbrtoc8:41",
                                   "mbrtoc8:9C,71", "mbrtoc8:41", "mbrtoc8:41", "mbrtoc8:41"}},
    {"mbrtoc8 lone lead kept", {"mbrtoc8:88", "mbrtoc8:A5", "mbrtoc8:41", "mbrtoc8:41",
                                "mbrtoc8:41"}},
    {"mbrtoc16 plane 2 and composed", {"mbrtoc16:9C,71", "mbrtoc16:41", "mbrtoc16:88,A5",
                                       "mbrtoc16:41", "mbrtoc16:41"}},
    {"mbrtoc16 lone lead kept", {"mbrtoc16:9C", "mbrtoc16:71", "mbrtoc16:41"}},
    {"mbrtoc32 composed and lone lead", {"mbrtoc32:88,64,41", "mbrtoc32:41", "mbrtoc32:88",
                                         "mbrtoc32:A3", "mbrtoc32:41", "mbrtoc32:9C,71"}},
    {"mbrtoc32 illegal", {"mbrtoc32:FF", "mbrtoc32:A4", "mbrtoc32:FF"}},
    {"c8rtomb composed", {"c8rtomb:C3,8A,CC,84,C3,AA,CC,8C"}},
    {"c8rtomb letter alone", {"c8rtomb:C3,8A,41,C3,AA,C3,8A,CC,8C"}},
    {"c8rtomb plain and plane 2", {"c8rtomb:E4,B8,80,F0,A0,80,A1"}},
    {"c8rtomb bad UTF-8", {"c8rtomb:80", "c8rtomb:41"}},
    {"c8rtomb letter, then the reset call", {"c8rtomb:C3,AA", "c8rtomb:"}},
    {"c16rtomb composed and plane 2", {"c16rtomb:CA,304,D840,DC21,EA,D840,DC21"}},
    {"c16rtomb lone low surrogate", {"c16rtomb:DC21", "c16rtomb:41"}},
    {"c16rtomb letter, then the reset call", {"c16rtomb:CA", "c16rtomb:"}},
    {"wcrtomb composed", {"wcrtomb:CA,304,CA,30C,EA,304,EA,30C"}},
    {"wcrtomb letter alone", {"wcrtomb:CA,41,EA,EA,30C,CA,4E00,EA,20021"}},
    {"wcrtomb letter, then NUL", {"wcrtomb:EA,0", "wcrtomb:41"}},
    {"wcrtomb letter, then the reset call", {"wcrtomb:CA", "wcrtomb:", "wcrtomb:304"}},
    {"wcrtomb no code", {"wcrtomb:E01", "wcrtomb:CA,E01"}},
    {"mbsrtowcs", {"mbsrtowcs/16:88,62,41,88,A5,9C,71,A4,40,88,66"}},
    {"mbsrtowcs one at a time", {"mbsrtowcs/1:88,62,41,88,A5,9C,71"}},
    {"mbsrtowcs two at a time", {"mbsrtowcs/2:41,88,62,88,A3,41"}},
    {"mbsrtowcs counting", {"mbsrtowcs/0:88,62,41,88,A5"}},
    {"mbsrtowcs illegal", {"mbsrtowcs/16:41,FF,41"}},
    {"mbsrtowcs after a kept lead", {"mbrtowc:A4", "mbsrtowcs/16:40,88,62"}},
    {"wcsrtombs", {"wcsrtombs/16:41,CA,304,EA,EA,30C,CA"}},
    {"wcsrtombs in pieces", {"wcsrtombs/2:CA,304,EA,41,CA"}},
    {"wcsrtombs in pieces of 1", {"wcsrtombs/1:CA,41,EA,30C,41"}},
    {"wcsrtombs in pieces of 3", {"wcsrtombs/3:41,CA,4E00,EA,EA,20021,CA,304"}},
    {"wcsrtombs counting", {"wcsrtombs/0:CA,304,EA,41,CA"}},
    {"wcsrtombs no code", {"wcsrtombs/16:41,CA,E01,42"}},
    {"wcsrtombs after a waiting letter", {"wcrtomb:EA", "wcsrtombs/16:30C,41"}},
};
// clang-format on

std::string hex(const unsigned char *p, size_t n)
{
    std::string s;
    // Four bytes are exactly enough for a space, two hex digits and the terminating NUL; the bytes
    // are unsigned, so no value needs a third digit.
    char b[4];
    for (size_t i = 0; i < n; i++) {
        snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
        s += b;
    }
    return s;
}

// Turns a return value into text. For -1 it reads errno, so the callers clear errno just before
// the library call and come here before anything else can change it.
std::string result(size_t r)
{
    if (r == static_cast<size_t>(-1))
        return errno == EILSEQ ? "-1 EILSEQ" : "-1 errno " + std::to_string(errno);
    // With -1 already handled, the values left at the top of size_t are -2 (an incomplete
    // character) and -3 (a further unit from earlier input, no bytes taken). The cast prints them
    // as negative numbers instead of huge counts.
    if (r >= static_cast<size_t>(-3))
        return std::to_string(static_cast<long>(r));
    return std::to_string(r);
}

// A call taken apart. has_values tells "mbrtowc:" (a string of no bytes) from "mbrtowc" (a null
// string), which both leave values empty. room is 0 both for "/0" and when no slash is given; the
// string functions read 0 as counting.
struct call_text {
    std::string op;
    std::vector<unsigned long> values;
    bool has_values;
    size_t room;
};

// Cuts the text from the right: "mbsrtowcs/2:88,62" first yields the values 0x88 and 0x62 and
// leaves "mbsrtowcs/2", then yields room 2 and leaves "mbsrtowcs". Values are read as hexadecimal,
// the room as decimal.
call_text parse(const char *text)
{
    call_text c{text, {}, false, 0};
    const size_t colon = c.op.find(':');
    if (colon != std::string::npos) {
        c.has_values = true;
        const char *p = text + colon + 1;
        // strtoul stops at the comma or at the end of the text, and p moves past a comma only. The
        // list must therefore hold nothing but hex digits and single commas.
        while (*p != '\0') {
            char *end;
            c.values.push_back(strtoul(p, &end, 16));
            p = *end == ',' ? end + 1 : end;
        }
        c.op.resize(colon);
    }
    const size_t slash = c.op.find('/');
    if (slash != std::string::npos) {
        c.room = strtoul(c.op.c_str() + slash + 1, nullptr, 10);
        c.op.resize(slash);
    }
    return c;
}

// Makes exactly one call, however many bytes it is given. Bytes the function does not take are not
// offered again, so a case that wants them converted must name them in its next call.
template <typename Unit, typename Fn> std::string to_units(const call_text &c, mbstate_t *st, Fn fn)
{
    std::string bytes;
    for (unsigned long v : c.values)
        bytes.push_back(static_cast<char>(v));
    // A marker value: if the function reports success without storing a unit, the output shows 77
    // rather than an indeterminate value.
    Unit u = static_cast<Unit>(0x77);
    errno = 0;
    const size_t r =
        c.has_values ? fn(&u, bytes.data(), bytes.size(), st) : fn(nullptr, nullptr, 0, st);
    char b[16];
    snprintf(b, sizeof b, "%X", static_cast<unsigned>(u));
    // The space is added even when no unit follows, after -1 and -2. The expected texts in
    // locale_functions_test.cpp contain it, as in "mbrtowc:A4 = -2 ;", so it is part of the
    // format.
    return result(r) + " " +
           (r == static_cast<size_t>(-1) || r == static_cast<size_t>(-2) ? "" : b);
}

// Feeds the units one by one to the same state and goes on after a failure, so the output also
// shows how the state behaves after an error.
template <typename Unit, typename Fn>
std::string from_units(const call_text &c, mbstate_t *st, Fn fn)
{
    std::string s;
    std::vector<unsigned long> units = c.values;
    const bool reset = units.empty();
    // The reset call has no unit, but the loop must still run once; the 0 is a placeholder passed
    // along with the null buffer.
    if (reset)
        units.push_back(0);
    for (unsigned long v : units) {
        char out[MB_LEN_MAX + 8];
        errno = 0;
        const size_t r = fn(reset ? nullptr : out, static_cast<Unit>(v), st);
        s += (s.empty() ? "" : ", ") + result(r);
        // The buffer is read only where r is a count of bytes written to it: the reset call gets
        // no buffer, and -1 taken as a length would run far past the end.
        if (!reset && r != static_cast<size_t>(-1))
            s += " [" + hex(reinterpret_cast<unsigned char *>(out), r) + "]";
        // Checked after each unit, so the output shows which unit left the state waiting, such as
        // a letter kept until the next unit tells whether they combine.
        s += mbsinit(st) ? "" : " held";
    }
    return s;
}

std::string to_wide_string(const call_text &c, mbstate_t *st)
{
    std::string bytes;
    for (unsigned long v : c.values)
        bytes.push_back(static_cast<char>(v));
    // c_str supplies the terminating NUL that mbsrtowcs needs to find the end; on converting it,
    // the function sets src to null, which ends the loop.
    const char *src = bytes.c_str();
    std::string s;
    // The cap of 16 rounds makes the probe end even if a converter keeps reporting progress
    // without reaching the end.
    for (int round = 0; round < 16 && src != nullptr; round++) {
        // The room is passed on unchecked, so no case may ask for more than 32 wide characters;
        // the largest in the table is 16.
        wchar_t out[32];
        const char *before = src;
        errno = 0;
        const size_t r = mbsrtowcs(c.room == 0 ? nullptr : out, &src, c.room, st);
        s += (s.empty() ? "" : ", ") + result(r) + " [";
        // Wide characters are printed in decimal, unlike the hex used elsewhere: 0x41 appears as
        // 65.
        for (size_t i = 0; c.room != 0 && r != static_cast<size_t>(-1) && i < r; i++)
            s += (i ? " " : "") + std::to_string(out[i]);
        s += "] at " + (src == nullptr ? std::string("end") : std::to_string(src - bytes.c_str()));
        // Counting leaves src where it was, so another round would only repeat it. Otherwise a
        // round must both write nothing and leave src in place to count as stuck; one that only
        // moves src has taken input into the state and may continue.
        if (r == static_cast<size_t>(-1) || c.room == 0 || (src == before && r == 0))
            break;
    }
    return s;
}

// The mirror of to_wide_string, with the same stopping rules. Positions after "at" are counted in
// wide characters, not bytes.
std::string from_wide_string(const call_text &c, mbstate_t *st)
{
    std::vector<wchar_t> wide;
    for (unsigned long v : c.values)
        wide.push_back(static_cast<wchar_t>(v));
    // A vector has no terminator of its own, and wcsrtombs reads until it meets one.
    wide.push_back(0);
    const wchar_t *src = wide.data();
    std::string s;
    for (int round = 0; round < 16 && src != nullptr; round++) {
        char out[64];
        const wchar_t *before = src;
        errno = 0;
        const size_t r = wcsrtombs(c.room == 0 ? nullptr : out, &src, c.room, st);
        s += (s.empty() ? "" : ", ") + result(r);
        if (c.room != 0 && r != static_cast<size_t>(-1))
            s += " [" + hex(reinterpret_cast<unsigned char *>(out), r) + "]";
        s += " at " + (src == nullptr ? std::string("end") : std::to_string(src - wide.data()));
        if (r == static_cast<size_t>(-1) || c.room == 0 || (src == before && r == 0))
            break;
    }
    return s;
}

// Picks the function by name and states the unit type explicitly, since it cannot be deduced from
// the function argument.
std::string run(const call_text &c, mbstate_t *st)
{
    if (c.op == "mbrtowc")
        return to_units<wchar_t>(c, st, mbrtowc);
    if (c.op == "mbrtoc8")
        return to_units<char8_t>(c, st, mbrtoc8);
    if (c.op == "mbrtoc16")
        return to_units<char16_t>(c, st, mbrtoc16);
    if (c.op == "mbrtoc32")
        return to_units<char32_t>(c, st, mbrtoc32);
    if (c.op == "c8rtomb")
        return from_units<char8_t>(c, st, c8rtomb);
    if (c.op == "c16rtomb")
        return from_units<char16_t>(c, st, c16rtomb);
    if (c.op == "wcrtomb")
        return from_units<wchar_t>(c, st, wcrtomb);
    if (c.op == "mbsrtowcs")
        return to_wide_string(c, st);
    if (c.op == "wcsrtombs")
        return from_wide_string(c, st);
    // A misspelt call in the table ends the whole run with status 2, which fails the test's exit
    // code check instead of passing as a strange result.
    fprintf(stderr, "unknown call %s\n", c.op.c_str());
    exit(2);
}

} // namespace

int main()
{
    // Without this call the program would stay in the C locale and ignore LC_ALL and LOCPATH.
    if (setlocale(LC_ALL, "") == nullptr) {
        fprintf(stderr, "multibyte_probe: the locale of the environment is not there\n");
        return 2;
    }
    // The test compares this line with the codeset it expects, which proves that the intended
    // locale was loaded. It has no colon, so it is not taken for a case.
    printf("codeset %s, MB_CUR_MAX %zu\n", nl_langinfo(CODESET), MB_CUR_MAX);
    for (const probe_case &pc : cases) {
        // A new zeroed state for each case, so bytes or letters kept by one case cannot reach the
        // next.
        mbstate_t st;
        memset(&st, 0, sizeof st);
        std::string line = std::string(pc.name) + ":";
        for (const char *text : pc.calls) {
            const call_text c = parse(text);
            std::string r = run(c, &st);
            // A prefix test that matches mbrtoc8, mbrtoc16 and mbrtoc32 but not mbrtowc, whose
            // lines carry no such mark. The functions writing bytes add theirs in from_units.
            if (c.op.rfind("mbrtoc", 0) == 0 && !mbsinit(&st))
                r += " held";
            line += std::string(" ") + text + " = " + r + ";";
        }
        puts(line.c_str());
    }
    return 0;
}
