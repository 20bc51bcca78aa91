# The built-in interface pictures: tools/embedgen draws them and writes
# embed_data.cpp into the build tree, which joins reader_imaging.
#
# The generator must run on the build machine. In the native builds it is
# the target embedgen of tools/embedgen. In a cross build (win32) that
# folder is built a second time, as a project of its own with the host's
# g++, through ExternalProject; its binary lands in this build tree.
set(embed_out ${CMAKE_CURRENT_BINARY_DIR}/embed_data.cpp)
set(embed_src ${CMAKE_SOURCE_DIR}/tools/embedgen)
if(CMAKE_CROSSCOMPILING)
  include(ExternalProject)
  set(embed_host_dir ${CMAKE_BINARY_DIR}/host-embedgen)
  set(embed_tool ${embed_host_dir}/embedgen)
  ExternalProject_Add(embedgen_host
    SOURCE_DIR ${embed_src}
    BINARY_DIR ${embed_host_dir}
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Release
               -DCMAKE_TOOLCHAIN_FILE= -UCMAKE_TOOLCHAIN_FILE
    BUILD_BYPRODUCTS ${embed_tool}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
  set(embed_dep embedgen_host ${embed_tool})
else()
  set(embed_tool $<TARGET_FILE:embedgen>)
  set(embed_dep embedgen)
endif()
add_custom_command(OUTPUT ${embed_out}
  COMMAND ${embed_tool} ${embed_out}
  DEPENDS ${embed_dep} ${embed_src}/embedgen.cpp
  COMMENT "Drawing the interface pictures (embedgen)"
  VERBATIM)
target_sources(reader_imaging PRIVATE ${embed_out})
