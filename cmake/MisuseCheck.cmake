# Run by the <library>.Misuse.<Name> tests (see MisuseTests.cmake):
#   cmake -DFLAGS_FILE=<flags.cmake> -DSOURCE=<program> -DMAX_LINES=<n> -P MisuseCheck.cmake
# Compiles SOURCE, which must fail; its first error line must match the
# regular expression of SOURCE's `// expect: ` line, and the compiler's whole
# output must be at most MAX_LINES lines.

include(${FLAGS_FILE})
file(STRINGS ${SOURCE} expect REGEX "^// expect: ")
list(LENGTH expect n_expect)
if(NOT n_expect EQUAL 1)
  message(FATAL_ERROR "${SOURCE}: needs exactly one `// expect: <regex>` line")
endif()
string(REGEX REPLACE "^// expect: " "" expect "${expect}")

execute_process(COMMAND ${COMPILER} ${FLAGS} -fsyntax-only ${SOURCE}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc EQUAL 0)
  message(FATAL_ERROR "${SOURCE} compiled; it must not")
endif()
string(REGEX MATCHALL "\n" newlines "${out}")
list(LENGTH newlines n_lines)
string(REGEX MATCH "[^\n]*error: [^\n]*" first "${out}")
if(NOT first MATCHES "${expect}")
  message(FATAL_ERROR "the first error does not match `${expect}`:\n${first}\n--- whole output ---\n${out}")
endif()
if(n_lines GREATER MAX_LINES)
  message(FATAL_ERROR "${n_lines} lines of output, over ${MAX_LINES}:\n${out}")
endif()
message(STATUS "${n_lines} lines; first error: ${first}")
