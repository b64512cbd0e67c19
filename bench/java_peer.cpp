/*
 * Times Java's charset converters by running shell commands. The constructor looks for java and
 * javac, makes a temporary folder and compiles the program there; ns_per_char then writes its
 * input to that folder, runs the program and parses the figure it prints. The destructor removes
 * the folder, also after a failed compilation.
 */
#include "java_peer.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>

namespace
{

// The command's standard output and error, and whether it exited with 0.
bool run_command(const std::string &command, std::string &output)
{
    output.clear();
    FILE *p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr)
        return false;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        output.append(buf, n);
    const int status = pclose(p);
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Wraps a string in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and reopens it, so a'b becomes 'a'\''b'.
std::string quoted(const std::string &s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string first_line(const std::string &s)
{
    return s.substr(0, s.find('\n'));
}

} // namespace

java_peer::java_peer()
{
    std::string out;
    if (!run_command("command -v java && command -v javac", out)) {
        description_ = "java or javac is not on PATH";
        return;
    }
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/icv-bench-java.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        description_ = "no temporary folder for Java's classes";
        return;
    }
    folder_ = pattern;
    if (!run_command("javac -d " + quoted(folder_) + " " + quoted(ICV_BENCH_JAVA_SOURCE), out)) {
        description_ = "javac failed: " + first_line(out);
        return;
    }
    // Java prints its version to standard error, which run_command merges into the output.
    run_command("java -version", out);
    description_ = first_line(out);
    // Set last, because available() tests this field: any earlier return leaves it empty.
    classes_ = folder_;
}

java_peer::~java_peer()
{
    if (!folder_.empty()) {
        std::string out;
        run_command("rm -rf " + quoted(folder_), out);
    }
}

double java_peer::ns_per_char(text_form from, text_form to, const std::vector<uint8_t> &in) const
{
    if (!available())
        return 0;
    const std::string file = folder_ + "/input";
    {
        std::ofstream f(file, std::ios::binary);
        f.write(reinterpret_cast<const char *>(in.data()), static_cast<std::streamsize>(in.size()));
        if (!f)
            return 0;
    }
    std::string out;
    const bool ok =
        run_command("java -cp " + quoted(classes_) + " Big5Convert memory " + names_of(from).icu +
                        " " + names_of(to).icu + " " + quoted(file) + " 5 0.2",
                    out);
    std::remove(file.c_str());
    double ns = 0;
    // Output that does not start with a number counts as a failure, even when the exit status is
    // 0.
    if (!ok || std::sscanf(out.c_str(), "%lf ns/char", &ns) != 1)
        return 0;
    return ns;
}
