# One translation unit per public header, each including just that header, so
# a header that leans on what another one happened to include, or that one
# compiler rejects, fails the build. The headers under `internal/` are not
# checked alone: no user includes them, and every one of them is read by the
# public header that includes it. C headers (*.h) are compiled as C too.
# Each unit is only checked (-fsyntax-only: parsed and its templates
# instantiated as far as the header itself uses them, no code generated), with
# the flags users' targets get (the standard, the instruction-set baseline)
# and the project's warnings; a stamp per unit, with the compiler's list of the
# headers it read, lets a rebuild skip the units whose headers did not change.
# Built with the rest when SIXFOLD_HEADER_CHECK is on; alone with
# `cmake --build <dir> --target sixfold_header_check sixfold_instantiation_check`.

set(SIXFOLD_HEADER_LIBRARIES basis hashgrove juxtor scriblet stampwell tandemory knotloom)
set(check_dir ${CMAKE_BINARY_DIR}/header_check)
set(include_flags)
foreach(lib IN LISTS SIXFOLD_HEADER_LIBRARIES)
  list(APPEND include_flags -I${PROJECT_SOURCE_DIR}/${lib}/include)
endforeach()
get_target_property(arch_flags sixfold_arch INTERFACE_COMPILE_OPTIONS)
if(NOT arch_flags)
  set(arch_flags)
endif()
string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
separate_arguments(cxx_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}}")
separate_arguments(c_flags UNIX_COMMAND "${CMAKE_C_FLAGS} ${CMAKE_C_FLAGS_${build_type}}")

# sixfold_check_unit(<compiler> <flags-list> <unit>): appends the unit's stamp
# to `stamps`.
set(stamps)
macro(sixfold_check_unit compiler flags unit)
  add_custom_command(OUTPUT ${unit}.ok
    COMMAND ${compiler} ${${flags}} ${arch_flags} ${SIXFOLD_WARNINGS} ${include_flags}
      -fsyntax-only -MD -MF ${unit}.d -MT ${unit}.ok ${unit}
    COMMAND ${CMAKE_COMMAND} -E touch ${unit}.ok
    DEPENDS ${unit} DEPFILE ${unit}.d
    COMMENT "Checking ${unit}" VERBATIM)
  list(APPEND stamps ${unit}.ok)
endmacro()

list(APPEND cxx_flags ${CMAKE_CXX20_STANDARD_COMPILE_OPTION})
list(APPEND c_flags ${CMAKE_C11_STANDARD_COMPILE_OPTION})
foreach(lib IN LISTS SIXFOLD_HEADER_LIBRARIES)
  set(inc ${PROJECT_SOURCE_DIR}/${lib}/include)
  file(GLOB_RECURSE headers RELATIVE ${inc} CONFIGURE_DEPENDS ${inc}/*.hpp ${inc}/*.h)
  list(FILTER headers EXCLUDE REGEX "(^|/)internal/")
  foreach(header IN LISTS headers)
    string(MAKE_C_IDENTIFIER ${header} unit)
    file(CONFIGURE OUTPUT ${check_dir}/${unit}.cpp CONTENT "#include <${header}>\n" @ONLY)
    sixfold_check_unit(${CMAKE_CXX_COMPILER} cxx_flags ${check_dir}/${unit}.cpp)
    if(header MATCHES "\\.h$")
      # ISO C wants a declaration in every unit; a header of macros alone has none.
      file(CONFIGURE OUTPUT ${check_dir}/${unit}.c
        CONTENT "#include <${header}>\ntypedef int sixfold_header_check_unit;\n" @ONLY)
      sixfold_check_unit(${CMAKE_C_COMPILER} c_flags ${check_dir}/${unit}.c)
    endif()
  endforeach()
endforeach()
add_custom_target(sixfold_header_check ALL DEPENDS ${stamps})

# Uses of the templates that one compiler instantiates and another rejects
# (a header can pass on its own and still fail there); run once built.
add_executable(sixfold_instantiation_check ${PROJECT_SOURCE_DIR}/tests/instantiation/instantiate.cpp)
target_compile_options(sixfold_instantiation_check PRIVATE ${SIXFOLD_TEST_FLAGS})
target_link_libraries(sixfold_instantiation_check PRIVATE basis::basis hashgrove::hashgrove juxtor::juxtor
  scriblet::scriblet stampwell::stampwell tandemory::tandemory knotloom::knotloom)
add_custom_command(TARGET sixfold_instantiation_check POST_BUILD COMMAND sixfold_instantiation_check VERBATIM)
