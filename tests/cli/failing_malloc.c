/*
 * LD_PRELOAD shim: the FAIL_ALLOC_AT-th allocation (malloc, calloc, realloc,
 * aligned forms; counted from 1) fails with ENOMEM.
 * With FAIL_ALLOC_AT unset or 0 nothing fails. At exit it writes the number
 * of allocations made to the file FAIL_ALLOC_COUNT, when set.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Stands in front of the C library's allocator, counts the requests and makes a chosen one fail.
   An entry point normally asks should_fail first, which looks up the real functions on first use,
   then advances the shared counter and compares it with fail_at. A request that is not the chosen
   one goes on to the real function. A destructor writes the counter out at exit. */
static unsigned long calls;
static unsigned long fail_at = (unsigned long)-1;

/* dlsym may allocate: calloc's first caller gets this static block. */
static char early[4096];
static size_t early_used;

static void *(*real_malloc)(size_t);
static void *(*real_calloc)(size_t, size_t);
static void *(*real_realloc)(void *, size_t);
static void (*real_free)(void *);
static int (*real_posix_memalign)(void **, size_t, size_t);
static void *(*real_aligned_alloc)(size_t, size_t);

static int resolving;

static void resolve(void)
{
    if (real_malloc != NULL || resolving)
        return;
    resolving = 1;
    /* calloc is looked up first, so that a calloc made during the later lookups finds it set and
       no longer needs the static block. */
    real_calloc = (void *(*)(size_t, size_t))dlsym(RTLD_NEXT, "calloc");
    real_malloc = (void *(*)(size_t))dlsym(RTLD_NEXT, "malloc");
    real_realloc = (void *(*)(void *, size_t))dlsym(RTLD_NEXT, "realloc");
    real_free = (void (*)(void *))dlsym(RTLD_NEXT, "free");
    real_posix_memalign = (int (*)(void **, size_t, size_t))dlsym(RTLD_NEXT, "posix_memalign");
    real_aligned_alloc = (void *(*)(size_t, size_t))dlsym(RTLD_NEXT, "aligned_alloc");
    const char *at = getenv("FAIL_ALLOC_AT");
    if (at != NULL && strtoul(at, NULL, 10) > 0)
        fail_at = strtoul(at, NULL, 10);
    resolving = 0;
}

static int should_fail(void)
{
    resolve();
    /* Still set here only for a request made from inside resolve: it is passed on uncounted, so
       the numbering does not depend on the lookups. */
    if (resolving)
        return 0;
    return ++calls == fail_at;
}

__attribute__((destructor)) static void report(void)
{
    const char *path = getenv("FAIL_ALLOC_COUNT");
    if (path == NULL)
        return;
    FILE *f = fopen(path, "w");
    if (f != NULL) {
        /* Whatever fopen took through malloc above is already in this number. */
        fprintf(f, "%lu\n", calls);
        fclose(f);
    }
}

void *malloc(size_t n)
{
    if (should_fail()) {
        errno = ENOMEM;
        return NULL;
    }
    return real_malloc(n);
}

void *calloc(size_t n, size_t size)
{
    if (real_calloc == NULL) { /* asked while dlsym runs */
        /* Rounding up to 16 keeps the next block's offset aligned: 3 items of 10 bytes take 32. */
        const size_t want = (n * size + 15) & ~(size_t)15;
        if (early_used + want > sizeof early)
            return NULL;
        void *p = early + early_used;
        early_used += want;
        return p; /* zero already */
    }
    if (should_fail()) {
        errno = ENOMEM;
        return NULL;
    }
    return real_calloc(n, size);
}

void *realloc(void *p, size_t n)
{
    if (should_fail()) {
        errno = ENOMEM;
        return NULL;
    }
    return real_realloc(p, n);
}

void free(void *p)
{
    /* Blocks of the static area did not come from the real allocator, so it must not be handed
       them; their space is not reused. */
    if ((char *)p >= early && (char *)p < early + sizeof early)
        return;
    resolve();
    real_free(p);
}

int posix_memalign(void **out, size_t align, size_t n)
{
    /* posix_memalign returns its error code instead of setting errno. */
    if (should_fail())
        return ENOMEM;
    return real_posix_memalign(out, align, n);
}

void *aligned_alloc(size_t align, size_t n)
{
    if (should_fail()) {
        errno = ENOMEM;
        return NULL;
    }
    return real_aligned_alloc(align, n);
}
