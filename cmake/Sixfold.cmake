# Shared build rules for the basis layer and the six libraries.

# The instruction-set baseline, exported to users' targets: the trie counts
# bits on every level, and without POPCNT each count is a library call.
if(NOT TARGET sixfold_arch)
  add_library(sixfold_arch INTERFACE)
  if(NOT SIXFOLD_BASELINE_ARCH AND CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    target_compile_options(sixfold_arch INTERFACE -march=x86-64-v2)
  endif()
  install(TARGETS sixfold_arch EXPORT basisTargets)
endif()

set(SIXFOLD_WARNINGS -Wall -Wextra -Wpedantic -Werror)
# GCC 12's maybe-uninitialized analysis takes moves of a deferred value (a
# std::variant holding a counted handle) for reads of uninitialised memory,
# under some optimisation levels and inlining decisions and not others: a
# false alarm that wanders from file to file as code changes (the sanitizer
# build at -O1 meets different ones from the -O2 build). The warning is off
# for GCC here; the public headers keep their local suppressions for users
# who build with it on.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND SIXFOLD_WARNINGS -Wno-maybe-uninitialized)
endif()

# What the test programs and the examples (which the suite runs) compile
# with: the warnings, then SIXFOLD_TEST_OPTIONS (the tests) or
# SIXFOLD_EXAMPLE_OPTIONS (the examples), which come after the build type's
# flags and so can change the optimisation or the debug information of these
# programs alone (the libraries keep the build type's, and so do the
# benchmarks when they are built for measuring).
# The presets set them; docs/ARCHITECTURE.md, "Build and tests", has the
# figures.
set(SIXFOLD_TEST_OPTIONS "" CACHE STRING
  "Compile options for the test programs, after the build type's (e.g. -O0 or -g0)")
set(SIXFOLD_EXAMPLE_OPTIONS "${SIXFOLD_TEST_OPTIONS}" CACHE STRING
  "Compile options for the examples, after the build type's (default: SIXFOLD_TEST_OPTIONS)")
separate_arguments(sixfold_test_options UNIX_COMMAND "${SIXFOLD_TEST_OPTIONS}")
separate_arguments(sixfold_example_options UNIX_COMMAND "${SIXFOLD_EXAMPLE_OPTIONS}")
set(SIXFOLD_TEST_FLAGS ${SIXFOLD_WARNINGS} ${sixfold_test_options})
set(SIXFOLD_EXAMPLE_FLAGS ${SIXFOLD_WARNINGS} ${sixfold_example_options})

# Whether AddressSanitizer or ThreadSanitizer keeps the allocator: then no
# program can replace malloc to count or fail allocations, and the test
# programs that do (basis's alloc_tests, hashgrove's update probes) are left
# out of the build, since every one of their tests would skip.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=[^ ]*(address|thread)")
  set(SIXFOLD_SANITIZER_ALLOCATOR ON)
else()
  set(SIXFOLD_SANITIZER_ALLOCATOR OFF)
endif()

# sixfold_library(<name> [HIDDEN] [DEPENDS <lib>...])
# Builds lib<name>.so from src/*.cpp and src/*.c, publishes include/, installs
# headers, library and a CMake package so users can find_package(<name>).
# HIDDEN hides every symbol not marked for export.
function(sixfold_library name)
  cmake_parse_arguments(ARG "HIDDEN" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  if(NOT srcs)
    set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} SHARED ${srcs})
  add_library(${name}::${name} ALIAS ${name})
  # SIXFOLD_UNITY_LIBRARIES: the sources compile as one unit, in half the
  # time (the sanitizer build's libraries, 34 CPU s against 64). Off by
  # default: a unit per source is how users build the libraries, and it
  # shows a source that leans on another's includes.
  if(SIXFOLD_UNITY_LIBRARIES)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  endif()
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(${name} PUBLIC cxx_std_20)
  target_compile_options(${name} PRIVATE ${SIXFOLD_WARNINGS})
  # A library's calls to its own exported functions go straight to them, not
  # through the PLT (clang does so by default): no library here supports
  # replacing its functions by symbol interposition.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -fno-semantic-interposition)
  endif()
  if(name STREQUAL "basis")
    target_link_libraries(${name} PUBLIC sixfold_arch)
  else()
    target_link_libraries(${name} PUBLIC basis::basis)
  endif()
  foreach(dep IN LISTS ARG_DEPENDS)
    target_link_libraries(${name} PUBLIC ${dep}::${dep})
  endforeach()
  set_target_properties(${name} PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
    EXPORT_NAME ${name})
  # Installed, a library finds the project's libraries it needs in its own
  # folder: a program linked with --as-needed names only the libraries it
  # calls, and its own run path does not serve the libraries those bring in.
  # The build tree keeps CMake's absolute paths to the other targets' folders.
  # basis needs none of the project's libraries; a run path for it would also
  # leave its build-tree copy with CMake's padding of empty entries, which
  # the loader reads as the current directory.
  if(NOT name STREQUAL "basis")
    set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()
  if(ARG_HIDDEN)
    set_target_properties(${name} PROPERTIES
      C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON)
  endif()

  install(TARGETS ${name} EXPORT ${name}Targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/include)
    install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  endif()
  install(EXPORT ${name}Targets NAMESPACE ${name}::
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/${name})
  set(SIXFOLD_PACKAGE_NAME ${name})
  if(name STREQUAL "basis")
    set(SIXFOLD_PACKAGE_DEPENDS "")
  else()
    set(SIXFOLD_PACKAGE_DEPENDS basis ${ARG_DEPENDS})
  endif()
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/PackageConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/${name}Config.cmake
    INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/${name})
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/${name}ConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}Config.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/${name}ConfigVersion.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/${name})
endfunction()

# sixfold_tests(<name> [LIBS <extra>...] [OWN_UNITS <file>...] [LIBRARY_UNITS <file>...]
#               [BATCH_SIZE <n>])
# One GoogleTest program <name>_tests from tests/*.cpp (and tests/*.c),
# with RapidCheck, whose suites CTest runs as <name>.<Suite> with the label
# <name> (sixfold_test_suites): suite names repeat across the libraries, and
# CTest sets a property on every test of a name, so unprefixed names would
# mix the labels.
#
# With SIXFOLD_UNITY_TESTS (the default) the files compile in unity batches of
# SIXFOLD_UNITY_BATCH_SIZE: a batch instantiates and optimises once the
# templates its files share (hashgrove's maps of one key type: half the
# compile time), in two to three times a file's memory. Any file may land
# in a batch with any other of its program, so the files of one program must
# not share a file-local name: each keeps its helpers in a namespace named
# after the file, or gives them names of its own.
# OWN_UNITS (paths relative to the library's folder) compile alone: files
# that interpose symbols or define names the others must not see, and files
# so heavy that a batch holding one would end the build alone on one core.
# LIBRARY_UNITS (paths relative to the library's folder) compile as the
# library does, with the build type's flags and not SIXFOLD_TEST_OPTIONS: a
# file that compiles the library's own internal code for the tests to call
# in bulk, so that they run the code the library ships, at its speed.
# BATCH_SIZE overrides SIXFOLD_UNITY_BATCH_SIZE for a program whose files
# are heavy to compile (model tests, nested instantiations): smaller batches
# cost a few seconds of header parsing each and keep every core busy to the
# end of the build instead of leaving one batch running alone.
function(sixfold_tests name)
  if(NOT SIXFOLD_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "BATCH_SIZE" "LIBS;OWN_UNITS;LIBRARY_UNITS" ${ARGN})
  set(batch ${SIXFOLD_UNITY_BATCH_SIZE})
  if(ARG_BATCH_SIZE)
    set(batch ${ARG_BATCH_SIZE})
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.c)
  if(NOT srcs)
    return()
  endif()
  # The C files (calls through a C header) compile apart: the header the
  # programs share is C++ only.
  set(c_srcs ${srcs})
  list(FILTER c_srcs INCLUDE REGEX "\\.c$")
  list(FILTER srcs EXCLUDE REGEX "\\.c$")
  set(library_srcs)
  foreach(unit IN LISTS ARG_LIBRARY_UNITS)
    list(APPEND library_srcs ${CMAKE_CURRENT_SOURCE_DIR}/${unit})
  endforeach()
  list(REMOVE_ITEM srcs ${library_srcs})
  add_executable(${name}_tests ${srcs})
  if(library_srcs)
    add_library(${name}_library_tests OBJECT ${library_srcs})
    target_compile_options(${name}_library_tests PRIVATE ${SIXFOLD_WARNINGS})
    target_include_directories(${name}_library_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${name}_library_tests PRIVATE ${name}::${name})
    target_link_libraries(${name}_tests PRIVATE ${name}_library_tests)
  endif()
  if(c_srcs)
    add_library(${name}_c_tests OBJECT ${c_srcs})
    target_compile_options(${name}_c_tests PRIVATE ${SIXFOLD_TEST_FLAGS})
    target_link_libraries(${name}_c_tests PRIVATE ${name}::${name})
    target_link_libraries(${name}_tests PRIVATE ${name}_c_tests)
  endif()
  if(SIXFOLD_UNITY_TESTS)
    set_target_properties(${name}_tests PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
      UNITY_BUILD_BATCH_SIZE ${batch})
    foreach(own IN LISTS ARG_OWN_UNITS)
      set_source_files_properties(${own} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
  endif()
  target_compile_options(${name}_tests PRIVATE ${SIXFOLD_TEST_FLAGS})
  target_include_directories(${name}_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(${name}_tests PRIVATE ${name}::${name} ${ARG_LIBS}
    GTest::gtest GTest::gtest_main rapidcheck rapidcheck_gtest)
  # CTest starts the program once per suite. Linked at a fixed address, it
  # starts without relocating its own data: a sanitizer build's basis_tests
  # holds over a million relative relocations, a third of its start-up.
  target_link_options(${name}_tests PRIVATE -no-pie)
  # GoogleTest and RapidCheck, which every batch includes, parsed once for
  # all the test programs (sixfold_test_pch, CMakeLists.txt) instead of once
  # per batch.
  if(SIXFOLD_TEST_PCH)
    target_precompile_headers(${name}_tests REUSE_FROM sixfold_test_pch)
  endif()
  sixfold_test_suites(${name}_tests ${name})
endfunction()

# sixfold_test_suites(<program> <library>)
# CTest runs each GoogleTest suite of <program> as one test, named
# <library>.<Suite> and labelled <library>: the program starts once per suite,
# not once per test. Under the sanitizers a start and its first test cost a
# tenth to a quarter of a CPU second of the runtime's own work (its tables,
# the leak check's scan at exit), more than most tests. The suites are read
# from the program as ctest starts (cmake/TestSuites.cmake), so a suite added
# needs no new configure.
function(sixfold_test_suites program library)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${program}_suites.cmake)
  file(GENERATE OUTPUT ${script} CONTENT
"set(sixfold_program [==[$<TARGET_FILE:${program}>]==])
set(sixfold_library [==[${library}]==])
set(sixfold_suite_list [==[${CMAKE_CURRENT_BINARY_DIR}/${program}_suite_list.cmake]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/TestSuites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# sixfold_bench(<name> [SMOKE_ARGS <arg>...])
# A Google Benchmark program <name>_bench from bench/*.cpp. With tests on, a
# short smoke run of it joins the suite.
function(sixfold_bench name)
  cmake_parse_arguments(ARG "" "" "SMOKE_ARGS;LIBS" ${ARGN})
  if(NOT benchmark_FOUND OR NOT (SIXFOLD_BUILD_BENCH OR (SIXFOLD_BUILD_TESTS AND SIXFOLD_BENCH_SMOKE)))
    return()
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name}_bench ${srcs})
  # Built for measuring (SIXFOLD_BUILD_BENCH), a benchmark keeps the build
  # type's flags; built only for its smoke run, it is one more test program
  # and compiles as they do (at -Og, half the time, in the default preset).
  if(SIXFOLD_BUILD_BENCH)
    target_compile_options(${name}_bench PRIVATE ${SIXFOLD_WARNINGS})
  else()
    target_compile_options(${name}_bench PRIVATE ${SIXFOLD_TEST_FLAGS})
  endif()
  target_include_directories(${name}_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(${name}_bench PRIVATE ${name}::${name} ${ARG_LIBS} benchmark::benchmark)
  if(SIXFOLD_BUILD_TESTS)
    add_test(NAME ${name}.BenchmarkSmokeRun
      COMMAND ${name}_bench --benchmark_min_time=0.001 ${ARG_SMOKE_ARGS})
    set_tests_properties(${name}.BenchmarkSmokeRun PROPERTIES LABELS "bench;${name}")
  endif()
endfunction()
