# Writes the libFuzzer dictionary of VRML words: every node-type and field
# keyword of the token table, the words the scanner handles itself, the
# punctuation, the header line and a few value shapes the grammar cares
# about.  Run as: cmake -DTOKENS=base/tokens.def -DOUT=vrml.dict -P this
if(NOT TOKENS OR NOT OUT)
  message(FATAL_ERROR "usage: cmake -DTOKENS=<tokens.def> -DOUT=<dict> -P make_dictionary.cmake")
endif()

file(STRINGS ${TOKENS} lines REGEX "^HPS_(NODE_TYPE|FIELD)\\(")
set(words)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^HPS_[A-Z_]+\\(([A-Za-z0-9_]+),.*$" "\\1" word "${line}")
  list(APPEND words ${word})
endforeach()
list(LENGTH words keyword_count)
if(keyword_count LESS 150)
  message(FATAL_ERROR "only ${keyword_count} keywords found in ${TOKENS}")
endif()

# Handled by the scanner rather than the grammar's keyword list.
list(APPEND words DEF USE PROTO EXTERNPROTO ROUTE TO IS Script PointSet NULL TRUE FALSE)
# The interface words that the prototype expansion reads (hps_VRO_Protos).
file(STRINGS ${TOKENS} proto_lines REGEX "^HPS_(PROTO_WORD|FIELD_TYPE)\\(")
foreach(line IN LISTS proto_lines)
  string(REGEX REPLACE "^HPS_[A-Z_]+\\(([A-Za-z0-9_]+),.*$" "\\1" word "${line}")
  list(APPEND words ${word})
endforeach()
list(REMOVE_DUPLICATES words)

set(text "# VRML keywords for the read fuzzer; generated from base/tokens.def.\n")
foreach(word IN LISTS words)
  string(APPEND text "\"${word}\"\n")
endforeach()
string(APPEND text
  "header=\"#VRML V2.0 utf8\\x0a\"\n"
  "\"{\"\n\"}\"\n\"[\"\n\"]\"\n\"\\x22\"\n\"#\"\n\"\\x0a\"\n\",\"\n\".\"\n"
  "minus_one=\" -1\"\n"
  "vec3=\" 0 1 0\"\n"
  "rotation=\" 0 0 1 1.57\"\n"
  "exponent=\"1e9\"\n"
  "hex=\"0x\"\n"
  "big=\"2147483648\"\n"
  "gzip_magic=\"\\x1f\\x8b\\x08\"\n")
file(WRITE ${OUT} "${text}")
