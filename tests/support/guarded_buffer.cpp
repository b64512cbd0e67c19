/*
 * Maps whole pages with one extra page at the end made inaccessible, and places the data flush
 * against that page.
 */
#include "guarded_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

guarded_buffer::guarded_buffer(size_t size) : size_(size)
{
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    // Rounded up to whole pages plus one: with 4096-byte pages, 1 byte gives 2 data pages and 0
    // bytes gives 1.
    const size_t data_pages = (size + page - 1) / page + 1;
    map_len_ = (data_pages + 1) * page;
    void *p = mmap(nullptr, map_len_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        std::abort();
    base_ = (unsigned char *)p;
    end_ = base_ + data_pages * page;
    if (mprotect(end_, page, PROT_NONE) != 0)
        std::abort();
}

guarded_buffer::guarded_buffer(const void *data, size_t len) : guarded_buffer(len)
{
    if (len)
        memcpy(this->data(), data, len);
}

guarded_buffer::~guarded_buffer()
{
    munmap(base_, map_len_);
}
