/* The public headers compile as C, and the handle and the codec record keep
 * their field and slot order (a host written in C relies on both). */
#include <stddef.h>
#include <stdio.h>

#include "icv/behavior_flags.h"
#include "icv/big5hkscs2008.h"
#include "icv/encoding_desc.h"
#include "icv/generic_iconv.h"

/* Turns layout rules into compile-time checks, so a broken rule stops the build with its message
   and the finished program has nothing left to test. IN_ORDER compares the offsets of two fields,
   and the lists below link neighbours into chains; the size and value checks cover what order
   alone can't show. The comparison is a strict less-than, so a field inserted between two listed
   ones still passes it. */
#define IN_ORDER(type, a, b) _Static_assert(offsetof(type, a) < offsetof(type, b), #a " before " #b)

/* Each pair starts with the field that ended the one before, so the order holds from _errno
   through saved_bytes_len. A new field needs a pair on both sides to keep the chain whole. */
IN_ORDER(generic_iconv_state, _errno, behavior_flags);
IN_ORDER(generic_iconv_state, behavior_flags, non_id_count);
IN_ORDER(generic_iconv_state, non_id_count, from_wchar);
IN_ORDER(generic_iconv_state, from_wchar, to_wchar);
IN_ORDER(generic_iconv_state, to_wchar, query_word);
IN_ORDER(generic_iconv_state, query_word, from_enc);
IN_ORDER(generic_iconv_state, from_enc, to_enc);
IN_ORDER(generic_iconv_state, to_enc, hex_restored);
IN_ORDER(generic_iconv_state, hex_restored, translit_func);
IN_ORDER(generic_iconv_state, translit_func, direct_inc_conv);
IN_ORDER(generic_iconv_state, direct_inc_conv, from_enc_udata);
IN_ORDER(generic_iconv_state, from_enc_udata, to_enc_udata);
IN_ORDER(generic_iconv_state, to_enc_udata, translit_handle);
IN_ORDER(generic_iconv_state, translit_handle, via_iconvstr);
IN_ORDER(generic_iconv_state, via_iconvstr, comp_mode);
IN_ORDER(generic_iconv_state, comp_mode, comp_tab);
IN_ORDER(generic_iconv_state, comp_tab, comp_tab_len);
IN_ORDER(generic_iconv_state, comp_tab_len, comp_buf);
IN_ORDER(generic_iconv_state, comp_buf, comp_buf_len);
IN_ORDER(generic_iconv_state, comp_buf_len, restore_buf);
IN_ORDER(generic_iconv_state, restore_buf, restore_buf_len);
IN_ORDER(generic_iconv_state, restore_buf_len, saved_bytes);
IN_ORDER(generic_iconv_state, saved_bytes, saved_bytes_len);
/* sizeof doesn't evaluate its operand, so the null pointer is never followed. 16 bytes for 4
   values makes each 4 bytes wide. */
_Static_assert(sizeof(((generic_iconv_state *)0)->comp_buf) == 16, "4 values");
_Static_assert(sizeof(((generic_iconv_state *)0)->restore_buf) == 24, "6 values");
_Static_assert(sizeof(((generic_iconv_state *)0)->saved_bytes) == 24, "24 bytes");

IN_ORDER(encoding_desc, non_id_chars, non_id_chars_len);
IN_ORDER(encoding_desc, non_id_chars_len, non_id_prefix);
IN_ORDER(encoding_desc, non_id_prefix, non_id_prefix_len);
IN_ORDER(encoding_desc, non_id_prefix_len, illegal_prefix);
IN_ORDER(encoding_desc, illegal_prefix, illegal_prefix_len);
IN_ORDER(encoding_desc, illegal_prefix_len, hex_to_int);
IN_ORDER(encoding_desc, hex_to_int, init_udata);
IN_ORDER(encoding_desc, init_udata, pre_convert);
IN_ORDER(encoding_desc, pre_convert, post_convert);
IN_ORDER(encoding_desc, post_convert, read_char);
IN_ORDER(encoding_desc, read_char, read_wchar);
IN_ORDER(encoding_desc, read_wchar, output_char);
IN_ORDER(encoding_desc, output_char, output_wchar);
IN_ORDER(encoding_desc, output_wchar, output_reset);
IN_ORDER(encoding_desc, output_reset, inc_to_ucs4);
IN_ORDER(encoding_desc, inc_to_ucs4, ucs4_to_inc);
/* The chain above names 17 fields, so one more pointer-sized slot fails here even where the order
   still holds. The total follows the pointer width: 136 bytes with 8-byte pointers. */
_Static_assert(sizeof(encoding_desc) == 17 * sizeof(void *), "17 slots");

IN_ORDER(code_pair, key, value);
_Static_assert(sizeof(code_pair) == 8, "a key and a value");
IN_ORDER(comp_row, seq, seq_len);
IN_ORDER(comp_row, seq_len, pinc);

/* A compiled host has these numbers built in, so renumbering them would break it until it is
   rebuilt. */
_Static_assert(CVB_TRANSLIT == 0x4000 && CVB_ILLEGAL_DROP == 0x100, "flag values");
_Static_assert(CVCTL_GET_FLAGS == 1 && CVCTL_GET_QUERY_WORD == 7, "request values");
/* Three names share 0 and two share -1, so a result can only be read knowing which slot returned
   it. */
_Static_assert(ICV_INCOMPLETE == 0 && ICV_NO_ROOM == 0 && ICV_NO_FORM == -1 &&
                   ICV_NO_MAPPING == 0 && ICV_ONE_UCS4 == 4 && ICV_NOT_HEX_DIGIT == -1,
               "slot result values");

int main(void)
{
    /* Everything is checked when this compiles; running it shows the C build linked. */
    puts("public headers: ok");
    return 0;
}
