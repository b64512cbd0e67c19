/*
 * Invariant checks that stay on in every build type (NDEBUG does not silence
 * them). The checked expression and the reported condition text are separate,
 * so the text can be quoted exactly even where writing it as code would trip
 * -Wparentheses. A failure goes through the C library's assertion report.
 */
#ifndef ICV_ASSERT_H
#define ICV_ASSERT_H

/* The C library's assertion report (glibc declares it in <assert.h> only
 * while NDEBUG is unset). */
extern "C" void __assert_fail(const char *assertion, const char *file, unsigned int line,
                              const char *function) noexcept __attribute__((__noreturn__));

#define ICV_ASSERT(expr, text)                                                                     \
    do {                                                                                           \
        if (__builtin_expect(!(expr), 0))                                                          \
            __assert_fail(text, __FILE__, __LINE__, __func__);                                     \
    } while (0)

#endif
