# Helpers shared by the folder CMakeLists.
include(Layers)
#
# ebook_module(<target> [WIN32_ONLY] [LINKS libs...] [PRIVATE_LINKS libs...]
#              [WIN32_LINKS libs...])
#   A static library of the *.cpp files of the calling folder. Files named
#   *_win.cpp hold Win32 code and are compiled only in the win32 build,
#   files named *_posix.cpp only in the native one; a WIN32_ONLY module is
#   not built natively at all. LINKS are the modules its headers use (its
#   users may use them too); PRIVATE_LINKS and WIN32_LINKS only its sources
#   use. The layer check holds every include to these (Layers.cmake).
function(ebook_module name)
  cmake_parse_arguments(M "WIN32_ONLY" "" "LINKS;PRIVATE_LINKS;WIN32_LINKS" ${ARGN})
  if(M_WIN32_ONLY AND NOT WIN32)
    return()
  endif()
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(portable ${all})
  list(FILTER portable EXCLUDE REGEX "_(win|posix)\\.cpp$")
  set(sources ${portable})
  set(platform ${all})
  if(WIN32)
    list(FILTER platform INCLUDE REGEX "_win\\.cpp$")
  else()
    list(FILTER platform INCLUDE REGEX "_posix\\.cpp$")
  endif()
  list(APPEND sources ${platform})
  if(NOT sources)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${M_LINKS})
    if(WIN32)
      target_link_libraries(${name} INTERFACE ${M_WIN32_LINKS})
    endif()
    ebook_layer(${name})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  ebook_layer(${name})
  target_link_libraries(${name} PUBLIC ${M_LINKS} PRIVATE ${M_PRIVATE_LINKS})
  if(WIN32)
    target_link_libraries(${name} PRIVATE ${M_WIN32_LINKS})
  endif()
endfunction()

# ebook_fuzz(<target> <source> LINKS libs...): a libFuzzer target, built
# only when EBOOK_FUZZ is on. Its seed corpus is the folder <source>.corpus
# beside the source, when there is one; scripts/test runs each briefly.
function(ebook_fuzz name src)
  if(NOT EBOOK_FUZZ)
    return()
  endif()
  cmake_parse_arguments(M "" "" "LINKS" ${ARGN})
  add_executable(${name} ${src})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${M_LINKS})
  get_filename_component(dir ${src} DIRECTORY)
  get_filename_component(base ${src} NAME_WE)
  set_property(GLOBAL APPEND PROPERTY EBOOK_FUZZ_TARGETS
    "${name}|${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${base}.corpus")
endfunction()

# ebook_bench(<target> sources... LINKS libs...): a Google Benchmark program,
# built natively when EBOOK_BENCH is on.
function(ebook_bench name)
  if(NOT EBOOK_BENCH OR WIN32 OR EBOOK_FUZZ)
    return()
  endif()
  cmake_parse_arguments(M "" "" "LINKS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${M_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${M_LINKS})
endfunction()
