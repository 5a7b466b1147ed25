{ The demo model in its 3D view, which opens in full screen as the settings ask. Once the test has
  put the file "go" into the work folder, the program ends. }
ExecFile(PDir([kq.app]));
OpenModelFile(PDir([examples/production_line.mod]));
Display3D(Model);
SetTimerEvent([If(FileExists(WorkDir([go])), Exit)], 1000000);
