{ A File menu whose item calls the other kq, which works on the call for a long time: Control+Break
  must end the wait. The start-up script keeps kq busy for a while, so that the item can be chosen
  before the frame loop has started. }
Dim([o], vbValue, 0);
NewMenu([Wait test]);
AddMenu([&File], [], []);
AddMenu([&Wait], [&File], [Do(Trace([waiting]), o := CreateOLE([KQ.KQApp]), Trace(Concat([result ], String(Ole(o, [RunQ7Script([Do(Trace([working]), Sleep(20000), 6*7)])]), 0, 0))), Trace([after the call]))], [Ctrl+W]);
AddMenu([&Close], [&File], [Do(Trace([closed]), Exit)], [Ctrl+Q]);
Trace([ready]);
Sleep(2000);
Trace([started]);
