# Runs PROGRAM on a script that only traces "hello" and fails unless standard output is exactly that
# line: notices of facilities that a windowless run lacks belong on standard error. The audio
# libraries print nothing there either: the sound device opens only when a sound is loaded.
set(script "${WORK_FOLDER}/hello.app")
file(MAKE_DIRECTORY "${WORK_FOLDER}")
file(WRITE "${script}" "Trace([hello]);\nExit;\n")
execute_process(COMMAND ${PROGRAM} ${script} RESULT_VARIABLE result OUTPUT_VARIABLE output
                ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "kq ended with ${result}: ${errors}")
endif()
if(NOT output STREQUAL "hello\n")
  message(FATAL_ERROR "standard output is not just the traced line:\n${output}")
endif()
if(errors MATCHES "ALSA|ALSOFT|AL lib|OpenAL")
  message(FATAL_ERROR "the sound libraries wrote to standard error:\n${errors}")
endif()
