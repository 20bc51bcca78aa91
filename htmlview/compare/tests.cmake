# The comparison script's own checks as a ctest test of the native builds:
# no chromium, wine or network (COMPARE_BROWSER=1 by hand adds those).
# Included from the tests' CMakeLists, after enable_testing().
if(NOT WIN32)
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_Interpreter_FOUND)
    add_test(NAME htmlview_compare_script
             COMMAND ${CMAKE_COMMAND} -E env PYTHONDONTWRITEBYTECODE=1 COMPARE_BROWSER=0
                     ${Python3_EXECUTABLE} -m unittest compare_test
             WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
  endif()
endif()
