{ Display: with }
{ Expect: Design window freed, still running }
{ A new form in its design window, with the Form Inspector and no other window open: the frame
  script frees the design window, goes on for some frames and then ends the program. }

GuiEdit([Planner]);
Dim([frames], vbValue, 0);
SetTimerEvent([Do(Inc(frames), If(frames = 5, GuiUnregisterAll(4)), If(frames = 30, Do(Trace([Design window freed, still running]), Exit)))], 1000);
