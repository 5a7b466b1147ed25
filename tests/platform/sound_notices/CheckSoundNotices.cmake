# Runs PROGRAM on SCRIPT without a display, the sound library asked for all its notices: they reach
# the program's error trace (standard error here, each line after "Error: ") and none of the sound
# libraries' own texts reach standard error.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=ALSOFT_LOGFILE
                        QT_QPA_PLATFORM=offscreen ALSOFT_LOGLEVEL=3 ${PROGRAM} ${SCRIPT}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}")
message("standard error:\n${errors}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "kq ended with ${result}")
endif()
if(NOT output MATCHES "Sound number: 1")
  message(FATAL_ERROR "missing from the trace: Sound number: 1")
endif()
if(NOT errors MATCHES "Error: Sound: AL lib: \\(II\\) alc_initconfig: ")
  message(FATAL_ERROR "missing from the error trace: Error: Sound: AL lib: (II) alc_initconfig: ")
endif()
string(REGEX REPLACE "Error: [^\n]*" "" untraced "${errors}")
if(untraced MATCHES "AL lib|ALSA lib|Sound")
  message(FATAL_ERROR "the sound libraries wrote to standard error")
endif()
