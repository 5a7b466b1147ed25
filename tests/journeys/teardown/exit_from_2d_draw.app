{ Display: with }
{ Expect: Exit from the 2D draw code }
{ An atom's 2D draw code ends the program: the view ends its frame first, then the program shuts
  down; no later frame runs draw code. }

ExecFile(PDir([kq.app]));
Dim([lib], vbAtom, CreateLibrary);
Dim([model], vbAtom, CreateModel);
Dim([BlankClass], vbAtom, CreateAtomCopy(lib, lib, [Blank], 1));
Set(OnDestruction(BlankClass), []);
Dim([first], vbAtom, CreateAtom(BlankClass, model, [First]));
Dim([second], vbAtom, CreateAtom(BlankClass, model, [Second]));
SetLoc(1, 1, 0, first);
SetLoc(4, 1, 0, second);
SetSetting(sa2DDraw, 1, first);
SetSetting(sa2DDraw, 1, second);
Set(On2DDraw(first), [Do(Trace([Exit from the 2D draw code]), Exit, DrawRectangle(0, 0, 1, 1, 255, 255))]);
Set(On2DDraw(second), [DrawRectangle(0, 0, 1, 1, 255, 255)]);
Display2D(model);
