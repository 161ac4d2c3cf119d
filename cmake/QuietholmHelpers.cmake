# Shared build helpers. Every folder with a CMakeLists.txt under src/, tests/, bench/ and fuzz/
# is picked up by qh_add_subdirectories, so a new module needs no edit elsewhere.

# GCC 12 reports -Wrestrict inside std::string concatenation at -O3 where no overlap exists
# (a known false positive of that release); it stays a warning there, not an error.
set(QH_WARNINGS -Wall -Wextra -Werror $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-error=restrict>)

if(QH_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(QH_SANITIZE_THREAD)
  if(QH_SANITIZE)
    message(FATAL_ERROR "QH_SANITIZE_THREAD and QH_SANITIZE cannot be combined")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(QH_FUZZ)
  # Coverage for libFuzzer in every library the fuzzers link.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Adds every immediate sub-folder of the current source folder that has a CMakeLists.txt.
function(qh_add_subdirectories)
  file(GLOB _children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _children)
  foreach(_child IN LISTS _children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endfunction()

# qh_add_library(name SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
function(qh_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${QH_WARNINGS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# qh_add_executable(name SOURCES ... [DEPS ...])
function(qh_add_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${QH_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# qh_add_test(name SOURCES ... [DEPS ...] [LABELS ...] [TIMEOUT seconds]); label "threads" for suites with threads of their own
# One GoogleTest executable registered with CTest; tests run with the source tree as a fixture root.
function(qh_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${QH_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QH_SOURCE_DIR=${PROJECT_SOURCE_DIR};QH_BINARY_DIR=${PROJECT_BINARY_DIR}")
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  # Suites labelled "threads" also run under ThreadSanitizer; this target builds just them.
  if("threads" IN_LIST ARG_LABELS)
    if(NOT TARGET qh_threaded_tests)
      add_custom_target(qh_threaded_tests)
    endif()
    add_dependencies(qh_threaded_tests ${name})
  endif()
endfunction()

# qh_add_bench(name SOURCES ... [DEPS ...])
function(qh_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${QH_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/bench ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()

# qh_add_fuzzer(name SOURCES ... [DEPS ...] [MAX_LEN bytes] [LARGE_SEEDS json|text] [SEED_PREFIX hex])
# The folder's seeds/ and, with LARGE_SEEDS, large seeds made at build time (deep nesting, a
# megabyte of text) after SEED_PREFIX. With QH_FUZZ (clang): a libFuzzer program, listed in
# fuzzers.txt for scripts/fuzz.sh with its input limit and dictionary. Otherwise: a program that
# runs every seed once, registered as the test <name>_seeds.
function(qh_add_fuzzer name)
  cmake_parse_arguments(ARG "" "MAX_LEN;LARGE_SEEDS;SEED_PREFIX" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_MAX_LEN)
    set(ARG_MAX_LEN 65536)
  endif()
  set(_seed_dirs ${CMAKE_CURRENT_SOURCE_DIR}/seeds)
  if(ARG_LARGE_SEEDS)
    set(_large ${PROJECT_BINARY_DIR}/fuzz-seeds/${name})
    add_custom_command(OUTPUT ${_large}/.made
      COMMAND qh_fuzz_seeds ${_large} ${ARG_LARGE_SEEDS} ${ARG_SEED_PREFIX}
      COMMAND ${CMAKE_COMMAND} -E touch ${_large}/.made
      DEPENDS qh_fuzz_seeds
      COMMENT "Large seeds for ${name}")
    add_custom_target(${name}_large_seeds DEPENDS ${_large}/.made)
    list(APPEND _seed_dirs ${_large})
  endif()
  if(QH_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -g)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    file(GLOB _dict ${CMAKE_CURRENT_SOURCE_DIR}/*.dict)
    string(REPLACE ";" "," _dirs "${_seed_dirs}")
    file(APPEND ${PROJECT_BINARY_DIR}/fuzzers.txt "${name} ${CMAKE_CURRENT_BINARY_DIR}/${name} ${ARG_MAX_LEN} ${_dirs} ${_dict}\n")
  else()
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp)
    target_compile_options(${name} PRIVATE ${QH_WARNINGS})
    add_test(NAME ${name}_seeds COMMAND ${name} ${_seed_dirs})
    set_tests_properties(${name}_seeds PROPERTIES TIMEOUT 300 LABELS seeds)
  endif()
  if(ARG_LARGE_SEEDS)
    add_dependencies(${name} ${name}_large_seeds)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/fuzz ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()
