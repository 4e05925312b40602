# Runs the ANTLR 3 tool (cmake -P RunAntlr.cmake with ANTLR3, LIB, OUT and GRAMMAR
# defined) and passes on what it prints, less the template warnings that the
# Debian build of the tool prints for every C grammar.
execute_process(
  COMMAND ${ANTLR3} -lib ${LIB} -fo ${OUT} ${GRAMMAR}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
string(REGEX REPLACE "warning\\(24\\):[^\n]*\n?" "" output "${output}")
if(NOT output STREQUAL "")
  message("${output}")
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "antlr3 failed on ${GRAMMAR}")
endif()
