// Java's charsets as a fourth peer: bench/java/Big5Convert.java, compiled at run
// time into a temporary folder when java and javac are on PATH, converts each
// input in a process of its own (text in memory, a buffer made once, best of 5
// runs of 0.2 s after a warm-up) and reports nanoseconds per character.
#ifndef ICV_BENCH_JAVA_PEER_H
#define ICV_BENCH_JAVA_PEER_H

#include <cstdint>
#include <string>
#include <vector>

#include "text_forms.h"

class java_peer
{
public:
    java_peer(); // compiles the program; available() says whether that worked
    ~java_peer();
    java_peer(const java_peer &) = delete;
    java_peer &operator=(const java_peer &) = delete;

    bool available() const { return !classes_.empty(); }
    // "openjdk version ...", or why there is no Java.
    const std::string &description() const { return description_; }
    // Java's time per character converting `in` between the two forms (Java
    // reads and writes them by their ICU names), or 0 when it failed.
    double ns_per_char(text_form from, text_form to, const std::vector<uint8_t> &in) const;

private:
    std::string folder_;  // the temporary folder, removed at the end
    std::string classes_; // where the compiled program is; empty without Java
    std::string description_;
};

#endif
