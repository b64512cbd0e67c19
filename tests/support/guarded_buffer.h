// A buffer whose last byte lies right before an inaccessible page, so that a
// read or write one byte past its end faults instead of passing by luck.
#ifndef ICV_TESTS_SUPPORT_GUARDED_BUFFER_H
#define ICV_TESTS_SUPPORT_GUARDED_BUFFER_H

#include <stddef.h>

class guarded_buffer
{
public:
    explicit guarded_buffer(size_t size);
    // A copy of `len` bytes at `data`.
    guarded_buffer(const void *data, size_t len);
    ~guarded_buffer();
    guarded_buffer(const guarded_buffer &) = delete;
    guarded_buffer &operator=(const guarded_buffer &) = delete;

    // First of the `size` bytes that end at the guard page.
    unsigned char *data() const { return end_ - size_; }
    size_t size() const { return size_; }

private:
    size_t map_len_, size_;
    unsigned char *base_, *end_;
};

#endif
