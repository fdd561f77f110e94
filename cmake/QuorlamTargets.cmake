# Compiler settings shared by every target of the project, and the two helpers that
# turn a folder into a library or a test program.

add_library(ql_options INTERFACE)
target_compile_options(ql_options INTERFACE -Wall -Wextra -ffp-contract=off)
# GCC 12's SLP vectorizer turns two neighbouring double -> float -> double roundings into a
# plain copy, so map coordinates stored as f32 would keep digits they do not have.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(ql_options INTERFACE -fno-tree-slp-vectorize)
endif()
if(QL_WERROR)
  target_compile_options(ql_options INTERFACE -Werror)
endif()
if(QL_SANITIZE)
  target_compile_options(ql_options INTERFACE
    -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  target_link_options(ql_options INTERFACE -fsanitize=address,undefined,float-cast-overflow)
  # The instrumentation hides initialisations from GCC's flow analysis (std::regex, std::function
  # members); the release build keeps the warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(ql_options INTERFACE -Wno-maybe-uninitialized)
  endif()
endif()

# Fuzz builds instrument every library for libFuzzer; the targets themselves add its main.
if(QL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QL_FUZZ needs clang (CXX=clang++)")
  endif()
  target_compile_options(ql_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  target_link_options(ql_options INTERFACE -fsanitize=address,undefined,float-cast-overflow)
endif()

# ql_add_library(<name> [DEPS <targets>...]): a static library from src/*.cpp of the
# current folder with its public headers in include/.
function(ql_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(NOT sources)
    # A library whose first sources have not arrived yet still offers its headers.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name}
    PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ql_options)
endfunction()

# ql_add_test_suite(<name> <folder> [DEPS <targets>...]): one GoogleTest program from
# tests/<folder>/*_test.cpp, registered test by test with CTest.
function(ql_add_test_suite name folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ql_test_support GTest::gtest_main GTest::gmock ql_options)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "MESA_SHADER_CACHE_DIR=${CMAKE_BINARY_DIR}/mesa-cache")
endfunction()
