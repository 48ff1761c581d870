# Builds the bison input: the %token lines expanded from base/tokens.def,
# followed by vrml.y.  Run with cmake -P and
#   CPP_COMMAND  the C compiler (run as a preprocessor only)
#   SOURCE_DIR   project root (include path for base/tokens.def)
#   TOKENS_IN    parser/tokens.y.in
#   GRAMMAR      parser/vrml.y
#   OUTPUT       the assembled grammar
# The output is rewritten only when it changes, so bison reruns only then.
execute_process(
  COMMAND ${CPP_COMMAND} -E -P -undef -x c -I${SOURCE_DIR} ${TOKENS_IN}
  OUTPUT_VARIABLE tokens
  RESULT_VARIABLE status
  ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "expanding ${TOKENS_IN} failed:\n${errors}")
endif()
# Keep only the declarations; blank lines left by the preprocessor go.
string(REGEX MATCHALL "%token [A-Za-z_][A-Za-z0-9_]* [0-9]+" lines "${tokens}")
list(LENGTH lines count)
if(count EQUAL 0)
  message(FATAL_ERROR "no tokens expanded from ${TOKENS_IN}")
endif()
list(JOIN lines "\n" declarations)
file(READ ${GRAMMAR} grammar)
set(content "/* Generated from base/tokens.def; do not edit. */\n${declarations}\n\n${grammar}")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${content}")
