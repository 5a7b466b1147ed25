# Runs PROGRAM on SCRIPT without a display, the sound library asked for all its notices: they reach
# the program's message trace (standard output here), never its error trace (standard error, each
# line after "Error: "), and none of the sound libraries' own texts reach standard error.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=ALSOFT_LOGFILE
                        QT_QPA_PLATFORM=offscreen ALSOFT_LOGLEVEL=3 ${PROGRAM} ${SCRIPT}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}")
message("standard error:\n${errors}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "kq ended with ${result}")
endif()
foreach(line "Sound number: 1" "Sound: AL lib: \\(II\\) alc_initconfig: ")
  if(NOT output MATCHES "${line}")
    message(FATAL_ERROR "missing from the trace: ${line}")
  endif()
endforeach()
if(errors MATCHES "Error: Sound: A")
  message(FATAL_ERROR "a sound library's notice reached the error trace")
endif()
string(REGEX REPLACE "Error: [^\n]*" "" untraced "${errors}")
if(untraced MATCHES "AL lib|ALSA lib|Sound")
  message(FATAL_ERROR "the sound libraries wrote to standard error")
endif()
