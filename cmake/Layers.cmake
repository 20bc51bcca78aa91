# Layers: every folder may include headers only from folders below it.
#
# A module's folder may include its own headers, those of the modules it
# links (PUBLIC or PRIVATE) and, through them, of what those export
# (their PUBLIC links). Nothing else, and the links between modules may
# not form a cycle. ebook_check_layers() works this out from the targets
# once they are all defined, refuses a cycle at configure time, and adds a
# build step (layer_check) that reads every #include "x/y.h" of the
# modules' folders and fails the build on one that reaches outside.
# Tests, benchmarks and fuzz targets live in subfolders or tests/ and
# may use anything.

# ebook_layer(<target>): take part in the check (ebook_module does this).
function(ebook_layer target)
  set_property(GLOBAL APPEND PROPERTY EBOOK_LAYER_TARGETS ${target})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(TARGET ${target} PROPERTY EBOOK_FOLDER ${folder})
endfunction()

function(_ebook_layer_links target out)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(links ${target} LINK_LIBRARIES)
  endif()
  set(r)
  get_property(all GLOBAL PROPERTY EBOOK_LAYER_TARGETS)
  foreach(l IN LISTS links)
    if(l IN_LIST all)
      list(APPEND r ${l})
    endif()
  endforeach()
  set(${out} ${r} PARENT_SCOPE)
endfunction()

# What a target's headers hand on: its folder and its PUBLIC links'.
function(_ebook_layer_exports target out)
  get_target_property(folder ${target} EBOOK_FOLDER)
  set(r ${folder})
  get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
  get_property(all GLOBAL PROPERTY EBOOK_LAYER_TARGETS)
  foreach(l IN LISTS links)
    if(l IN_LIST all AND NOT l IN_LIST ARGN)
      _ebook_layer_exports(${l} sub ${ARGN} ${target})
      list(APPEND r ${sub})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES r)
  set(${out} ${r} PARENT_SCOPE)
endfunction()

function(_ebook_layer_visit target path)
  if(target IN_LIST path)
    list(APPEND path ${target})
    string(REPLACE ";" " -> " cycle "${path}")
    message(FATAL_ERROR "Layers: the modules' links form a cycle: ${cycle}")
    return()
  endif()
  get_property(done GLOBAL PROPERTY EBOOK_LAYER_DONE)
  if(target IN_LIST done)
    return()
  endif()
  list(APPEND path ${target})
  _ebook_layer_links(${target} links)
  foreach(l IN LISTS links)
    _ebook_layer_visit(${l} "${path}")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY EBOOK_LAYER_DONE ${target})
endfunction()

function(ebook_check_layers)
  get_property(targets GLOBAL PROPERTY EBOOK_LAYER_TARGETS)
  set(table "")
  set(depends)
  foreach(t IN LISTS targets)
    _ebook_layer_visit(${t} "")
    get_target_property(folder ${t} EBOOK_FOLDER)
    _ebook_layer_links(${t} links)
    set(allowed ${folder})
    foreach(l IN LISTS links)
      _ebook_layer_exports(${l} sub)
      list(APPEND allowed ${sub})
    endforeach()
    list(REMOVE_DUPLICATES allowed)
    string(REPLACE ";" "," allowed "${allowed}")
    string(APPEND table "${t}|${folder}|${allowed}\n")
    file(GLOB sources ${PROJECT_SOURCE_DIR}/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    list(APPEND depends ${sources})
  endforeach()
  set(table_file ${CMAKE_BINARY_DIR}/layers.txt)
  file(WRITE ${table_file} "${table}")
  set(stamp ${CMAKE_BINARY_DIR}/layers.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DTABLE=${table_file} -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    DEPENDS ${depends} ${table_file} ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMENT "Checking that every include stays within its layer"
    VERBATIM)
  add_custom_target(layer_check ALL DEPENDS ${stamp})
endfunction()
