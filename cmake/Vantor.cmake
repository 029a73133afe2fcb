# Project-wide compile settings and the two helpers every folder uses:
# vantor_library(<name> [DEPS <targets>...] [SYSTEM <targets>...])
#   one static library made of the .cpp files in the current folder (and its
#   subfolders that have no CMakeLists.txt of their own);
# vantor_tests(<name> [LIBS <targets>...] [SOURCES <files>...] [READERS] [THREADS])
#   one GoogleTest program of the .cpp files directly in the current folder (or of the files
#   SOURCES names); READERS marks tests of readers of outside files, which also run in the
#   sanitizer build, THREADS tests of code shared between threads, which also run in the
#   ThreadSanitizer build.

add_library(vantor_options INTERFACE)
target_include_directories(vantor_options INTERFACE ${PROJECT_SOURCE_DIR}/src)
target_compile_options(vantor_options INTERFACE
  -Wall -Wextra -Werror -ffp-contract=off -fno-fast-math)
if(VANTOR_FUZZ)
  # Coverage for libFuzzer in every library; only the fuzz targets link its driver.
  target_compile_options(vantor_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  # The scene targets compile the whole program with clang, whose -Wall adds checks the GCC
  # build, which holds the warnings, does not make: hidden overloads, missing override
  # markers, unused private fields, bitwise operators on booleans.
  target_compile_options(vantor_options INTERFACE -Wno-overloaded-virtual -Wno-inconsistent-missing-override
    -Wno-unused-private-field -Wno-bitwise-instead-of-logical -Wno-delete-non-abstract-non-virtual-dtor)
  target_link_options(vantor_options INTERFACE -fsanitize=address,undefined)
elseif(VANTOR_SANITIZE)
  target_compile_options(vantor_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(vantor_options INTERFACE -fsanitize=address,undefined)
elseif(VANTOR_TSAN)
  target_compile_options(vantor_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(vantor_options INTERFACE -fsanitize=thread)
endif()

function(vantor_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SYSTEM" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE nested LIST_DIRECTORIES false ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(list_file ${nested})
    get_filename_component(dir ${list_file} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${dir}/")
  endforeach()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC vantor_options ${ARG_DEPS} PRIVATE ${ARG_SYSTEM})
endfunction()

function(vantor_tests name)
  cmake_parse_arguments(ARG "READERS;THREADS" "" "LIBS;SOURCES" ${ARGN})
  if((VANTOR_SANITIZE AND NOT ARG_READERS) OR (VANTOR_TSAN AND NOT ARG_THREADS))
    return()
  endif()
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE vantor_options ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # One label per program: a list would not survive the test discovery's argument passing.
  set(label unit)
  if(ARG_READERS)
    set(label readers)
  elseif(ARG_THREADS)
    set(label threads)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} PROPERTIES LABELS ${label} TIMEOUT 300)
endfunction()
