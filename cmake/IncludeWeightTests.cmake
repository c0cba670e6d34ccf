# A main header must stay cheap to include: each <library>.IncludeWeight.*
# test compiles a unit that includes only that header, with the flags of the
# misuse tests (MisuseTests.cmake, included first), and fails when the
# compiler reads one of the heavy standard headers the family's headers do
# without (cmake/IncludeWeightCheck.cmake). tools/include-cost measures the
# time and memory themselves.

set(weight_dir ${CMAKE_BINARY_DIR}/include_weight)
file(MAKE_DIRECTORY ${weight_dir})

# sixfold_include_weight_test(<library> <Name> <header> [<other header>...])
# The other headers (e.g. basis/show.hpp) must not be read either.
function(sixfold_include_weight_test lib name header)
  string(REPLACE ";" "," also "${ARGN}")
  add_test(NAME ${lib}.IncludeWeight.${name}
    COMMAND ${CMAKE_COMMAND} -DFLAGS_FILE=${CMAKE_BINARY_DIR}/misuse/flags.cmake
      -DHEADER=${header} -DSCRATCH=${weight_dir} "-DALSO=${also}"
      -P ${PROJECT_SOURCE_DIR}/cmake/IncludeWeightCheck.cmake)
  set_tests_properties(${lib}.IncludeWeight.${name} PROPERTIES LABELS ${lib})
endfunction()

sixfold_include_weight_test(basis Lazy basis/lazy.hpp)
sixfold_include_weight_test(hashgrove Lazy hashgrove/lazy.hpp)
sixfold_include_weight_test(hashgrove Strict hashgrove/strict.hpp)
sixfold_include_weight_test(hashgrove Set hashgrove/set.hpp)
# A UUID's and a text's instances take basis's interfaces alone (the
# *_core.hpp headers), not their instances for the standard and basis types,
# nor Either and These (basis/types.hpp, with <variant>).
sixfold_include_weight_test(scriblet ShortText scriblet/scriblet.hpp
  basis/show.hpp basis/read.hpp basis/binary.hpp basis/generic.hpp basis/lift.hpp
  basis/nfdata.hpp basis/hashable.hpp basis/semigroup.hpp basis/types.hpp variant)
sixfold_include_weight_test(stampwell UUID stampwell/stampwell.hpp
  basis/show.hpp basis/read.hpp basis/binary.hpp basis/generic.hpp basis/lift.hpp
  basis/nfdata.hpp basis/hashable.hpp basis/types.hpp variant)
