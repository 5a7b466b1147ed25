{ A small line of four atoms (source, queue, server, sink) with icons, names and connected channels,
  shown in the 2D view. While the model runs, an event saves two pictures of the view, the first
  with the channels hidden, the second with them shown, and ends the program. @FOLDER@ is the
  test's own folder, holding the icons and receiving the pictures. }

ExecFile(PDir([kq.app]));

Dim([lib], vbAtom, CreateLibrary);
Dim([model], vbAtom, CreateModel);
Dim([BlankClass], vbAtom, CreateAtomCopy(lib, lib, [Blank], 1));
Set(OnDestruction(BlankClass), []);
Dim([ProductClass], vbAtom, CreateAtomCopy(BlankClass, lib, [Product], 1));
Dim([SourceClass], vbAtom, CreateAtomCopy(BlankClass, lib, [Source], 1));
Dim([ServerClass], vbAtom, CreateAtomCopy(BlankClass, lib, [Server], 1));
Dim([SinkClass], vbAtom, CreateAtomCopy(BlankClass, lib, [Sink], 1));
Dim([CameraClass], vbAtom, CreateAtomCopy(BlankClass, lib, [Camera], 1));

Dim([arrivals], vbAtom, CreateAtom(SourceClass, model, [Arrivals]));
Dim([queue], vbAtom, CreateAtom(BlankClass, model, [Queue]));
Dim([machine], vbAtom, CreateAtom(ServerClass, model, [Machine]));
Dim([departures], vbAtom, CreateAtom(SinkClass, model, [Departures]));
Dim([camera], vbAtom, CreateAtom(CameraClass, model, [Camera]));

Set(Icon(arrivals), RegisterIcon([@FOLDER@/red.bmp], [Red]));
Set(Icon(queue), RegisterIcon([@FOLDER@/green.bmp], [Green]));
Set(Icon(machine), RegisterIcon([@FOLDER@/blue.bmp], [Blue]));
Set(Icon(departures), RegisterIcon([@FOLDER@/yellow.bmp], [Yellow]));
SetLoc(2, 2, 0, arrivals);
SetLoc(8, 2, 0, queue);
SetLoc(14, 2, 0, machine);
SetLoc(20, 2, 0, departures);
SetLoc(-500, -500, 0, camera);
SetSetting(5, 1, arrivals);
SetSetting(5, 1, queue);
SetSetting(5, 1, machine);
SetSetting(5, 1, departures);

SetChannels(0, 1, arrivals);
SetChannels(1, 1, queue);
SetChannels(1, 1, machine);
SetChannels(1, 0, departures);
Connect(1, arrivals, 1, queue);
Connect(1, queue, 1, machine);
Connect(1, machine, 1, departures);

{ Products arrive every 2 minutes and go through the machine to the departures. }
Set(OnReset(SourceClass), [CreateEvent(0, c, 1)]);
Set(OnEvent(SourceClass), [Do(CreateAtom(ProductClass, queue, [Product]), CreateEvent(2, c, 1))]);
Set(OnCreation(ProductClass), [Wait(Content(machine) = 0, MoveAtom(c, machine))]);
Set(OnEntered(ServerClass), [CreateEvent(1, c, 1, 0, i)]);
Set(OnEvent(ServerClass), [MoveAtom(i, departures)]);
Set(OnEntered(SinkClass), [DestroyAtom(i)]);

Display2D(model);
Dim([viewForm], vbValue, GuiInstance);
Set(OnReset(CameraClass), [CreateEvent(1, c, 1)]);
Set(OnEvent(CameraClass), [Do(
  ChannelsVisible(0),
  SaveAsBitmap(viewForm, [@FOLDER@/names.bmp]),
  ChannelsVisible(1),
  SaveAsBitmap(viewForm, [@FOLDER@/channels.bmp]),
  Exit)]);
Reset;
Run;
