// Writing the output with every error checked, and replacing -o FILE only
// once the whole conversion has succeeded.
#include "output_sink.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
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

// -o through a symbolic link replaces the file it points to, not the link.
std::string resolve_target(const std::string &path)
{
    struct stat sb;
    if (lstat(path.c_str(), &sb) == 0 && S_ISLNK(sb.st_mode)) {
        char buf[PATH_MAX];
        if (realpath(path.c_str(), buf))
            return buf;
    }
    return path;
}

mode_t new_file_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

output_sink::~output_sink()
{
    discard();
}

bool output_sink::open(const std::string &path)
{
    if (path.empty()) {
        fd_ = STDOUT_FILENO;
        name_ = "standard output";
        return true;
    }
    name_ = path;
    target_ = resolve_target(path);
    const size_t slash = target_.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : target_.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    std::string temp = (slash == std::string::npos ? "" : dir) + "." + base + ".icvconv-XXXXXX";
    fd_ = mkostemp(temp.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        return false;
    }
    temp_ = temp;
    guard_temp(temp_);
    struct stat sb;
    const mode_t mode = stat(target_.c_str(), &sb) == 0 ? (sb.st_mode & 07777) : new_file_mode();
    if (fchmod(fd_, mode) != 0) {
        error_ = errno;
        discard();
        return false;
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
            error_ = errno;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool output_sink::commit()
{
    if (temp_.empty())
        return true; // standard output: every write was already checked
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
    if (temp_.empty())
        return;
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    unlink(temp_.c_str());
    temp_.clear();
    unguard_temp();
}

} // namespace icvconv
