// Where icvconv writes: standard output, or the file named with -o.
#ifndef ICVCONV_OUTPUT_SINK_H
#define ICVCONV_OUTPUT_SINK_H

#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace icvconv
{

// A regular file named with -o (or reached through symbolic links) is
// changed only at commit(): the output goes to a temporary file in the same
// folder, which then replaces it, keeping its mode, owner and group. Where
// that cannot be done (the file has other hard links, its owner or group
// cannot be kept, its folder is not writable) the file is refused, or, when
// the caller allows overwriting, the temporary file is an unnamed one whose
// content is copied into the file at commit(). Until commit(), and whenever
// the conversion fails or is interrupted, the file stays as it was; the copy
// itself fails or is interrupted only by what no program can catch.
// A name of one of the process's descriptors (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N) is that descriptor, written to as it is. Anything else
// (a device, a FIFO, a socket) is written to directly.
class output_sink
{
public:
    output_sink() = default;
    ~output_sink();
    output_sink(const output_sink &) = delete;
    output_sink &operator=(const output_sink &) = delete;

    // Empty `path`: standard output. False with error() or refusal() set on
    // failure, before anything is converted (a folder, a file the user may
    // not write, a file that could only be overwritten when that is not allowed).
    bool open(const std::string &path, bool may_overwrite);
    // Writes all of [data, data + size). False with error() set on failure.
    bool write(const char *data, std::size_t size);
    // Makes the output final. False with error() set on failure.
    bool commit();
    // Drops what a regular file would have received; nothing for the others.
    void discard();

    const std::string &name() const { return name_; }
    int error() const { return error_; }
    // Why open() refused a file it could only overwrite, or nullptr.
    const char *refusal() const { return refusal_; }

private:
    enum class mode { direct, replace, copy_in };
    bool fail(int err);
    bool refuse(const char *why);
    bool open_descriptor(int fd);
    bool open_direct(const std::string &target, bool socket);
    bool open_replace(const std::string &target, bool exists, const struct stat &sb);
    bool open_copy_in(const std::string &target, const char *why);
    bool copy_into_target();
    bool copy_range(off_t from, off_t to);

    mode mode_ = mode::direct;
    int fd_ = -1;        // where write() goes
    int target_fd_ = -1; // copy_in: the file itself, opened at open()
    std::string name_;   // for messages
    std::string target_; // replace: the file to replace
    std::string temp_;   // replace: the temporary file's name
    bool may_overwrite_ = false;
    int error_ = 0;
    const char *refusal_ = nullptr;
};

} // namespace icvconv

#endif
