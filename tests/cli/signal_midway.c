/*
 * Preloaded into icvconv: the first write into the file named by
 * MIDWAY_FILE writes half of what it was asked to and then sends the
 * process the signal numbered MIDWAY_SIGNAL, as a signal that arrives in the
 * middle of writing that file would. With MIDWAY_NO_FALLOCATE set, fallocate
 * fails with EOPNOTSUPP, as on a file system without it.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

static int signal_sent;

/* The count to pass on: half of `count` when `fd` is the file, else all. */
static size_t share_of(int fd, size_t count)
{
    const char *file = getenv("MIDWAY_FILE");
    const char *sig = getenv("MIDWAY_SIGNAL");
    struct stat at, want;
    if (signal_sent || file == NULL || sig == NULL || count < 2 || fstat(fd, &at) != 0 ||
        stat(file, &want) != 0 || at.st_dev != want.st_dev || at.st_ino != want.st_ino)
        return count;
    return count / 2;
}

static void send_if_cut(size_t asked, size_t passed)
{
    if (passed < asked) {
        signal_sent = 1;
        kill(getpid(), atoi(getenv("MIDWAY_SIGNAL")));
    }
}

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

ssize_t write(int fd, const void *buf, size_t count)
{
    const size_t n = share_of(fd, count);
    const ssize_t r = NEXT(write)(fd, buf, n);
    send_if_cut(count, n);
    return r;
}

ssize_t pwrite(int fd, const void *buf, size_t count, off_t offset)
{
    const size_t n = share_of(fd, count);
    const ssize_t r = NEXT(pwrite)(fd, buf, n, offset);
    send_if_cut(count, n);
    return r;
}

/* `count`, or what `fd` has left to read from `offset` (its own offset when NULL) if less. */
static size_t available(int fd, const off_t *offset, size_t count)
{
    struct stat sb;
    const off_t at = offset ? *offset : lseek(fd, 0, SEEK_CUR);
    if (fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode) || at < 0 || sb.st_size < at)
        return count;
    const size_t left = (size_t)(sb.st_size - at);
    return left < count ? left : count;
}

ssize_t sendfile(int out_fd, int in_fd, off_t *offset, size_t count)
{
    count = available(in_fd, offset, count);
    const size_t n = share_of(out_fd, count);
    const ssize_t r = NEXT(sendfile)(out_fd, in_fd, offset, n);
    send_if_cut(count, n);
    return r;
}

ssize_t copy_file_range(int fd_in, off_t *off_in, int fd_out, off_t *off_out, size_t len,
                        unsigned flags)
{
    len = available(fd_in, off_in, len);
    const size_t n = share_of(fd_out, len);
    const ssize_t r = NEXT(copy_file_range)(fd_in, off_in, fd_out, off_out, n, flags);
    send_if_cut(len, n);
    return r;
}

int fallocate(int fd, int mode, off_t offset, off_t len)
{
    if (getenv("MIDWAY_NO_FALLOCATE") != NULL) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return NEXT(fallocate)(fd, mode, offset, len);
}
