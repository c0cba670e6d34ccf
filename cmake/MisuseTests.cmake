# Compile-fail tests of the common mistakes: each program under tests/misuse/
# must fail to compile, the compiler's first error line must match the
# regular expression on the program's `// expect:` line (the message that
# says how to mend the mistake), and the whole output must fit in
# SIXFOLD_MISUSE_MAX_LINES lines. Each is compiled (-fsyntax-only) with the
# build's compiler and the flags users' targets get, as the header check does.
# The tests are <library>.Misuse.<Name>, labelled with their library.

set(SIXFOLD_MISUSE_MAX_LINES 10)
set(misuse_dir ${CMAKE_BINARY_DIR}/misuse)
set(misuse_flags)
foreach(lib basis hashgrove juxtor scriblet stampwell tandemory knotloom)
  list(APPEND misuse_flags -I${PROJECT_SOURCE_DIR}/${lib}/include)
endforeach()
get_target_property(misuse_arch sixfold_arch INTERFACE_COMPILE_OPTIONS)
if(misuse_arch)
  list(APPEND misuse_flags ${misuse_arch})
endif()
string(TOUPPER "${CMAKE_BUILD_TYPE}" misuse_build_type)
separate_arguments(misuse_cxx_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${misuse_build_type}}")
list(APPEND misuse_flags ${misuse_cxx_flags} ${CMAKE_CXX20_STANDARD_COMPILE_OPTION} ${SIXFOLD_WARNINGS}
  -fdiagnostics-color=never)
file(WRITE ${misuse_dir}/flags.cmake.new
  "set(COMPILER \"${CMAKE_CXX_COMPILER}\")\nset(FLAGS \"${misuse_flags}\")\n")
configure_file(${misuse_dir}/flags.cmake.new ${misuse_dir}/flags.cmake COPYONLY)

# sixfold_misuse_test(<library> <Name> <file under tests/misuse>)
function(sixfold_misuse_test lib name file)
  add_test(NAME ${lib}.Misuse.${name}
    COMMAND ${CMAKE_COMMAND} -DFLAGS_FILE=${misuse_dir}/flags.cmake
      -DSOURCE=${PROJECT_SOURCE_DIR}/tests/misuse/${file} -DMAX_LINES=${SIXFOLD_MISUSE_MAX_LINES}
      -P ${PROJECT_SOURCE_DIR}/cmake/MisuseCheck.cmake)
  set_tests_properties(${lib}.Misuse.${name} PROPERTIES LABELS ${lib})
endfunction()

sixfold_misuse_test(hashgrove KeyWithoutHash hashgrove_key_without_hash.cpp)
sixfold_misuse_test(hashgrove UnqualifiedInsert hashgrove_unqualified_insert.cpp)
sixfold_misuse_test(hashgrove AtWithKeyFirst hashgrove_at_key_first.cpp)
sixfold_misuse_test(knotloom ShowFixWithoutShow1 knotloom_show_fix_without_show1.cpp)
sixfold_misuse_test(scriblet NarrowStringLiteral scriblet_narrow_literal.cpp)
