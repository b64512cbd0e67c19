/*
 * A module handle borrowed from the step's pool for one gconv call, set to
 * glibc's conventions for the call's flags:
 *   - a character the target cannot represent is an error at it, as in
 *     glibc's own modules (the module's CVB_NONID_STOP);
 *   - with __GCONV_TRANSLIT the module's transliteration is tried, then "?",
 *     as glibc does for what it cannot transliterate;
 *   - with __GCONV_IGNORE_ERRORS (//IGNORE, iconv -c) the unit the module
 *     stops at is skipped and counted, and the rest converted.
 *
 * Encoding, the only state a handle carries from one call to the next here is
 * a base letter waiting for a combining mark (the hex restore flags, the other
 * source of such state, are never set by the adapter). To bring the borrowed
 * handle to the descriptor's state, the letter's source unit is converted
 * alone first: the module consumes it and holds the letter exactly as if the
 * earlier call had used this handle. Afterwards the handle's comp_buf (public
 * in generic_iconv_state) says whether a letter waits; it is then written into
 * scratch space so that the handle goes back holding nothing.
 */
#ifndef ICV_GCONV_CALL_HANDLE_H
#define ICV_GCONV_CALL_HANDLE_H

#include <gconv.h>
#include <stddef.h>
#include <stdint.h>

#include "gconv/step_state.h"

namespace icv_gconv
{

// What one pass of the module over glibc's buffers did.
struct pass_result {
    int status;      // __GCONV_EMPTY_INPUT when all input was used, else why it stopped
    size_t replaced; // characters written as something else (transliterated, "?")
    size_t skipped;  // units skipped under __GCONV_IGNORE_ERRORS
};

class call_handle
{
public:
    // `letter`: the descriptor's waiting letter (encoding), or 0.
    call_handle(step_state &s, int gconv_flags, uint32_t letter);
    ~call_handle();
    call_handle(const call_handle &) = delete;
    call_handle &operator=(const call_handle &) = delete;

    // False when no handle could be had (lack of memory).
    bool ok() const { return loan_.cd != nullptr; }

    // Converts from *in up to in_end into *out up to out_end, moving both.
    // With //IGNORE, a unit the module stops at is skipped and the pass goes
    // on; it then ends with __GCONV_ILLEGAL_INPUT instead of
    // __GCONV_EMPTY_INPUT, as glibc's modules do so that iconv -c keeps
    // iconv's exit status.
    pass_result convert(const unsigned char **in, const unsigned char *in_end, unsigned char **out,
                        unsigned char *out_end) const;

    // The end of the input: what the handle holds back, written at *out.
    int flush(unsigned char **out, unsigned char *out_end) const;

    // The letter the handle holds for a combining mark, or 0.
    uint32_t letter() const;

    // When the handle holds nothing and the unit at *in is a letter that
    // waits for a mark, the handle takes it (nothing written) and *in moves
    // past it.
    void take_letter_at(const unsigned char **in, const unsigned char *in_end) const;

private:
    size_t iconv(char **in, size_t *in_left, char **out, size_t *out_left) const;
    size_t unit_length(const unsigned char *in, size_t in_left) const;
    void take_letter(uint32_t letter);

    step_state &s_;
    handle_pool::loan loan_;
    bool ignore_errors_;
};

} // namespace icv_gconv

#endif
