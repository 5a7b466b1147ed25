# Runs PROGRAM on SCRIPT without a display and fails unless the form's click ran and the instances
# that destroyed themselves in their own events lived until those events were over.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen
                        ${PROGRAM} ${SCRIPT} RESULT_VARIABLE result OUTPUT_VARIABLE output)
message("${output}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "kq ended with ${result}")
endif()
foreach(line "Amount: Ok" "Gone made: 1" "Applied: applied" "Gui errors: 0")
  if(NOT output MATCHES "${line}")
    message(FATAL_ERROR "missing from the output: ${line}")
  endif()
endforeach()
