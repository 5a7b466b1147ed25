{ A menu item that runs a loop without end, as a modeller might type it: Control+Break must stop it
  while the loop keeps the program busy. }
Dim([n], vbValue, 0);
NewMenu([Break test]);
AddMenu([&File], [], []);
AddMenu([&Loop], [&File], [Do(Trace([looping]), LoopUntil(0, Inc(n)))], [Ctrl+L]);
AddMenu([&Close], [&File], [Do(Trace(Concat([counted ], String(n > 0, 0, 0))), Exit)], [Ctrl+Q]);
Trace([ready]);
