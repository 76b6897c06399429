# Helpers shared by the subsystem folders.
#
# lumora_add_library(<name> [SUBDIRS dir...] [EXCLUDE file...] [DEPENDS target...])
#   One static library from every source file of the current folder (and the
#   given sub-folders). Forms (.ui) and resources (.qrc) are compiled by
#   AUTOUIC/AUTORCC.
#   Headers are included by their path from the project root ("app/base/
#   settings.h"), but a library publishes only its own folder: its include
#   root in the build tree holds just a link at that path. A header of a
#   library that is not declared in DEPENDS does not compile.
function(lumora_add_library name)
  cmake_parse_arguments(ARG "" "" "SUBDIRS;EXCLUDE;DEPENDS" ${ARGN})
  set(patterns "*.cpp" "*.c" "*.h" "*.ui" "*.qrc")
  set(sources)
  set(dirs "")
  foreach(d ${ARG_SUBDIRS})
    list(APPEND dirs "${d}/")
  endforeach()
  foreach(dir "" ${dirs})
    foreach(p ${patterns})
      file(GLOB found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}${p}")
      list(APPEND sources ${found})
    endforeach()
  endforeach()
  foreach(x ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/${x}")
  endforeach()
  set(has_code FALSE)
  foreach(s ${sources})
    if(s MATCHES "\\.(cpp|c)$")
      set(has_code TRUE)
    endif()
  endforeach()
  if(NOT has_code)
    set(stub "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    file(WRITE "${stub}" "// no sources yet\n")
    list(APPEND sources "${stub}")
  endif()
  add_library(${name} STATIC ${sources})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  set(root "${PROJECT_BINARY_DIR}/include/${name}")
  get_filename_component(parent "${root}/${folder}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  if(NOT EXISTS "${root}/${folder}")
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${root}/${folder}" SYMBOLIC)
  endif()
  # Headers that include their generated form headers (ui_*.h) need the
  # library's autogen folder on the users' include path too.
  target_include_directories(${name} PUBLIC "${root}" "${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/include")
  if(ARG_DEPENDS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  endif()
endfunction()

# lumora_add_gtest(<name> LIBS target... [SOURCES file...] [OWN_MAIN])
#   One GoogleTest program from every .cpp of the current folder (or the given
#   sources), linked with the test support library, registered with CTest.
#   OWN_MAIN: the sources bring their own main() (see tests/support/test_env.h).
#   NEEDS_PROGRAM: the tests start the real LumoraEditor binary, whose path
#   they find in LUMORA_EDITOR_BIN, and may have it press a button of its
#   window through the plugin in LUMORA_TEST_PLUGIN_DIR (tests/support).
function(lumora_add_gtest name)
  cmake_parse_arguments(ARG "OWN_MAIN;NEEDS_PROGRAM" "" "LIBS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
  if(ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} lumora_test_env)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} lumora_test_main)
  endif()
  target_compile_definitions(${name} PRIVATE
    LUMORA_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    LUMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(ARG_NEEDS_PROGRAM)
    add_dependencies(${name} LumoraEditor lumora_press_button)
    target_compile_definitions(${name} PRIVATE LUMORA_EDITOR_BIN="$<TARGET_FILE:LumoraEditor>"
      LUMORA_TEST_PLUGIN_DIR="${LUMORA_TEST_PLUGIN_DIR}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120)
endfunction()
