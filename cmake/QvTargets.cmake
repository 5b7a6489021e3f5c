# The program's libraries and tests.
#
# Every library names its layer; a library links only libraries of its own
# layer or below, and only the window layer links Qt's GUI:
#   platform     shell/core, shell/db, shell/net, shell/security
#   application  shell/schema: the schema (record, plan, commands, catalogue, views);
#                shell/app: the connection and shared data modules, the program's start
#   logic        one library per subsystem folder (documents, mydata, providers, ...)
#   print        drawing reports: the report engine and the printing of documents,
#                which link Qt Gui (painting, PDF) but never widgets or printers
#   ui           the shell's windows and one <subsystem>_ui library per ui/ folder
# The composition root (program/) sits above them all. qv_check_layers(), run
# once every library is declared, refuses a library that breaks these rules;
# the test layers_includes refuses an include of a library that is not linked.

get_filename_component(QV_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

set(QV_LAYERS platform application logic print ui)
set(QV_GUI_LIBRARIES Qt6::Gui Qt6::Widgets Qt6::PrintSupport Qt6::Charts Qt6::OpenGL Qt6::OpenGLWidgets)

# The sources of a library or a test are compiled in batches of this many, each
# batch as one file (CMake's unity build): the heavy headers every source
# includes (Qt, the JSON library, GoogleTest) are then read once per batch
# instead of once per file, which more than halves a cold build. Names private
# to a source (anonymous namespace, static) must therefore be unique within
# their library or test: a clash fails the compile.
set(QV_UNITY_BATCH_SIZE 8 CACHE STRING "Sources of a library or a test compiled together as one file")

# Refuses what a helper was given beside its keywords. A misspelt keyword
# after a list keyword would join that list: a word in capitals among file
# and library names is taken for such a keyword.
function(qv_refuse_unknown_arguments function unparsed)
  set(unknown ${unparsed})
  foreach(value IN LISTS ARGN)
    if(value MATCHES "^[A-Z][A-Z0-9_]*$")
      list(APPEND unknown ${value})
    endif()
  endforeach()
  if(unknown)
    message(FATAL_ERROR "${function}: unknown arguments: ${unknown}")
  endif()
endfunction()

# One static library, compiled in unity batches (QV_UNITY_BATCH_SIZE); it has no
# precompiled header: a batch reads its headers once, and a precompiled header
# per library cost more to build and to load than it saved.
#   qv_add_subsystem(<name> LAYER <layer> SOURCES <files...> [LIBS <libraries...>])
function(qv_add_subsystem name)
  cmake_parse_arguments(ARG "" "LAYER" "SOURCES;LIBS" ${ARGN})
  qv_refuse_unknown_arguments(qv_add_subsystem "${ARG_UNPARSED_ARGUMENTS}" ${ARG_SOURCES} ${ARG_LIBS})
  if(ARG_KEYWORDS_MISSING_VALUES)
    message(FATAL_ERROR "qv_add_subsystem(${name}): no value after ${ARG_KEYWORDS_MISSING_VALUES}")
  endif()
  if(NOT ARG_LAYER IN_LIST QV_LAYERS)
    message(FATAL_ERROR "qv_add_subsystem(${name}): LAYER must be one of ${QV_LAYERS}, not '${ARG_LAYER}'")
  endif()
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "qv_add_subsystem(${name}): no SOURCES")
  endif()

  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${QV_ROOT})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QV_UNITY_BATCH_SIZE})
  if(NOT ARG_LAYER STREQUAL "ui")
    # Qt's widget and GUI headers all include their module's global header
    # first; these stand-ins stop the compile there.
    target_include_directories(${name} BEFORE PRIVATE ${QV_ROOT}/cmake/no-widgets)
    if(NOT ARG_LAYER STREQUAL "print")
      target_include_directories(${name} BEFORE PRIVATE ${QV_ROOT}/cmake/no-gui)
    endif()
  endif()

  # Where its sources lie: every header and source in these folders is its own.
  set(dirs "")
  foreach(source IN LISTS ARG_SOURCES)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(GET path PARENT_PATH dir)
    cmake_path(RELATIVE_PATH dir BASE_DIRECTORY ${QV_ROOT})
    list(APPEND dirs ${dir})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  set_target_properties(${name} PROPERTIES QV_LAYER ${ARG_LAYER} QV_DIRS "${dirs}" QV_LIBS "${ARG_LIBS}")
  set_property(GLOBAL APPEND PROPERTY QV_LIBRARIES ${name})
endfunction()

# A GoogleTest executable whose cases CTest lists when it runs (not at build
# time), so `ctest -j` spreads them over the cores. Its sources are compiled in
# unity batches over the test kit's precompiled header (GoogleTest, Qt, JSON).
#   qv_add_test(<name> SOURCES <files...> [LIBS <libraries...>])
function(qv_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  qv_refuse_unknown_arguments(qv_add_test "${ARG_UNPARSED_ARGUMENTS}" ${ARG_SOURCES} ${ARG_LIBS})
  if(ARG_KEYWORDS_MISSING_VALUES)
    message(FATAL_ERROR "qv_add_test(${name}): no value after ${ARG_KEYWORDS_MISSING_VALUES}")
  endif()
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "qv_add_test(${name}): no SOURCES")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE qv_testkit ${ARG_LIBS} Qt6::Test GTest::gtest GTest::gmock)
  target_precompile_headers(${name} REUSE_FROM qv_testkit)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QV_UNITY_BATCH_SIZE})
  # A fixture in an anonymous namespace is fine in a source of its own; in a
  # batch GCC would warn for each of its tests.
  target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  # The moc file of a test is empty (its sources include their own .moc): with
  # the precompiled header it would cost as much as a test source.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()

# Everything a target links, directly or through other targets, by name.
function(_qv_link_closure target out)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      list(APPEND seen ${aliased})
      list(APPEND queue ${aliased})
    endif()
    get_target_property(imported ${current} IMPORTED)
    set(links "")
    if(NOT imported)
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      # Generator expressions cannot be followed here; plain names can.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(link MATCHES "\\$<" OR link IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${link})
      list(APPEND queue ${link})
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Refuses a library that links one of a higher layer or, below the window
# layer, Qt's GUI; writes the folders each library may include from, for the
# test layers_includes.
function(qv_check_layers)
  get_property(libraries GLOBAL PROPERTY QV_LIBRARIES)
  set(map "")
  foreach(lib IN LISTS libraries)
    get_target_property(layer ${lib} QV_LAYER)
    list(FIND QV_LAYERS ${layer} rank)
    _qv_link_closure(${lib} closure)
    set(allowed "")
    foreach(dep IN LISTS closure)
      get_property(isQv GLOBAL PROPERTY QV_LIBRARIES)
      if(dep IN_LIST isQv)
        get_target_property(depLayer ${dep} QV_LAYER)
        list(FIND QV_LAYERS ${depLayer} depRank)
        if(depRank GREATER rank)
          message(FATAL_ERROR "${lib} (${layer}) links ${dep} of the higher layer ${depLayer}")
        endif()
        get_target_property(depDirs ${dep} QV_DIRS)
        list(APPEND allowed ${depDirs})
      elseif(layer STREQUAL "print" AND dep IN_LIST QV_GUI_LIBRARIES AND NOT dep STREQUAL "Qt6::Gui")
        message(FATAL_ERROR "${lib} (${layer}) links ${dep}: drawing libraries link Qt Gui only")
      elseif(NOT layer STREQUAL "ui" AND NOT layer STREQUAL "print" AND dep IN_LIST QV_GUI_LIBRARIES)
        message(FATAL_ERROR "${lib} (${layer}) links ${dep}: only the window libraries may link Qt's GUI")
      endif()
    endforeach()
    get_target_property(dirs ${lib} QV_DIRS)
    list(APPEND allowed ${dirs})
    list(REMOVE_DUPLICATES allowed)
    list(JOIN dirs "," dirsText)
    list(JOIN allowed "," allowedText)
    string(APPEND map "${lib}|${dirsText}|${allowedText}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/qv_layers.txt "${map}")
endfunction()
