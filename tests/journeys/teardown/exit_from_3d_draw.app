{ Display: with }
{ Expect: Exit from the 3D draw code }
{ An atom's 3D draw code ends the program: the view ends its frame first, then the program shuts
  down; no later frame runs draw code. }

ExecFile(PDir([kq.app]));
Dim([lib], vbAtom, CreateLibrary);
Dim([model], vbAtom, CreateModel);
Dim([BlankClass], vbAtom, CreateAtomCopy(lib, lib, [Blank], 1));
Set(OnDestruction(BlankClass), []);
Dim([first], vbAtom, CreateAtom(BlankClass, model, [First]));
Dim([second], vbAtom, CreateAtom(BlankClass, model, [Second]));
SetLoc(0, 0, 0, first);
SetLoc(3, 0, 0, second);
SetSetting(sa3DDraw, 1, first);
SetSetting(sa3DDraw, 1, second);
Set(On3DDraw(first), [Do(Trace([Exit from the 3D draw code]), Exit, DrawSphere(0, 0, 0, 0.6, 0.6, 0.6))]);
Set(On3DDraw(second), [DrawSphere(0, 0, 0, 0.6, 0.6, 0.6)]);
Display3D(model);
