// Writing the output with every error checked; -o FILE changes a regular
// file only once the whole conversion has succeeded, and never turns
// anything else into a regular file.
#include "output_sink.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace icvconv
{

namespace
{

// The temporary file that a fatal signal must remove (one at a time).
char pending_temp[PATH_MAX + 1];

void remove_temp_and_reraise(int sig)
{
    if (pending_temp[0] != '\0')
        unlink(pending_temp);
    signal(sig, SIG_DFL);
    raise(sig);
}

void guard_temp(const std::string &path)
{
    if (path.size() >= sizeof pending_temp)
        return;
    memcpy(pending_temp, path.c_str(), path.size() + 1);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction sa {
        };
        sa.sa_handler = remove_temp_and_reraise;
        sigemptyset(&sa.sa_mask);
        struct sigaction old {
        };
        sigaction(sig, nullptr, &old);
        if (old.sa_handler != SIG_IGN) // keep what the parent chose to ignore (nohup)
            sigaction(sig, &sa, nullptr);
    }
}

void unguard_temp()
{
    pending_temp[0] = '\0';
}

// The folder part of `path` with its final '/', or "" for a bare name.
std::string folder_of(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Where the chain of symbolic links starting at `path` ends (a name that
// may not exist yet); empty with errno set on failure.
std::string follow_links(const std::string &path)
{
    std::string at = path;
    for (int hops = 0;; ++hops) {
        struct stat sb;
        if (lstat(at.c_str(), &sb) != 0 || !S_ISLNK(sb.st_mode))
            return at;
        if (hops == 40) {
            errno = ELOOP;
            return std::string();
        }
        char link[PATH_MAX];
        const ssize_t n = readlink(at.c_str(), link, sizeof link);
        if (n < 0)
            return std::string();
        if (static_cast<std::size_t>(n) == sizeof link) {
            errno = ENAMETOOLONG;
            return std::string();
        }
        const std::string to(link, static_cast<std::size_t>(n));
        at = to[0] == '/' ? to : folder_of(at) + to;
    }
}

mode_t new_file_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// An unnamed temporary file, in `folder` when it can be made there.
int unnamed_temp(const std::string &folder)
{
    const char *tmpdir = getenv("TMPDIR");
    for (const std::string &dir :
         {folder.empty() ? std::string(".") : folder,
          std::string(tmpdir && *tmpdir ? tmpdir : "/tmp"), std::string("/tmp")}) {
        const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
    }
    std::string name = "/tmp/.icvconv-XXXXXX"; // a file system without O_TMPFILE
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        unlink(name.c_str());
    return fd;
}

} // namespace

output_sink::~output_sink()
{
    discard();
}

bool output_sink::fail(int err)
{
    error_ = err;
    return false;
}

bool output_sink::open(const std::string &path)
{
    if (path.empty()) {
        fd_ = STDOUT_FILENO;
        name_ = "standard output";
        return true;
    }
    name_ = path;
    const std::string target = follow_links(path);
    if (target.empty())
        return fail(errno);
    struct stat sb {
    };
    const bool exists = stat(target.c_str(), &sb) == 0;
    if (!exists && errno != ENOENT)
        return fail(errno);
    if (exists) {
        if (S_ISDIR(sb.st_mode))
            return fail(EISDIR);
        if (!S_ISREG(sb.st_mode))
            return open_direct(target, S_ISSOCK(sb.st_mode));
        // As iconv would find when opening it: a file the user may not
        // write is not replaced, whatever its folder allows.
        if (access(target.c_str(), W_OK) != 0)
            return fail(errno);
        if (sb.st_nlink > 1)
            return open_copy_in(target);
    }
    return open_replace(target, exists, sb);
}

bool output_sink::open_direct(const std::string &target, bool socket)
{
    mode_ = mode::direct;
    if (!socket) {
        fd_ = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        return fd_ >= 0 || fail(errno);
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (target.size() >= sizeof addr.sun_path)
        return fail(ENAMETOOLONG);
    memcpy(addr.sun_path, target.c_str(), target.size() + 1);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return fail(errno);
    if (connect(fd_, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        const int err = errno;
        close(fd_);
        fd_ = -1;
        return fail(err);
    }
    return true;
}

bool output_sink::open_replace(const std::string &target, bool exists, const struct stat &sb)
{
    // A short name of its own, so that a final name of up to NAME_MAX bytes
    // works; made where discard() finds it before the file exists.
    target_ = target;
    temp_ = folder_of(target) + ".icvconv-XXXXXX";
    const int fd = mkostemp(temp_.data(), O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        temp_.clear();
        if (exists && (err == EACCES || err == EPERM || err == EROFS))
            return open_copy_in(target); // a writable file in a folder that is not
        return fail(err);
    }
    mode_ = mode::replace;
    fd_ = fd;
    guard_temp(temp_);
    struct stat made {
    };
    if (exists && fstat(fd_, &made) == 0 &&
        (made.st_uid != sb.st_uid || made.st_gid != sb.st_gid) &&
        fchown(fd_, sb.st_uid, sb.st_gid) != 0) {
        discard(); // the replacement could not keep the owner or group
        return open_copy_in(target);
    }
    // After fchown, which clears the set-user-ID and set-group-ID bits.
    if (fchmod(fd_, exists ? (sb.st_mode & 07777) : new_file_mode()) != 0) {
        const int err = errno;
        discard();
        return fail(err);
    }
    return true;
}

bool output_sink::open_copy_in(const std::string &target)
{
    mode_ = mode::copy_in;
    target_fd_ = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (target_fd_ < 0)
        return fail(errno);
    fd_ = unnamed_temp(folder_of(target));
    if (fd_ < 0) {
        const int err = errno;
        discard();
        return fail(err);
    }
    return true;
}

bool output_sink::write(const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) { // a non-blocking descriptor
                pollfd p{fd_, POLLOUT, 0};
                poll(&p, 1, -1);
                continue;
            }
            return fail(errno);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool output_sink::copy_into_target()
{
    if (lseek(fd_, 0, SEEK_SET) != 0 || ftruncate(target_fd_, 0) != 0)
        return fail(errno);
    for (;;) {
        const ssize_t n = sendfile(target_fd_, fd_, nullptr, 1 << 30);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
    }
    return fsync(target_fd_) == 0 || fail(errno);
}

bool output_sink::commit()
{
    switch (mode_) {
    case mode::direct:
        if (fd_ >= 0 && fd_ != STDOUT_FILENO) {
            const bool closed = close(fd_) == 0;
            fd_ = -1;
            if (!closed)
                return fail(errno);
        }
        return true;
    case mode::copy_in: {
        const bool copied = copy_into_target();
        const bool closed = close(target_fd_) == 0;
        target_fd_ = -1;
        discard();
        return copied && (closed || fail(errno));
    }
    case mode::replace:
        break;
    }
    const bool synced = fsync(fd_) == 0;
    const int sync_error = errno;
    const bool closed = close(fd_) == 0;
    fd_ = -1;
    if (!synced || !closed) {
        error_ = synced ? errno : sync_error;
        discard();
        return false;
    }
    if (rename(temp_.c_str(), target_.c_str()) != 0) {
        error_ = errno;
        discard();
        return false;
    }
    temp_.clear();
    unguard_temp();
    return true;
}

void output_sink::discard()
{
    if (fd_ >= 0 && fd_ != STDOUT_FILENO)
        close(fd_);
    fd_ = -1;
    if (target_fd_ >= 0)
        close(target_fd_);
    target_fd_ = -1;
    if (!temp_.empty()) {
        unlink(temp_.c_str());
        temp_.clear();
        unguard_temp();
    }
}

} // namespace icvconv
