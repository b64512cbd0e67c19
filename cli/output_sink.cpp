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
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>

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
    raise(sig); // delivered when this handler returns
}

// Signals whose default action does not end the process, or that cannot be caught.
bool ends_the_process(int sig)
{
    for (int other :
         {SIGKILL, SIGSTOP, SIGCHLD, SIGCONT, SIGURG, SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU})
        if (sig == other)
            return false;
    return true;
}

void guard_temp(const std::string &path)
{
    if (path.size() >= sizeof pending_temp)
        return;
    memcpy(pending_temp, path.c_str(), path.size() + 1);
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction old {
        };
        // Signals the C library keeps for itself cannot be queried.
        if (!ends_the_process(sig) || sigaction(sig, nullptr, &old) != 0)
            continue;
        // Kept: what the parent chose to ignore (nohup), and a handler that
        // is already there (a sanitizer's).
        if (old.sa_handler != SIG_DFL || (old.sa_flags & SA_SIGINFO))
            continue;
        struct sigaction sa {
        };
        sa.sa_handler = remove_temp_and_reraise;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

void unguard_temp()
{
    pending_temp[0] = '\0';
}

// Holds every signal that can be held, from construction to destruction,
// so that what it guards is done whole.
class signals_held
{
public:
    signals_held()
    {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &previous_);
    }
    ~signals_held() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    signals_held(const signals_held &) = delete;
    signals_held &operator=(const signals_held &) = delete;

private:
    sigset_t previous_;
};

// The folder part of `path` with its final '/', or "" for a bare name.
std::string folder_of(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The descriptor that `path` names when it is an entry of this process's
// descriptor folder (/proc/self/fd/N, also reached as /dev/fd/N), else -1.
int named_descriptor(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    const std::string digits = slash == std::string::npos ? path : path.substr(slash + 1);
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    struct stat at {
    }, own{};
    if (stat(folder.c_str(), &at) != 0)
        return -1;
    for (const char *fds : {"/proc/self/fd", "/proc/thread-self/fd"})
        if (stat(fds, &own) == 0 && own.st_dev == at.st_dev && own.st_ino == at.st_ino)
            return atoi(digits.c_str());
    return -1;
}

// Where the chain of symbolic links starting at `path` ends (a name that
// may not exist yet), or, in `descriptor`, the descriptor a link of the chain
// names; empty with errno set on failure.
std::string follow_links(const std::string &path, int &descriptor)
{
    std::string at = path;
    for (int hops = 0;; ++hops) {
        descriptor = named_descriptor(at);
        if (descriptor >= 0)
            return at;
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

bool output_sink::refuse(const char *why)
{
    refusal_ = why;
    return false;
}

bool output_sink::open(const std::string &path, bool may_overwrite)
{
    may_overwrite_ = may_overwrite;
    if (path.empty()) {
        name_ = "standard output";
        return open_descriptor(STDOUT_FILENO);
    }
    name_ = path;
    int descriptor = -1;
    const std::string target = follow_links(path, descriptor);
    if (target.empty())
        return fail(errno);
    if (descriptor >= 0)
        return open_descriptor(descriptor);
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
            return open_copy_in(target, "has other hard links, which a replacement would not keep");
    }
    return open_replace(target, exists, sb);
}

// The descriptor as it is: its file offset, its append mode, whatever it is
// open on. One open for reading only cannot take the output.
bool output_sink::open_descriptor(int fd)
{
    mode_ = mode::direct;
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0)
        return fail(errno);
    if ((flags & O_ACCMODE) == O_RDONLY)
        return fail(EBADF);
    if (fd == STDOUT_FILENO) {
        fd_ = fd;
        return true;
    }
    fd_ = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    return fd_ >= 0 || fail(errno);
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
    // works; made where discard() finds it before the file exists, and
    // guarded before a signal can leave it behind.
    target_ = target;
    temp_ = folder_of(target) + ".icvconv-XXXXXX";
    int fd;
    {
        const signals_held hold;
        fd = mkostemp(temp_.data(), O_CLOEXEC);
        if (fd >= 0)
            guard_temp(temp_);
    }
    if (fd < 0) {
        const int err = errno;
        temp_.clear();
        if (exists && (err == EACCES || err == EPERM || err == EROFS))
            return open_copy_in(target, "is in a folder the user may not write");
        return fail(err);
    }
    mode_ = mode::replace;
    fd_ = fd;
    struct stat made {
    };
    if (exists && fstat(fd_, &made) == 0 &&
        (made.st_uid != sb.st_uid || made.st_gid != sb.st_gid) &&
        fchown(fd_, sb.st_uid, sb.st_gid) != 0) {
        discard();
        return open_copy_in(target, "has an owner or group that a replacement would not keep");
    }
    // After fchown, which clears the set-user-ID and set-group-ID bits.
    if (fchmod(fd_, exists ? (sb.st_mode & 07777) : new_file_mode()) != 0) {
        const int err = errno;
        discard();
        return fail(err);
    }
    return true;
}

// `why`: what keeps the file from being replaced, for the refusal.
bool output_sink::open_copy_in(const std::string &target, const char *why)
{
    if (!may_overwrite_)
        return refuse(why);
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

// Writes the finished output over the file's content in the order that
// lets every failure seen here leave the file as it was: the room is
// reserved first; the part beyond the old end, if any, is written next and
// cut off again when that fails; the old content is overwritten only then,
// into room the file already has, and what is left of it beyond the new end
// is cut off last.
bool output_sink::copy_into_target()
{
    struct stat old {
    }, made{};
    if (fstat(target_fd_, &old) != 0 || fstat(fd_, &made) != 0)
        return fail(errno);
    const off_t old_size = old.st_size, new_size = made.st_size;
    // A file system without it still has the order below to rely on.
    if (new_size > 0 && fallocate(target_fd_, FALLOC_FL_KEEP_SIZE, 0, new_size) != 0 &&
        (errno == ENOSPC || errno == EDQUOT))
        return fail(errno);
    if (new_size > old_size && !copy_range(old_size, new_size)) {
        if (ftruncate(target_fd_, old_size) != 0)
            return fail(errno);
        return false;
    }
    if (!copy_range(0, std::min(old_size, new_size)))
        return false;
    if (new_size < old_size && ftruncate(target_fd_, new_size) != 0)
        return fail(errno);
    return fsync(target_fd_) == 0 || fail(errno);
}

// Copies bytes [from, to) of the temporary file to the same place in the file.
bool output_sink::copy_range(off_t from, off_t to)
{
    if (lseek(target_fd_, from, SEEK_SET) != from)
        return fail(errno);
    off_t at = from;
    while (at < to) {
        const ssize_t n = sendfile(target_fd_, fd_, &at,
                                   static_cast<std::size_t>(std::min<off_t>(to - at, 1 << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(errno);
        if (n == 0)
            return fail(EIO); // the temporary file is shorter than it was
    }
    return true;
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
        // Held until the copy ends: a signal that would stop it half done
        // takes effect once the file holds the whole output.
        const signals_held hold;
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
