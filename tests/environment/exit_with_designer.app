{ Builds a menu with a close item and opens a form design window, then waits for the user. }
NewMenu([Close test]);
AddMenu([&File], [], []);
AddMenu([&Close], [&File], [Exit], [Ctrl+Q]);
Trace(Concat([Designer opened: ], String(GuiEdit([Planner]), 0, 0)));
