# Run by the <library>.IncludeWeight.<Header> tests (see IncludeWeightTests.cmake):
#   cmake -DFLAGS_FILE=<flags.cmake> -DHEADER=<lib/header.hpp> -DSCRATCH=<dir>
#         [-DALSO=<lib/other.hpp>,...] -P IncludeWeightCheck.cmake
# Compiles a unit that includes only HEADER and lists every header the
# compiler read (-H); fails when one of the standard library's heavy headers
# that no main header needs is among them: <memory> (with <ostream> under it
# in C++20), <random>, the stream headers, <regex>, <atomic> (with C++20's
# waiting machinery; basis/ref.hpp's counts use the compiler's atomic
# builtins), and <functional>,
# <ranges> and <algorithm> whole (basis/std_function.hpp, std_ranges.hpp and
# std_algorithm.hpp include the parts the headers use). Where such a
# header would come back, a few lines in the library usually do its job (see
# docs/ARCHITECTURE.md, "Modules and headers"). ALSO names more headers, of
# the family, that HEADER must not read.

include(${FLAGS_FILE})
string(MAKE_C_IDENTIFIER "${HEADER}" name)
set(unit ${SCRATCH}/${name}.cpp)
file(WRITE ${unit} "#include <${HEADER}>\n")
execute_process(COMMAND ${COMPILER} ${FLAGS} -H -fsyntax-only ${unit}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${HEADER} does not compile on its own:\n${out}")
endif()
set(heavy memory random ostream istream sstream fstream iostream regex atomic atomic_wait.h functional ranges algorithm)
if(ALSO)
  string(REPLACE "," ";" also "${ALSO}")
  list(APPEND heavy ${also})
endif()
set(found)
string(REPLACE "\n" ";" lines "${out}")
foreach(line IN LISTS lines)
  foreach(h IN LISTS heavy)
    if(line MATCHES "^\\.+ .*/${h}$")
      list(APPEND found "${line}")
    endif()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n" found)
  message(FATAL_ERROR "${HEADER} pulls in heavy headers it does not need:\n${found}")
endif()
list(JOIN heavy ">, <" names)
message(STATUS "${HEADER} reads none of <${names}>")
