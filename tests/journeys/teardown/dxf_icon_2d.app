{ Display: both }
{ A DXF drawing with text as the icon of an atom in the 2D view; the model runs one frame and more,
  then an event ends the program. The drawing's text is written with the program's texture fonts,
  which must outlive the icon at shutdown. }

ExecFile(PDir([kq.app]));
Dim([lib], vbAtom, CreateLibrary);
Dim([model], vbAtom, CreateModel);
Dim([BlankClass], vbAtom, CreateAtomCopy(lib, lib, [Blank], 1));
Set(OnDestruction(BlankClass), []);
Dim([EndClass], vbAtom, CreateAtomCopy(BlankClass, lib, [End], 1));
Dim([plan], vbAtom, CreateAtom(BlankClass, model, [Plan]));
Set(Icon(plan), RegisterDxfIcon([Text plan], Concat(WorkDir, [data/text.dxf]), 10));
SetLoc(1, 1, 0, plan);
Dim([ending], vbAtom, CreateAtom(EndClass, model, [Ending]));
SetLoc(-500, -500, 0, ending);
Display2D(model);
Set(OnReset(EndClass), [CreateEvent(1, c, 1)]);
Set(OnEvent(EndClass), [Do(Trace([Ending the run]), Exit)]);
Reset;
Run;
