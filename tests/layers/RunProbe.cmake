# Configures and builds the probe project for one case and prints what the
# tools said; the test matches the expected refusal (or "probe built").
file(REMOVE_RECURSE ${PROBE_BINARY_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/probe -B ${PROBE_BINARY_DIR} -G Ninja
          -DPROBE=${PROBE} -DCMAKE_PREFIX_PATH=${CMAKE_PREFIX_PATH}
  RESULT_VARIABLE configured OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "probe not configured")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${PROBE_BINARY_DIR}
  RESULT_VARIABLE built OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT built EQUAL 0)
  message(FATAL_ERROR "probe not built")
endif()
message("probe built")
