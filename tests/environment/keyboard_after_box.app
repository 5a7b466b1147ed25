{ A File menu whose item shows a message box, modal for the whole program: once the box has closed,
  the keys go to the main window again. }
NewMenu([Keyboard test]);
AddMenu([&File], [], []);
AddMenu([&Message], [&File], [Do(Msg([A box for the whole program]), Trace([box closed]))], [Ctrl+M]);
AddMenu([&Close], [&File], [Do(Trace([closed from the keyboard]), Exit)], [Ctrl+Q]);
Trace([ready]);
