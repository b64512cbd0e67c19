# The table of forms and pairs (module/forms_and_pairs.cmake), read by every
# folder that names the set: the row functions, what the rows say, and the
# header that gives them to C++.
#
#   icv_table_rows(FORM <var>)       the form names, in table order
#   icv_table_rows(PAIR <var>)       the pairs as FROM%TO, in table order
#   icv_table_get(FORM <form> <KEY> <var>)
#                                    a form's DESC, UNIT, ORDER, LENGTH, MAX, ALIASES,
#                                    HOST_ALIASES, MARKED,
#                                    GCONV (glibc's name on this host, or empty),
#                                    GLIBC (glibc's own name of the form, or empty),
#                                    GCONV_OPT_IN (the name the opt-in registration
#                                    gives the form's steps, or empty)
#   icv_table_get(PAIR <pair> <KEY> <var>)
#                                    a pair's FROM, TO, COMPOSITION, FAST_PATH, TABLES,
#                                    TARGET (the module target), GCONV (TRUE when glibc
#                                    may use it as a step on this host), GCONV_LAST (TRUE
#                                    when glibc may use it as its last step, into GLIBC)
#   icv_write_module_table_header(<file>)

function(icv_form name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESC;UNIT;ORDER;LENGTH;MAX;GCONV;GLIBC;GCONV_OPT_IN"
                        "ALIASES;HOST_ALIASES;MARKED")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_DESC OR NOT arg_UNIT MATCHES "^[124]$"
     OR NOT arg_ORDER MATCHES "^(none|big|little)$" OR NOT arg_LENGTH MATCHES "^(fixed|utf8|utf16|big5)$"
     OR NOT arg_MAX MATCHES "^[1-9]$")
    message(FATAL_ERROR "icv_form(${name}): needs DESC, UNIT 1|2|4, ORDER none|big|little, "
                        "LENGTH fixed|utf8|utf16|big5 and MAX; unknown: '${arg_UNPARSED_ARGUMENTS}'")
  endif()
  get_property(forms GLOBAL PROPERTY ICV_FORMS)
  if(name IN_LIST forms)
    message(FATAL_ERROR "icv_form(${name}): the form has a row already")
  endif()
  # glibc's INTERNAL is UCS-4 in the host's byte order.
  set(gconv "${arg_GCONV}")
  if(gconv STREQUAL "INTERNAL")
    string(TOLOWER "${CMAKE_CXX_BYTE_ORDER}" host_order)
    if(NOT host_order STREQUAL "${arg_ORDER}_endian")
      set(gconv "")
    endif()
  endif()
  foreach(key DESC UNIT ORDER LENGTH MAX ALIASES HOST_ALIASES MARKED GLIBC GCONV_OPT_IN)
    set_property(GLOBAL PROPERTY ICV_FORM_${name}_${key} "${arg_${key}}")
  endforeach()
  set_property(GLOBAL PROPERTY ICV_FORM_${name}_GCONV "${gconv}")
  set_property(GLOBAL PROPERTY ICV_FORM_${name}_ROW TRUE)
  set_property(GLOBAL APPEND PROPERTY ICV_FORMS ${name})
endfunction()

function(icv_pair from to)
  cmake_parse_arguments(PARSE_ARGV 2 arg "GCONV;GCONV_LAST" "COMPOSITION;FAST_PATH" "TABLES")
  get_property(forms GLOBAL PROPERTY ICV_FORMS)
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_COMPOSITION MATCHES "^[012]$"
     OR NOT from IN_LIST forms OR NOT to IN_LIST forms)
    message(FATAL_ERROR "icv_pair(${from} ${to}): needs two forms of the table and "
                        "COMPOSITION 0|1|2; unknown: '${arg_UNPARSED_ARGUMENTS}'")
  endif()
  set(pair "${from}%${to}")
  get_property(pairs GLOBAL PROPERTY ICV_PAIRS)
  if(pair IN_LIST pairs)
    message(FATAL_ERROR "icv_pair(${from} ${to}): the pair has a row already")
  endif()
  set(target icv_module)
  foreach(form IN ITEMS ${from} ${to})
    string(TOLOWER "${form}" id)
    string(REPLACE "-" "" id "${id}")
    string(APPEND target "_${id}")
  endforeach()
  set(gconv FALSE)
  if(arg_GCONV)
    get_property(from_gconv GLOBAL PROPERTY ICV_FORM_${from}_GCONV)
    get_property(to_gconv GLOBAL PROPERTY ICV_FORM_${to}_GCONV)
    if(from_gconv AND to_gconv)
      set(gconv TRUE)
    endif()
  endif()
  set(gconv_last FALSE)
  if(arg_GCONV_LAST)
    get_property(from_gconv GLOBAL PROPERTY ICV_FORM_${from}_GCONV)
    get_property(to_glibc GLOBAL PROPERTY ICV_FORM_${to}_GLIBC)
    if(NOT from_gconv OR NOT to_glibc)
      message(FATAL_ERROR "icv_pair(${from} ${to}): GCONV_LAST needs a glibc name for "
                          "${from} (GCONV) and ${to}'s own (GLIBC)")
    endif()
    set(gconv_last TRUE)
  endif()
  foreach(key COMPOSITION FAST_PATH TABLES)
    set_property(GLOBAL PROPERTY ICV_PAIR_${pair}_${key} "${arg_${key}}")
  endforeach()
  set_property(GLOBAL PROPERTY ICV_PAIR_${pair}_GCONV_LAST ${gconv_last})
  set_property(GLOBAL PROPERTY ICV_PAIR_${pair}_FROM ${from})
  set_property(GLOBAL PROPERTY ICV_PAIR_${pair}_TO ${to})
  set_property(GLOBAL PROPERTY ICV_PAIR_${pair}_TARGET ${target})
  set_property(GLOBAL PROPERTY ICV_PAIR_${pair}_GCONV ${gconv})
  set_property(GLOBAL PROPERTY ICV_PAIR_${pair}_ROW TRUE)
  set_property(GLOBAL APPEND PROPERTY ICV_PAIRS "${pair}")
endfunction()

function(icv_table_rows kind var)
  get_property(value GLOBAL PROPERTY ICV_${kind}S)
  set(${var} "${value}" PARENT_SCOPE)
endfunction()

function(icv_table_get kind row key var)
  get_property(known GLOBAL PROPERTY ICV_${kind}_${row}_ROW SET)
  if(NOT known)
    message(FATAL_ERROR "icv_table_get: no ${kind} ${row} in the table")
  endif()
  get_property(value GLOBAL PROPERTY ICV_${kind}_${row}_${key})
  set(${var} "${value}" PARENT_SCOPE)
endfunction()

# The rows as C++ (namespace icv_table): the forms with their names and
# units, the pairs with their modules, and, for code that links the codecs,
# each form's descriptor (icv_module_table_descriptors.h beside it).
function(icv_write_module_table_header file)
  icv_table_rows(FORM forms)
  icv_table_rows(PAIR pairs)
  set(form_rows "")
  set(alias_lists "")
  set(desc_decls "")
  set(desc_rows "")
  set(index 0)
  foreach(form IN LISTS forms)
    foreach(key DESC UNIT ORDER LENGTH MAX ALIASES HOST_ALIASES MARKED GCONV GLIBC GCONV_OPT_IN)
      icv_table_get(FORM ${form} ${key} ${key})
    endforeach()
    foreach(list ALIASES HOST_ALIASES MARKED)
      set(names "")
      foreach(alias IN LISTS ${list})
        string(APPEND names "\"${alias}\", ")
      endforeach()
      string(TOLOWER "${list}" list_name)
      string(APPEND alias_lists
             "inline constexpr const char *${list_name}_of_form_${index}[] = {${names}nullptr};\n")
    endforeach()
    set(gconv_name nullptr)
    if(GCONV)
      set(gconv_name "\"${GCONV}\"")
    endif()
    set(glibc_name nullptr)
    if(GLIBC)
      set(glibc_name "\"${GLIBC}\"")
    endif()
    set(opt_in_name nullptr)
    if(GCONV_OPT_IN)
      set(opt_in_name "\"${GCONV_OPT_IN}\"")
    endif()
    string(APPEND form_rows "    {\"${form}\", \"${DESC}\", ${UNIT}, byte_order::${ORDER}, "
                            "char_length::${LENGTH}, ${MAX}, aliases_of_form_${index}, "
                            "host_aliases_of_form_${index}, marked_of_form_${index}, ${gconv_name}, "
                            "${glibc_name}, ${opt_in_name}},\n")
    string(APPEND desc_decls "extern \"C\" const encoding_desc ${DESC};\n")
    string(APPEND desc_rows "    &${DESC},\n")
    set(form_${form} ${index})
    math(EXPR index "${index} + 1")
  endforeach()
  set(pair_rows "")
  foreach(pair IN LISTS pairs)
    foreach(key FROM TO COMPOSITION TARGET GCONV GCONV_LAST)
      icv_table_get(PAIR ${pair} ${key} ${key})
    endforeach()
    foreach(flag GCONV GCONV_LAST)
      string(TOLOWER "${flag}" var)
      if(${flag})
        set(${var} true)
      else()
        set(${var} false)
      endif()
    endforeach()
    string(APPEND pair_rows "    {\"${pair}\", &forms[${form_${FROM}}], &forms[${form_${TO}}], "
                            "${COMPOSITION}, ${gconv}, ${gconv_last}},\n")
  endforeach()
  file(CONFIGURE OUTPUT "${file}" @ONLY CONTENT [[
// Generated by cmake/icv_table.cmake from module/forms_and_pairs.cmake: edit the rows there.
#ifndef ICV_MODULE_TABLE_H
#define ICV_MODULE_TABLE_H

#include <stddef.h>
#include <strings.h>

namespace icv_table
{

enum class byte_order { none, big, little };
inline constexpr byte_order host_byte_order =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? byte_order::little : byte_order::big;
// How the end of a character is found: one unit each, UTF-8's lead bytes,
// UTF-16's surrogate pairs, Big5's lead bytes.
enum class char_length { fixed, utf8, utf16, big5 };

struct form {
    const char *name;       // as in module file names
    const char *descriptor; // the name of the codec's encoding_desc
    int unit_bytes;
    byte_order order;
    char_length length;
    int max_char_bytes;         // most bytes of one character
    const char *const *aliases; // other names users type for it, up to a nullptr
    // Names that mean this form where its byte order is the host's (UCS-2), up to a nullptr.
    const char *const *host_aliases;
    // Names that read a byte-order mark to choose between this form and the
    // one of the other order, and write the mark and the host's order (UTF-16).
    const char *const *marked;
    const char *gconv_name;     // glibc's name in gconv-modules on this host, or nullptr
    const char *glibc_name;     // glibc's own name of the form, or nullptr
    const char *gconv_opt_in_name; // the opt-in registration's name in place of gconv_name, or nullptr
};

@alias_lists@
inline constexpr form forms[] = {
@form_rows@};

// A module: FROM%TO.so.
struct pair {
    const char *module; // "FROM%TO"
    const form *from;
    const form *to;
    int composition; // ICV_COMP_*
    bool gconv;      // glibc may use it as a step (both forms have a glibc name)
    bool gconv_last; // glibc may use it as its last step, into the target's glibc_name
};

inline constexpr pair pairs[] = {
@pair_rows@};

// How many pairs have a flag: glibc may use them as a step, as its last step.
constexpr size_t pairs_with(bool pair::*flag)
{
    size_t n = 0;
    for (const pair &p : pairs)
        n += p.*flag;
    return n;
}
inline constexpr size_t gconv_pair_count = pairs_with(&pair::gconv);
inline constexpr size_t gconv_last_pair_count = pairs_with(&pair::gconv_last);

// The form of that name (not an alias, any case), or nullptr.
inline const form *find_form(const char *name)
{
    for (const form &f : forms)
        if (strcasecmp(f.name, name) == 0)
            return &f;
    return nullptr;
}

} // namespace icv_table

#endif
]])
  get_filename_component(dir "${file}" DIRECTORY)
  file(CONFIGURE OUTPUT "${dir}/icv_module_table_descriptors.h" @ONLY CONTENT [[
// Generated by cmake/icv_table.cmake from module/forms_and_pairs.cmake: edit the rows there.
// Each form's descriptor, for code that links the codecs.
#ifndef ICV_MODULE_TABLE_DESCRIPTORS_H
#define ICV_MODULE_TABLE_DESCRIPTORS_H

#include "icv/encoding_desc.h"
#include "icv_module_table.h"

@desc_decls@
namespace icv_table
{

inline constexpr const encoding_desc *descriptors[] = {
@desc_rows@};
static_assert(sizeof descriptors / sizeof descriptors[0] == sizeof forms / sizeof forms[0]);

inline const encoding_desc &descriptor_of(const form &f)
{
    return *descriptors[&f - forms];
}

} // namespace icv_table

#endif
]])
endfunction()
