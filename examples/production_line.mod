{ A small production line. Products arrive at random (on average one every 3 minutes) and wait in a
  queue for one of two machines; a machine works on a product for 3 to 7 minutes and passes it on
  to the departures, which count it and take it out of the model. The model keeps the program's
  time base, seconds, as the clock reads it: its times are written in minutes through Mins. }

Dim([lib], vbAtom, CreateLibrary);
Dim([model], vbAtom, CreateModel);

{ The classes: every atom of the line runs the code of its class. A blank class is a copy of the
  library atom without its contents and without the library's own code. A new atom is a black
  filled square in the 2D view and a black box in the 3D view: the blank class shows its icon and
  its name instead of the square, and each class below takes its own icon and the colour of its
  icon (0x00BBGGRR) for its box in the 3D view; the first material, which every atom holds, lets
  the box take that colour. }
RegisterMaterial([Plain], 13421772, 0, 0, 0, 0, 0, 0, 0);
Dim([BlankClass], vbAtom, CreateAtomCopy(lib, lib, [Blank], 1));
Set(OnDestruction(BlankClass), []);
SetSetting(sa2DOutline + saFillOutline, 0, BlankClass);
SetSetting(saIcon + saName, 1, BlankClass);
{ In the 3D view each station writes its name on the floor in front of its box, centred under it,
  in dark grey. }
SetSetting(sa3DDraw, 1, BlankClass);
Set(On3DDraw(BlankClass), [DrawText(-1.5, 1.2, 4, 1, Name(c), 4210752, 0.5, [Arial], 0, 0, 0, 1)]);
Dim([ProductClass], vbAtom, CreateAtomCopy(BlankClass, lib, [Product], 1));
Dim([SourceClass], vbAtom, CreateAtomCopy(BlankClass, lib, [Source], 1));
Dim([QueueClass], vbAtom, CreateAtomCopy(BlankClass, lib, [Queue], 1));
Dim([ServerClass], vbAtom, CreateAtomCopy(BlankClass, lib, [Server], 1));
Dim([SinkClass], vbAtom, CreateAtomCopy(BlankClass, lib, [Sink], 1));
Set(Icon(ProductClass), RegisterIcon(PDir([examples/production_line_product.bmp]), [Product]));
Set(Icon(SourceClass), RegisterIcon(PDir([examples/production_line_source.bmp]), [Source]));
Set(Icon(QueueClass), RegisterIcon(PDir([examples/production_line_queue.bmp]), [Queue]));
Set(Icon(ServerClass), RegisterIcon(PDir([examples/production_line_machine.bmp]), [Machine]));
Set(Icon(SinkClass), RegisterIcon(PDir([examples/production_line_sink.bmp]), [Sink]));
Set(Color(ProductClass), 10501240);
Set(Color(SourceClass), 2631880);
Set(Color(QueueClass), 2012390);
Set(Color(ServerClass), 13129256);
Set(Color(SinkClass), 3973160);
{ A product is a small box without a name; it stands behind the station that holds it. }
SetSetting(saName + sa3DDraw, 0, ProductClass);
SetSize(0.5, 0.5, 0.5, ProductClass);

{ The line stands on a pale floor: the model atom, which the 2D view draws as a filled rectangle. }
Set(Color(model), 15790320);
SetSize(22, 10, 0, model);
Dim([arrivals], vbAtom, CreateAtom(SourceClass, model, [Arrivals]));
Dim([queue], vbAtom, CreateAtom(QueueClass, model, [Queue]));
Dim([machine1], vbAtom, CreateAtom(ServerClass, model, [Machine 1]));
Dim([machine2], vbAtom, CreateAtom(ServerClass, model, [Machine 2]));
Dim([departures], vbAtom, CreateAtom(SinkClass, model, [Departures]));
SetLoc(2, 5, 0, arrivals);
SetLoc(8, 5, 0, queue);
SetLoc(14, 8, 0, machine1);
SetLoc(14, 2, 0, machine2);
SetLoc(20, 5, 0, departures);

{ Stream 1 draws the arrivals and stream 2 the work times; both restart from their seeds at every
  reset, so that each run of the day gives the same results. }
Set(GeneratorSeed(1), 1234);
Set(GeneratorRepetitive(1), 1);
Set(GeneratorSeed(2), 5678);
Set(GeneratorRepetitive(2), 1);

{ The code of the atoms finds the other atoms by their names, so that it runs the same in the model
  saved from the program and opened again.
  The source schedules its first arrival at every reset and each arrival schedules the next. }
Set(OnReset(SourceClass), [CreateEvent(0, c, 1)]);
Set(OnEvent(SourceClass), [Do(CreateAtom(AtomByName([Product], Library), AtomByName([Queue], Model), [Product]),
                              CreateEvent(NegExp(Mins(3), 1), c, 1))]);

{ A new product stands beside the queue until a machine is free, then moves into it. A product that
  a saved model brings back keeps the place it had: the file makes it without a name and names it
  afterwards. A reset takes the products out of the line, so that every run of the day starts from
  an empty line. }
Set(OnCreation(ProductClass), [If(StringLength(Name(c)) = 0, 0, Do(SetLoc(0, -1.5, 0, c),
  Wait(Or(Content(AtomByName([Machine 1], Model)) = 0, Content(AtomByName([Machine 2], Model)) = 0),
       If(Content(AtomByName([Machine 1], Model)) = 0, MoveAtom(c, AtomByName([Machine 1], Model)),
          MoveAtom(c, AtomByName([Machine 2], Model))))))]);
Set(OnReset(ProductClass), [DestroyAtom(c)]);

{ A machine works on the product that entered it (it stands beside the machine), then passes it on. }
Set(OnEntered(ServerClass), [Do(SetLoc(0, -1.5, 0, i), CreateEvent(Uniform(Mins(3), Mins(7), 2), c, 1, 0, i))]);
Set(OnEvent(ServerClass), [MoveAtom(i, AtomByName([Departures], Model))]);

{ The departures count the product and remove it. }
Set(OnEntered(SinkClass), [DestroyAtom(i)]);

{ Ready to run: the reset schedules the first arrival. }
Reset;
