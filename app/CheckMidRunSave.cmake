# The demo production line run three times, each time in a kq process of its own and windowless: one
# working day of 480 minutes in one go; 200 minutes, then saved as File > Save saves (WriteModelFile
# of models.app); that file opened in a fresh kq and run on to 480 minutes. The reopened model must
# go on where it stood: its clock at 200, then the same arrivals, departures and statistics as the
# day run in one go.
# PROGRAM: kq. DEMO: the demo model. FOLDER: a folder for the scripts and the saved model.
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
set(saved ${FOLDER}/saved.mod)
set(day [[
Trace(Concat([Clock: ], String(Time, 0, 2)));
FastRun(480 - Time, 60, 1);
Trace(Concat([Day clock: ], String(Time, 0, 2)));
Trace(Concat([Day arrivals: ], String(Input(AtomByName([Queue], Model)), 0, 0)));
Trace(Concat([Day departures: ], String(Input(AtomByName([Departures], Model)), 0, 0)));
Trace(Concat([Day queue average: ], String(AvgContent(AtomByName([Queue], Model)), 0, 6)));
Trace(Concat([Queue average wait: ], String(AvgStay(AtomByName([Queue], Model)), 0, 6)));
Trace(Concat([Day machine 1 busy: ], String(AvgContent(AtomByName([Machine 1], Model)), 0, 6)));
Trace(Concat([Day machine 2 busy: ], String(AvgContent(AtomByName([Machine 2], Model)), 0, 6)));
Trace(Concat([Day in the queue: ], String(Content(AtomByName([Queue], Model)), 0, 0)));
Exit;
]])
file(WRITE ${FOLDER}/whole.app "ExecFile(PDir([models.app]));\nOpenModelFile([${DEMO}]);\n${day}")
file(WRITE ${FOLDER}/save.app "ExecFile(PDir([models.app]));\nOpenModelFile([${DEMO}]);\nFastRun(200, 60, 1);\n"
                              "Trace(Concat([Saved: ], String(SaveModelAs([${saved}]), 0, 0)));\nExit;\n")
file(WRITE ${FOLDER}/reopen.app "ExecFile(PDir([models.app]));\nOpenModelFile([${saved}]);\n${day}")

function(run_kq script output_variable)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen
                          XDG_CONFIG_HOME=${FOLDER}/config ${PROGRAM} ${FOLDER}/${script}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 240)
  message("${script}:\n${output}${errors}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "kq ended with ${result} on ${script}")
  endif()
  set(${output_variable} "${output}" PARENT_SCOPE)
endfunction()

# The lines of Output that begin with "Day ".
function(day_lines output lines_variable)
  string(REGEX MATCHALL "Day [^\n]*" lines "${output}")
  set(${lines_variable} "${lines}" PARENT_SCOPE)
endfunction()

run_kq(whole.app whole)
run_kq(save.app saving)
if(NOT saving MATCHES "Saved: 1")
  message(FATAL_ERROR "the model was not saved at 200 minutes")
endif()
run_kq(reopen.app reopened)
if(NOT reopened MATCHES "Clock: 200.00")
  message(FATAL_ERROR "the reopened model does not stand at 200 minutes")
endif()
if(reopened MATCHES "No atom results|not found|rror")
  message(FATAL_ERROR "the reopened model reported errors")
endif()
day_lines("${whole}" expected)
day_lines("${reopened}" got)
list(LENGTH expected count)
if(NOT count EQUAL 7)
  message(FATAL_ERROR "the day run in one go gave ${count} results instead of 7")
endif()
if(NOT got STREQUAL expected)
  message(FATAL_ERROR "the reopened day differs:\n  in one go: ${expected}\n  reopened:  ${got}")
endif()
