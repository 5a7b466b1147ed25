# Runs PROGRAM on SCRIPT and fails unless it ends with 0 (no error of the run was reported; notices
# such as a history file in use by another run may stand on standard error) and writes the demo's
# statistics.
execute_process(COMMAND ${PROGRAM} ${SCRIPT} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}")
message("standard error:\n${errors}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "kq ended with ${result}")
endif()
foreach(line "Production line after 480 minutes" "Arrivals: +[1-9]" "Machine 1 busy: +[0-9.]+ %"
             "Departures: +[1-9]")
  if(NOT output MATCHES "${line}")
    message(FATAL_ERROR "missing from the output: ${line}")
  endif()
endforeach()
