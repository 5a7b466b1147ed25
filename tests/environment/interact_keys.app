{ Opens Interact for the test to type into; its main window has no menu the keys could reach. }
NewMenu([Typing test]);
DisplayInteractiveLanguage;
Trace([ready]);
