# Run as a test: cmake -DQV_LAYER_MAP=<build>/qv_layers.txt -DQV_SOURCE_DIR=<repo> -P CheckIncludes.cmake
#
# Every header and source of a library may include, by its path from the
# repository root, only headers of the folders of that library and of the
# libraries it links (qv_layers.txt, written by qv_check_layers()). An include
# of a higher library, of a subsystem that is not linked or of the tests fails.
cmake_minimum_required(VERSION 3.25)
if(NOT QV_LAYER_MAP OR NOT QV_SOURCE_DIR)
  message(FATAL_ERROR "CheckIncludes.cmake needs QV_LAYER_MAP and QV_SOURCE_DIR")
endif()

file(STRINGS ${QV_LAYER_MAP} entries)
set(faults "")
set(checked 0)
foreach(entry IN LISTS entries)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 lib)
  list(GET parts 1 dirsText)
  list(GET parts 2 allowedText)
  string(REPLACE "," ";" dirs "${dirsText}")
  string(REPLACE "," ";" allowed "${allowedText}")
  foreach(dir IN LISTS dirs)
    file(GLOB files LIST_DIRECTORIES false ${QV_SOURCE_DIR}/${dir}/*.h ${QV_SOURCE_DIR}/${dir}/*.cpp)
    foreach(file IN LISTS files)
      math(EXPR checked "${checked} + 1")
      file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
        if(NOT included MATCHES "/")
          continue() # beside the including file
        endif()
        cmake_path(GET included PARENT_PATH includedDir)
        if(NOT includedDir IN_LIST allowed)
          file(RELATIVE_PATH shown ${QV_SOURCE_DIR} ${file})
          list(APPEND faults "${shown} (${lib}) includes \"${included}\"")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes of a library that is not linked:\n  ${text}")
endif()
message(STATUS "${checked} files include only what their library links")
