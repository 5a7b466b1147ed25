{ The OPC browser beside a main window whose File menu ends kq. }
NewMenu([Browser keys]);
AddMenu([&File], [], []);
AddMenu([&Close], [&File], [Do(Trace([closed from the keyboard]), Exit)], [Ctrl+Q]);
DisplayOPCBrowser(1);
Trace([ready]);
