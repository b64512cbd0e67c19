# Checks a built module file as the host's loader sees it:
#   cmake -DMODULE=<file> -DNM=<nm> -DREADELF=<readelf> [-DNAME=<file name>]
#         [-DDESCRIPTORS=<from>;<to>] [-DTRANSLIT_PATH=<path>] -P check_module_elf.cmake
# - the file name the host looks for (NAME, by default UCS-2BE%BIG5-HKSCS2008.so);
# - a position-independent shared object (ELF type DYN) without text relocations;
# - its dynamic symbol table defines exactly the module's interface: the entry
#   points, the descriptors of its two codecs (DESCRIPTORS, by default those of
#   UCS-2BE and Big5-HKSCS:2008), the Big5-HKSCS tables, the composition table
#   and the dense-code functions, with _lib_version a 4-byte data object;
# - with TRANSLIT_PATH: the transliteration module path compiled in.

if(NOT DEFINED NAME)
  set(NAME "UCS-2BE%BIG5-HKSCS2008.so")
endif()
if(NOT DEFINED DESCRIPTORS)
  set(DESCRIPTORS ucs2be_desc big5hk2008_desc)
endif()

set(expected_symbols
  _icv_open _icv_open_attr _icv_iconv _icv_close _icv_iconvstr _icv_iconvctl _lib_version
  _generic_iconv_open _generic_iconv_close _generic_iconv
  ${DESCRIPTORS} pinc_hkscs2008_tab hkscs2008_pinc_tab
  unicode_big5hk2008_tab big5hk2008_unicode_tab unicode_comp_hk_tab
  __mbtowc_dense_big5hk __wctomb_dense_big5hk)

set(failures "")
macro(fail msg)
  string(APPEND failures "  ${msg}\n")
endmacro()

get_filename_component(name "${MODULE}" NAME)
if(NOT name STREQUAL NAME)
  fail("file name is '${name}', not '${NAME}'")
endif()

execute_process(COMMAND "${READELF}" -h -d -W "${MODULE}"
  OUTPUT_VARIABLE elf RESULT_VARIABLE rc ERROR_VARIABLE elf_err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${MODULE}: ${elf_err}")
endif()
if(NOT elf MATCHES "Type:[ \t]+DYN ")
  fail("ELF type is not DYN (a shared object)")
endif()
if(elf MATCHES "TEXTREL")
  fail("text relocations: the code is not position independent")
endif()

# POSIX format: name, type letter, value, size.
execute_process(COMMAND "${NM}" -D --defined-only --format=posix -S "${MODULE}"
  OUTPUT_VARIABLE nm_out RESULT_VARIABLE rc ERROR_VARIABLE nm_err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${MODULE}: ${nm_err}")
endif()
string(REPLACE "\n" ";" lines "${nm_out}")
set(exported "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ]+) ([A-Za-z]) ([0-9a-f]+)( ([0-9a-f]+))?")
    # (a later MATCHES overwrites CMAKE_MATCH_n)
    set(sym "${CMAKE_MATCH_1}")
    set(type "${CMAKE_MATCH_2}")
    set(size "${CMAKE_MATCH_5}")
    # Version-script nodes show up as absolute symbols; they name no code or data.
    if(type STREQUAL "A")
      continue()
    endif()
    list(APPEND exported "${sym}")
    if(sym STREQUAL "_lib_version")
      if(NOT type MATCHES "^[RD]$")
        fail("_lib_version has symbol type ${type}, not data")
      endif()
      if(NOT size MATCHES "^0*4$")
        fail("_lib_version is '${size}' (hex) bytes, not 4")
      endif()
    endif()
  endif()
endforeach()
set(missing ${expected_symbols})
list(REMOVE_ITEM missing ${exported})
set(extra ${exported})
list(REMOVE_ITEM extra ${expected_symbols})
if(missing)
  list(JOIN missing " " missing)
  fail("not exported: ${missing}")
endif()
if(extra)
  list(JOIN extra " " extra)
  fail("exported but not part of the interface: ${extra}")
endif()

if(DEFINED TRANSLIT_PATH)
  string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" path_regex "${TRANSLIT_PATH}")
  file(STRINGS "${MODULE}" found LIMIT_COUNT 1 REGEX "^${path_regex}$")
  if(NOT found)
    fail("the transliteration module path '${TRANSLIT_PATH}' is not in the file")
  endif()
endif()

if(failures)
  message(FATAL_ERROR "${MODULE}:\n${failures}")
endif()
message(STATUS "${MODULE}: exports, ELF type and file name as expected")
