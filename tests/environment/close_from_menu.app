{ Builds a menu with a close item and a speed bar, then waits for the user. }
NewMenu([Close test]);
AddMenu([&File], [], []);
AddMenu([&Close], [&File], [Exit], [Ctrl+Q]);
ShowButton(1, 0, [Trace([button])], [A button], PDir([icons/run.bmp]));
ShowSpeedBar(1, [Test bar]);
Trace(Concat([Menu built: ], String(MenuExists([&Close]), 0, 0)));
