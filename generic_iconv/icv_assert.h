/*
 * Invariant checks that stay on in every build type (NDEBUG does not silence
 * them). The checked expression and the reported condition text are separate,
 * so the text can be quoted exactly even where writing it as code would trip
 * -Wparentheses. A failure goes through the C library's assertion report.
 */
#ifndef ICV_ASSERT_H
#define ICV_ASSERT_H

#include <assert.h>

#define ICV_ASSERT(expr, text)                                                \
    do {                                                                      \
        if (__builtin_expect(!(expr), 0))                                     \
            __assert_fail(text, __FILE__, __LINE__, __func__);                \
    } while (0)

#endif
