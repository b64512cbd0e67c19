// An allocator that fails one chosen allocation: malloc, calloc and realloc
// of the whole process (and so operator new) are replaced in the test program
// that links failing_malloc.cpp; until armed they pass every call on.
#ifndef ICV_TESTS_HOST_FAILING_MALLOC_H
#define ICV_TESTS_HOST_FAILING_MALLOC_H

namespace failing_malloc
{

// The allocation `n` calls from now (0: the next one) fails with ENOMEM.
void fail_at(long n);

// Stops failing; true when the chosen allocation was reached and failed.
bool disarm();

} // namespace failing_malloc

#endif
