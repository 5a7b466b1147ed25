{ Opens a new form in its design window and no other window, then waits for the user. Once the
  test has put the file "go" into the work folder, the frame code writes "done" there and ends the
  program: kq must still be running after the design window was closed. }
GuiEdit;
SetTimerEvent([If(FileExists(WorkDir([go])), Do(FileOpen(WorkDir([done])), FileClose, Exit))], 1000000);
