# Common compile settings and helpers for the project's targets.

# Warnings and sanitizers apply to our own targets only, never to third-party code.
add_library(odyssa_options INTERFACE)
target_compile_options(odyssa_options INTERFACE
  -Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> -Wnon-virtual-dtor
  -Woverloaded-virtual
  $<$<BOOL:${ODYSSA_WERROR}>:-Werror>)
target_compile_definitions(odyssa_options INTERFACE
  QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER)
if(ODYSSA_FUZZ)
  # Coverage for libFuzzer in all of our code, not only in the fuzz targets' own files.
  target_compile_options(odyssa_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
if(ODYSSA_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(odyssa_options INTERFACE ${_san})
  target_link_options(odyssa_options INTERFACE ${_san})
endif()

# odyssa_library(<name> SOURCES ... [LIBS ...])
# One static library per subsystem folder; its headers are included as "<folder>/<Header>.h"
# relative to the repository root.
function(odyssa_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE odyssa_options)
endfunction()

# odyssa_test(<name> LABELS ... SOURCES ... LIBS ... [GUI])
# One GoogleTest executable; GUI tests get a QApplication on the offscreen platform (the test
# main sets QT_QPA_PLATFORM and points the user folders at a temporary folder).
function(odyssa_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    set(_main test_main_gui)
  else()
    set(_main test_main_core)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${_main} GTest::gtest GTest::gmock odyssa_options)
  # Labels are set on the folder (they reach every test in it and in its subfolders): the
  # discovered tests' own properties cannot carry a list.
  set_property(DIRECTORY APPEND PROPERTY LABELS ${ARG_LABELS})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()

# odyssa_bench(<name> SOURCES ... LIBS ...)
# One Google Benchmark executable; all of them land in <build>/bench, where `make bench` runs
# every *_bench it finds.
function(odyssa_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark odyssa_options)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
