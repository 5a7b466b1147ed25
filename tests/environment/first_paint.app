{ Shows the main window with a menu and a speed bar, then keeps the program busy without handling
  any window message, as a long start-up script does, and ends. }
NewMenu([Paint test]);
AddMenu([&File], [], []);
AddMenu([&Close], [&File], [Exit]);
ShowButton(1, 0, [Trace([button])], [A button], PDir([icons/run.bmp]));
ShowSpeedBar(1, [Test bar]);
Sleep(12000);
Exit;
