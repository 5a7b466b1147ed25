# The demo production line run three times, each time in a kq process of its own and windowless: one
# working day of 480 minutes in one go; 200 minutes, then saved as File > Save saves (WriteModelFile
# of models.app); that file opened in a fresh kq and run on to 480 minutes. The reopened model must
# go on where it stood: its clock at 200, then the same arrivals, departures and statistics as the
# day run in one go. The same holds for the model saved at 200 minutes in the binary form.
# PROGRAM: kq. DEMO: the demo model. FOLDER: a folder for the scripts and the saved model.
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
set(saved ${FOLDER}/saved.mod)
# Every statistic that the modeller reads of the atoms, each on a "Day " line: at 200 minutes, where
# the day was saved, when each atom was made and entered its container; at the end of the day, the
# counts, contents and stays of the stations. The model's clock counts seconds; the lines read in
# minutes.
set(day [[
Trace(Concat([Clock: ], String(Time / Mins(1), 0, 2)));
If(Time < Mins(200), FastRun(Mins(200) - Time, 60, 1));
ForAtomTreeUnder(Model, Trace(Concat([Day at 200: ], Name(a), [ entered at ], String(EntryTime(a) / Mins(1), 0, 6),
                                     [, made ], String(Age(a) / Mins(1), 0, 6), [ minutes before])));
FastRun(Mins(480) - Time, 60, 1);
Trace(Concat([Day clock: ], String(Time / Mins(1), 0, 2)));
Trace(Concat([Day departures: ], String(Input(AtomByName([Departures], Model)), 0, 0)));
Trace(Concat([Day line average: ], String(AvgContent(Model), 0, 6)));
ForAtomLayerUnder(Model, Do(
  Trace(Concat([Day ], Name(a), [ in: ], String(Input(a), 0, 0), [, out: ], String(Output(a), 0, 0),
               [, now: ], String(Content(a), 0, 0), [, most: ], String(MaximumContent(a), 0, 0))),
  Trace(Concat([Day ], Name(a), [ average content: ], String(AvgContent(a), 0, 6),
               [, average stay: ], String(AvgStay(a) / Mins(1), 0, 6), [, longest stay: ],
               String(MaxStay(a) / Mins(1), 0, 6)))));
Exit;
]])
file(WRITE ${FOLDER}/whole.app "ExecFile(PDir([models.app]));\nOpenModelFile([${DEMO}]);\n${day}")
file(WRITE ${FOLDER}/save.app "ExecFile(PDir([models.app]));\nOpenModelFile([${DEMO}]);\nFastRun(Mins(200), 60, 1);\n"
                              "Trace(Concat([Saved: ], String(SaveModelAs([${saved}]), 0, 0)));\nExit;\n")
file(WRITE ${FOLDER}/reopen.app "ExecFile(PDir([models.app]));\nOpenModelFile([${saved}]);\n${day}")
# The same save in the binary form: the statements of WriteModelFile written as call trees.
set(binary ${FOLDER}/saved.bin)
file(WRITE ${FOLDER}/save_binary.app "ExecFile(PDir([models.app]));\nOpenModelFile([${DEMO}]);\nFastRun(Mins(200), 60, 1);\n"
     "StartFileSave([${binary}]);\n"
     "SaveAtom(Library); ForAtomTreeUnder(Library, SaveAtom, 0); ForAtomTreeUnder(Library, SaveAtomConnect, 0);\n"
     "ForAtomTreeUnder(Library, SaveAtomEvents, 0); Library; SaveAtomConnect; SaveAtomEvents;\n"
     "SaveAtom(Model); SaveModelIntermediate; Model; SaveAtomConnect; SaveAtomEvents; SaveWait; SaveFinish; FileClose;\n"
     "Exit;\n")
file(WRITE ${FOLDER}/reopen_binary.app "ExecFile(PDir([models.app]));\nOpenModelFile([${binary}]);\n${day}")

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

# Runs Script, which reopens the model saved as Form, and checks that the day goes on as Expected.
function(check_reopened script form expected)
  run_kq(${script} reopened)
  if(NOT reopened MATCHES "Clock: 200.00")
    message(FATAL_ERROR "the model saved in ${form} does not stand at 200 minutes")
  endif()
  if(reopened MATCHES "No atom results|not found|rror")
    message(FATAL_ERROR "the model saved in ${form} reported errors")
  endif()
  day_lines("${reopened}" got)
  if(NOT got STREQUAL expected)
    message(FATAL_ERROR "the day reopened from ${form} differs:\n  in one go: ${expected}\n  reopened:  ${got}")
  endif()
endfunction()

run_kq(whole.app whole)
day_lines("${whole}" expected)
list(LENGTH expected count)
if(NOT count EQUAL 25)
  message(FATAL_ERROR "the day run in one go gave ${count} results instead of 25")
endif()
run_kq(save.app saving)
if(NOT saving MATCHES "Saved: 1")
  message(FATAL_ERROR "the model was not saved at 200 minutes")
endif()
check_reopened(reopen.app "text form" "${expected}")
run_kq(save_binary.app saving_binary)
check_reopened(reopen_binary.app "binary form" "${expected}")
