# Writes the libFuzzer dictionary of VRML words: every node-type, field (each
# spelling) and control word of the token table, the punctuation, the header line and a few
# value shapes the grammar cares about, and the urls of the files that the
# fuzzer lays beside its input for Inlines to name.
# Run as:
#   cmake -DTOKENS=base/tokens.def -DMESSAGES=base/messages.def -DINLINED=fuzz/inlined -DOUT=vrml.dict -P this
if(NOT TOKENS OR NOT MESSAGES OR NOT INLINED OR NOT OUT)
  message(FATAL_ERROR "usage: cmake -DTOKENS=<tokens.def> -DMESSAGES=<messages.def> "
                      "-DINLINED=<dir> -DOUT=<dict> -P make_dictionary.cmake")
endif()

file(STRINGS ${TOKENS} lines REGEX "^HPS_(NODE_TYPE|FIELD|FIELD_ALIAS|CONTROL)\\(")
set(words)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^HPS_[A-Z_]+\\(([A-Za-z0-9_]+),.*$" "\\1" word "${line}")
  list(APPEND words ${word})
endforeach()
# PointSet is listed as a node type and as a control word.
list(REMOVE_DUPLICATES words)
list(LENGTH words word_count)
if(word_count LESS 150)
  message(FATAL_ERROR "only ${word_count} words found in ${TOKENS}")
endif()

# The interface words that the prototype expansion reads (hps_VRO_Protos).
file(STRINGS ${TOKENS} proto_lines REGEX "^HPS_(PROTO_WORD|FIELD_TYPE)\\(")
foreach(line IN LISTS proto_lines)
  string(REGEX REPLACE "^HPS_[A-Z_]+\\(([A-Za-z0-9_]+),.*$" "\\1" word "${line}")
  list(APPEND words ${word})
endforeach()

# The header line, as the reader checks it.
file(STRINGS ${MESSAGES} header REGEX "^HPS_TEXT\\(Header, \"")
string(REGEX REPLACE "^HPS_TEXT\\(Header, \"([^\"]*)\"\\).*$" "\\1" header "${header}")
if(NOT header MATCHES "^#VRML ")
  message(FATAL_ERROR "no header line found in ${MESSAGES}")
endif()

set(text "# VRML words for the read fuzzer; generated from base/tokens.def and base/messages.def.\n")
foreach(word IN LISTS words)
  string(APPEND text "\"${word}\"\n")
endforeach()
string(APPEND text
  "header=\"${header}\\x0a\"\n"
  "\"{\"\n\"}\"\n\"[\"\n\"]\"\n\"\\x22\"\n\"#\"\n\"\\x0a\"\n\",\"\n\".\"\n"
  "minus_one=\" -1\"\n"
  "vec3=\" 0 1 0\"\n"
  "rotation=\" 0 0 1 1.57\"\n"
  "exponent=\"1e9\"\n"
  "trailing_point=\"1.\"\n"
  "hex=\"0x\"\n"
  "big=\"2147483648\"\n"
  "gzip_magic=\"\\x1f\\x8b\\x08\"\n")

file(GLOB inlined RELATIVE ${INLINED} ${INLINED}/*.wrl)
if(NOT inlined)
  message(FATAL_ERROR "no inlined files found in ${INLINED}")
endif()
list(APPEND inlined input.wrl) # the input itself: a cycle
foreach(name IN LISTS inlined)
  string(APPEND text "\"\\x22${name}\\x22\"\n")
endforeach()
string(APPEND text "inline_url=\"Inline { url \\x22\"\n")
file(WRITE ${OUT} "${text}")
