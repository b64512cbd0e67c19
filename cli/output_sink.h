// Where icvconv writes: standard output, or a file replaced atomically.
#ifndef ICVCONV_OUTPUT_SINK_H
#define ICVCONV_OUTPUT_SINK_H

#include <cstddef>
#include <string>

namespace icvconv
{

// With a file name, the output goes to a temporary file in the same folder,
// which replaces the file only at commit(); until then, and whenever the
// conversion fails or is interrupted, the file stays as it was.
class output_sink
{
public:
    output_sink() = default;
    ~output_sink();
    output_sink(const output_sink &) = delete;
    output_sink &operator=(const output_sink &) = delete;

    // Empty `path`: standard output. False with error() set on failure.
    bool open(const std::string &path);
    // Writes all of [data, data + size). False with error() set on failure.
    bool write(const char *data, std::size_t size);
    // Makes the output final: flushes and, for a file, renames it into place.
    bool commit();
    // Drops a temporary file; nothing for standard output.
    void discard();

    const std::string &name() const { return name_; }
    int error() const { return error_; }

private:
    int fd_ = -1;
    std::string name_;   // for messages
    std::string target_; // the file to replace; empty for standard output
    std::string temp_;   // the temporary file
    int error_ = 0;
};

} // namespace icvconv

#endif
