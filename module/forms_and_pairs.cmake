# The encodings the modules read and write, and the modules: one row each.
# Everything that names the set takes it from here (cmake/icv_table.cmake):
# module/ declares a module per pair, the tests, the benchmarks and the gconv
# adapter iterate over them, and the generated header icv_module_table.h gives
# the same rows to the host library's names, icvconv, the gconv routes and the
# tests' C++.

# icv_form(<name> DESC <descriptor> UNIT <bytes> ORDER <none|big|little>
#          LENGTH <fixed|utf8|utf16|big5> MAX <bytes> [GCONV <glibc name>] [GLIBC <glibc name>]
#          [GCONV_OPT_IN <glibc name>] [ALIASES <name>...] [HOST_ALIASES <name>...] [MARKED <name>...])
#   name     as in module file names ("UTF-16LE" in "UTF-16LE%BIG5-HKSCS2008.so")
#   DESC     the codec's encoding_desc (declared by icv_add_codec)
#   UNIT     bytes of one code unit; ORDER the byte order of a unit (a form
#            whose order a byte-order mark or the host decides is to add its
#            value to icv_form and to the readers of byte_order)
#   LENGTH   how a character's end is found: fixed (one unit each), UTF-8's
#            lead bytes, UTF-16's surrogate pairs, Big5's lead bytes
#   MAX      most bytes of one character
#   GCONV    glibc's name of the form in gconv-modules; INTERNAL is glibc's
#            UCS-4 in the host's byte order, so only the form of that order keeps it
#   GLIBC    glibc's own name of the form, for a step straight into it (GCONV_LAST):
#            the name glibc's aliases lead to (UTF-8// is an alias of ISO-10646/UTF8/,
#            and iconvconfig crashes on a module line that names the alias)
#   GCONV_OPT_IN the form's name in the opt-in registration (gconv/CMakeLists.txt),
#            in place of GCONV: one of glibc's aliases (BIG5-HKSCS// of BIG5HKSCS//).
#            A module line takes a name from an alias whichever file iconvconfig
#            reads first; of two module lines with the same names it keeps the first
#            it reads (in directory order, whatever their cost), so glibc's module
#            names cannot be taken
#   ALIASES  other names users type for it, matched without regard to case
#            and to the separators '-', '_' and ':' (so "big5_hkscs_2008" is
#            BIG5-HKSCS2008 without an alias of its own)
#   HOST_ALIASES names that mean the form where its ORDER is the host's, as
#            glibc takes them (UCS-2 is UCS-2LE on a little-endian host)
#   MARKED   names that mean the form of this order or of the other, as a
#            byte-order mark at the start of the input says (the host's order
#            without one), and that write the mark and the host's order; the
#            host library reads and writes the mark around the module
icv_form(UCS-2BE        DESC ucs2be_desc     UNIT 2 ORDER big    LENGTH fixed MAX 2 GCONV UNICODEBIG//
         ALIASES UCS2BE UNICODEBIG HOST_ALIASES UCS-2)
icv_form(UCS-2LE        DESC ucs2le_desc     UNIT 2 ORDER little LENGTH fixed MAX 2
         ALIASES UNICODELITTLE HOST_ALIASES UCS-2)
icv_form(UTF-8          DESC utf8_desc       UNIT 1 ORDER none   LENGTH utf8  MAX 4
         GLIBC ISO-10646/UTF8/ ALIASES UTF8)
icv_form(UTF-16BE       DESC utf16be_desc    UNIT 2 ORDER big    LENGTH utf16 MAX 4 GLIBC UTF-16BE//
         ALIASES UTF16BE MARKED UTF-16)
icv_form(UTF-16LE       DESC utf16le_desc    UNIT 2 ORDER little LENGTH utf16 MAX 4 GLIBC UTF-16LE//
         ALIASES UTF16LE MARKED UTF-16)
icv_form(UTF-32BE       DESC utf32be_desc    UNIT 4 ORDER big    LENGTH fixed MAX 4 GCONV INTERNAL
         GLIBC UTF-32BE// ALIASES UTF32BE UCS-4 UCS-4BE HOST_ALIASES WCHAR_T MARKED UTF-32)
icv_form(UTF-32LE       DESC utf32le_desc    UNIT 4 ORDER little LENGTH fixed MAX 4 GCONV INTERNAL
         GLIBC UTF-32LE// ALIASES UTF32LE UCS-4LE HOST_ALIASES WCHAR_T MARKED UTF-32)
icv_form(BIG5-HKSCS2008 DESC big5hk2008_desc UNIT 1 ORDER none   LENGTH big5  MAX 2 GCONV BIG5-HKSCS2008//
         GCONV_OPT_IN BIG5-HKSCS// ALIASES BIG5-HKSCS:2008 BIG5HKSCS2008 BIG5-HKSCS BIG5HKSCS)

# icv_pair(<from> <to> COMPOSITION <0|1|2> [FAST_PATH <source>] [TABLES <target>...] [GCONV]
#          [GCONV_LAST])
# A module from one form to another, named FROM%TO.so (target
# icv_module_<from>_<to>, lower case without '-'), with the same module
# without its fast path and the one `cmake --install` puts in place
# (module/CMakeLists.txt). COMPOSITION, FAST_PATH and TABLES as icv_add_module
# takes them (without TABLES, the codecs' own); GCONV: glibc may use it as a step, when both forms have a glibc
# name on this host; GCONV_LAST: glibc may also use it as one step straight
# into the target's own glibc name (GLIBC), so that the adapter is glibc's
# last step and no step of glibc's follows it. Only targets that hold every
# Big5-HKSCS character: glibc passes //TRANSLIT only to steps from its
# internal form, so a last step into UCS-2BE (the BMP) would stop at a
# plane-2 character where glibc's own step from INTERNAL writes "?".
#
# Encoding: the form is read, composition sequences become a pinc. U+FEFF
# between a letter and its mark ends the sequence however the input is cut
# (composition mode 2); the UCS-2BE module, the product, keeps mode 0.
set(to_big5 COMPOSITION 2 FAST_PATH "pairs/unicode_forms_to_big5hkscs2008_fast.cpp"
    TABLES icv_tables icv_fast_encoding_tables)
# Decoding: Big5 is read with the full reverse table, and the four composed
# codes are written as the two code points of their composition row.
set(from_big5 COMPOSITION 1 FAST_PATH "pairs/big5hkscs2008_to_unicode_forms_fast.cpp"
    TABLES icv_tables_decoding icv_fast_decoding_tables)
icv_pair(UCS-2BE BIG5-HKSCS2008 COMPOSITION 0 FAST_PATH "pairs/ucs2be_to_big5hkscs2008_fast.cpp" GCONV)
# UCS-2LE, glibc's UCS-2 on this host: the rules of UCS-2BE in the other byte
# order; as a module of our own it composes as the Unicode forms do (U+FEFF
# after a letter ends the sequence however the input is cut); no fast path of
# its own.
icv_pair(UCS-2LE  BIG5-HKSCS2008 COMPOSITION 2 TABLES icv_tables)
icv_pair(UTF-8    BIG5-HKSCS2008 ${to_big5})
icv_pair(UTF-16BE BIG5-HKSCS2008 ${to_big5})
icv_pair(UTF-16LE BIG5-HKSCS2008 ${to_big5})
icv_pair(UTF-32BE BIG5-HKSCS2008 ${to_big5} GCONV)
icv_pair(UTF-32LE BIG5-HKSCS2008 ${to_big5} GCONV)
icv_pair(BIG5-HKSCS2008 UTF-8    ${from_big5} GCONV_LAST)
icv_pair(BIG5-HKSCS2008 UTF-16BE ${from_big5} GCONV_LAST)
icv_pair(BIG5-HKSCS2008 UTF-16LE ${from_big5} GCONV_LAST)
icv_pair(BIG5-HKSCS2008 UTF-32BE ${from_big5} GCONV GCONV_LAST)
icv_pair(BIG5-HKSCS2008 UTF-32LE ${from_big5} GCONV GCONV_LAST)
icv_pair(BIG5-HKSCS2008 UCS-2BE  ${from_big5})
icv_pair(BIG5-HKSCS2008 UCS-2LE  COMPOSITION 1 TABLES icv_tables_decoding)
