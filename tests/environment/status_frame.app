{ Shows the status window of a long task. Once the test has put the file "go" into the work folder,
  the frame code ends the program. }
ProgressBar(1, 100, 40, [Importing a drawing]);
SetTimerEvent([If(FileExists(WorkDir([go])), Exit)], 1000000);
