# Runs PROGRAM on the CAD import example SCRIPT: kq loads libKelvacad.so beside it, reads the floor
# plan and runs its import script, which makes one atom per machine at its place in the model. Status 0
# says that no error of the run was reported.
execute_process(COMMAND ${PROGRAM} ${SCRIPT} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "kq ended with ${result}: ${errors}")
endif()
foreach(line "Importing 3 layers" "Walls on layer WALLS: 20.0 by 20.0 m" "Import done" "CAD import result: 1"
             "Atoms made: 3" "Press 1 at 4.0, 6.0" "Press 3 at 16.0, 14.0")
  string(FIND "${output}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing from the output: ${line}")
  endif()
endforeach()
