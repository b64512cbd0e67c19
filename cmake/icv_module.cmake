# Building blocks of the conversion modules. A module is the engine, the two
# codecs it binds, their tables, and a few sources compiled for that module
# alone; these functions declare the codecs and put modules together.

# The entry points every module exports, before its codecs' data.
set(ICV_MODULE_ENTRY_POINTS
  _icv_open _icv_open_attr _icv_iconv _icv_close _icv_iconvstr _icv_iconvctl _lib_version
  _generic_iconv_open _generic_iconv_close _generic_iconv)

# icv_module_objects(<target> <source>...)
# An object library built as module code is: the project's headers, exported
# names marked as such (ICV_BUILDING_MODULE) and everything else hidden, no
# exceptions or RTTI. Sources are kept as absolute paths, so that other
# builds of the same sources (fuzz/) can take them from the SOURCES property.
function(icv_module_objects target)
  set(sources "")
  foreach(src IN LISTS ARGN)
    get_filename_component(src "${src}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND sources "${src}")
  endforeach()
  add_library(${target} OBJECT ${sources})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/include" "${PROJECT_SOURCE_DIR}")
  target_compile_definitions(${target} PUBLIC ICV_BUILDING_MODULE)
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# icv_add_codec(<target> DESCRIPTORS <descriptor>... SOURCES <file>... [TABLES <target>...])
#
# A codec library, compiled once for every module that uses the codec:
#   DESCRIPTORS  the encoding_desc records its sources define; icv_add_module
#                finds the codec by these names;
#   SOURCES      the codec's sources (and those of anything only it uses);
#   TABLES       object libraries of the tables its functions read, which a
#                module links unless it names its own (icv_add_module TABLES).
# Every codec is also listed in the global property ICV_CODECS.
function(icv_add_codec target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DESCRIPTORS;SOURCES;TABLES")
  if(NOT arg_DESCRIPTORS OR NOT arg_SOURCES OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "icv_add_codec(${target}): needs DESCRIPTORS and SOURCES, "
                        "unknown: '${arg_UNPARSED_ARGUMENTS}'")
  endif()
  icv_module_objects(${target} ${arg_SOURCES})
  set_property(TARGET ${target} PROPERTY ICV_TABLES "${arg_TABLES}")
  foreach(desc IN LISTS arg_DESCRIPTORS)
    get_property(other GLOBAL PROPERTY ICV_CODEC_OF_${desc})
    if(other)
      message(FATAL_ERROR "icv_add_codec(${target}): ${desc} is already defined by ${other}")
    endif()
    set_property(GLOBAL PROPERTY ICV_CODEC_OF_${desc} ${target})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY ICV_CODECS ${target})
endfunction()

# icv_add_module(<target>
#     OUTPUT_NAME <name>            file name without ".so", e.g. "UCS-2BE%BIG5-HKSCS2008"
#     FROM <descriptor>             source codec (declared by icv_add_codec)
#     TO <descriptor>               target codec
#     COMPOSITION <0|1|2>           0: compose code-point sequences into a pinc when
#                                   reading; 1: expand a pinc into its code points
#                                   when writing; 2: compose as 0 does, except that
#                                   bytes that are no character (U+FEFF) end a
#                                   sequence wherever the input is cut (the
#                                   ICV_COMP_* values of icv/generic_iconv.h)
#     EXPORTS <name>...             the module's dynamic symbols and nothing else
#     [FAST_PATH <source>]          the source of the pair's fast path (pairs/);
#                                   without it, or with
#                                   NO_FAST_PATH, every character takes the
#                                   engine's general pass (no_fast_path.cpp)
#     OUTPUT_DIRECTORY <dir>        where the module file is written
#     TRANSLIT_MODULE <path>        the outside transliteration module it loads
#     [TABLES <target>...]          table object libraries to link instead of the
#                                   two codecs' own (icv_add_codec TABLES)
#     [LIKE <module target>]        start from the settings of that module; the
#                                   arguments given here replace them
#     [NO_FAST_PATH])
#
# The module links the engine, the fast paths' kernels (icv_fast_kernels),
# the two codecs and their tables. Its _icv_open comes from
# pairs/pair_open.cpp, compiled for this module with the two descriptors and
# the composition mode, which opens the handle with pairs/pair_handle.cpp
# (the object library icv_pair_handle, module/); that, the fast path (with
# pairs/fast_path_list.cpp) and the
# transliteration path form the object library <target>_pair, which builds
# that link the module's objects statically can use; the module's properties
# ICV_CODECS and ICV_TABLES name the libraries it links, and the global
# property ICV_MODULES lists every module declared. The version script is
# generated from EXPORTS. Relative source paths are taken from the project's
# root; the function may be called from any folder of the project.
function(icv_add_module target)
  set(options NO_FAST_PATH)
  set(one OUTPUT_NAME FROM TO COMPOSITION FAST_PATH OUTPUT_DIRECTORY TRANSLIT_MODULE LIKE)
  set(multi EXPORTS TABLES)
  cmake_parse_arguments(PARSE_ARGV 1 arg "${options}" "${one}" "${multi}")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "icv_add_module(${target}): unknown arguments '${arg_UNPARSED_ARGUMENTS}'")
  endif()
  if(arg_LIKE)
    get_property(base_args TARGET ${arg_LIKE} PROPERTY ICV_MODULE_ARGS)
    cmake_parse_arguments(base "${options}" "${one}" "${multi}" ${base_args})
    foreach(key IN LISTS one multi)
      if(NOT DEFINED arg_${key} AND DEFINED base_${key})
        set(arg_${key} "${base_${key}}")
      endif()
    endforeach()
    if(base_NO_FAST_PATH)
      set(arg_NO_FAST_PATH TRUE)
    endif()
  endif()
  foreach(key OUTPUT_NAME FROM TO COMPOSITION EXPORTS OUTPUT_DIRECTORY TRANSLIT_MODULE)
    if(NOT DEFINED arg_${key} OR arg_${key} STREQUAL "")
      message(FATAL_ERROR "icv_add_module(${target}): ${key} is missing")
    endif()
  endforeach()
  if(NOT arg_COMPOSITION MATCHES "^[012]$")
    message(FATAL_ERROR "icv_add_module(${target}): COMPOSITION is 0, 1 or 2, not '${arg_COMPOSITION}'")
  endif()

  # The settings as resolved, for modules declared LIKE this one.
  set(resolved "")
  foreach(key IN LISTS one multi)
    if(DEFINED arg_${key} AND NOT key STREQUAL "LIKE")
      list(APPEND resolved ${key} ${arg_${key}})
    endif()
  endforeach()
  if(arg_NO_FAST_PATH)
    list(APPEND resolved NO_FAST_PATH)
  endif()

  set(codecs "")
  foreach(desc IN ITEMS ${arg_FROM} ${arg_TO})
    get_property(codec GLOBAL PROPERTY ICV_CODEC_OF_${desc})
    if(NOT codec)
      message(FATAL_ERROR "icv_add_module(${target}): no codec library defines ${desc}")
    endif()
    list(APPEND codecs ${codec})
  endforeach()
  list(REMOVE_DUPLICATES codecs)
  if(DEFINED arg_TABLES)
    set(tables ${arg_TABLES})
  else()
    set(tables "")
    foreach(codec IN LISTS codecs)
      get_property(codec_tables TARGET ${codec} PROPERTY ICV_TABLES)
      list(APPEND tables ${codec_tables})
    endforeach()
  endif()

  set(fast "${PROJECT_SOURCE_DIR}/generic_iconv/no_fast_path.cpp")
  if(DEFINED arg_FAST_PATH AND NOT arg_NO_FAST_PATH)
    get_filename_component(fast "${arg_FAST_PATH}" ABSOLUTE BASE_DIR "${PROJECT_SOURCE_DIR}")
    list(PREPEND fast "${PROJECT_SOURCE_DIR}/pairs/fast_path_list.cpp")
  endif()
  icv_module_objects(${target}_pair
    "${PROJECT_SOURCE_DIR}/pairs/pair_open.cpp"
    "${PROJECT_SOURCE_DIR}/generic_iconv/translit_path.cpp"
    ${fast})
  target_compile_definitions(${target}_pair PRIVATE
    "ICV_SOURCE_DESC=${arg_FROM}" "ICV_TARGET_DESC=${arg_TO}" "ICV_COMP_MODE=${arg_COMPOSITION}"
    "ICV_TRANSLIT_MODULE_PATH=\"${arg_TRANSLIT_MODULE}\"")

  set(map "${CMAKE_BINARY_DIR}/module_exports/${target}.map")
  list(JOIN arg_EXPORTS ";\n    " names)
  file(CONFIGURE OUTPUT "${map}" @ONLY CONTENT
"/* The dynamic symbol table of ${arg_OUTPUT_NAME}.so: these names and nothing else. */
{
  global:
    ${names};
  local: *;
};
")

  set(objects $<TARGET_OBJECTS:icv_engine> $<TARGET_OBJECTS:icv_pair_handle>
              $<TARGET_OBJECTS:${target}_pair>)
  # The fast paths' kernels go into every module, with or without a fast
  # path, so that a module's imports do not depend on it.
  list(APPEND objects $<TARGET_OBJECTS:icv_fast_kernels>)
  foreach(lib IN LISTS codecs tables)
    list(APPEND objects $<TARGET_OBJECTS:${lib}>)
  endforeach()
  add_library(${target} SHARED ${objects})
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
  target_link_options(${target} PRIVATE
    "-Wl,--version-script=${map}" -Wl,--no-undefined -Wl,-z,now)
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${arg_OUTPUT_NAME}" SUFFIX ".so"
    LINKER_LANGUAGE CXX
    LIBRARY_OUTPUT_DIRECTORY "${arg_OUTPUT_DIRECTORY}"
    LINK_DEPENDS "${map}"
    ICV_MODULE_ARGS "${resolved}" ICV_CODECS "${codecs}" ICV_TABLES "${tables}")
  set_property(GLOBAL APPEND PROPERTY ICV_MODULES ${target})
endfunction()
