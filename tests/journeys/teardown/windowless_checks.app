{ Display: without }
{ Status: 1 }
{ Expect: kept: keep me }
{ Expect: convert: The conversion was cancelled. }
{ Expect: 3+4 reads 7 }
{ Expect: Exit reads 0 }
{ Expect: still running }
{ Expect: refused -1 10061 }
{ Expect: connected 0 0 }
{ Expect: refused pictures: -1 }
{ Expect: first good icon: 1 }
{ Expect: first good texture: 1 }
{ Without a display a script still gets the answers a windowed run gives: ConvertFile leaves an
  existing target alone (the question it cannot ask counts as Cancel), FileNumRead evaluates a line
  of constants and refuses a line that would act, a socket refused by a port connects to it on the
  next try once an atom listens there, and picture files the views would refuse get no id and leave
  nothing in their lists. }

Dim([lib], vbAtom, CreateLibrary);
Dim([model], vbAtom, CreateModel);
Dim([ear], vbAtom, CreateAtom(CreateAtomCopy(lib, lib, [Ear], 1), model, [Ear]));

Dim([target], vbString, Concat(WorkDir, [kept.jpg]));
FileOpen(target);
FileTextWrite([keep me]);
FileClose;
Trace(Concat([convert: ], ConvertFile(Concat(WorkDir, [data/red.bmp]), target)));
FileOpen(target);
Trace(Concat([kept: ], FileTextRead));
FileClose;

FileOpen(Concat(WorkDir, [numbers.txt]));
FileTextWrite([3+4]);
FileTextWrite([Exit]);
FileClose;
FileOpen(Concat(WorkDir, [numbers.txt]));
Trace(Concat([3+4 reads ], String(FileNumRead, 0, 0)));
Trace(Concat([Exit reads ], String(FileNumRead, 0, 0)));
FileClose;
Trace([still running]);

{ The first port of a range that refuses a connection and then takes the atom's listening; a
  port that another program serves is left again. }
Dim([r], vbValue, CreateSocket);
Dim([port], vbValue, 0);
Dim([tried], vbValue, 0);
Dim([refusal], vbValue, 0);
Repeat(40, If(port = 0, Do(
  Set(tried, 41731 + Count * 53),
  If(ConnectSocket(r, [127.0.0.1], tried) = -1,
    Do(Set(refusal, SocketError), If(SocketStartListen(ear, tried) = 1, Set(port, tried))),
    DisconnectSocket(r)))));
Trace(Concat([refused -1 ], String(refusal, 0, 0)));
Trace(Concat([connected ], String(ConnectSocket(r, [127.0.0.1], port), 0, 0), [ ], String(SocketError, 0, 0)));

{ Each refused registration reports its error and gives no id; the lists stay empty. }
Dim([id], vbValue, -1);
Set(id, RegisterTexture(Concat(WorkDir, [data/missing.bmp]), [Missing]));
Set(id, RegisterIcon(Concat(WorkDir, [data/not_a_picture.bmp]), [Notes]));
Set(id, RegisterIcon(Concat(WorkDir, [data/damaged.wmf]), [Damaged]));
Set(id, RegisterTexture(Concat(WorkDir, [data/red.bmp]), [Odd], 100, 64));
Trace(Concat([refused pictures: ], String(id, 0, 0)));
Trace(Concat([first good icon: ], String(RegisterIcon(Concat(WorkDir, [data/red.bmp]), [Red]), 0, 0)));
Trace(Concat([first good texture: ], String(RegisterTexture(Concat(WorkDir, [data/red.bmp]), [Red]), 0, 0)));
Exit;
