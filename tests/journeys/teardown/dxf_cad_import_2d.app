{ Display: both }
{ The same drawing imported through the converter library with an import script: it becomes the
  icon of the background atom in the 2D view; then an event ends the program. }

ExecFile(PDir([kq.app]));
Dim([lib], vbAtom, CreateLibrary);
Dim([model], vbAtom, CreateModel);
Dim([BlankClass], vbAtom, CreateAtomCopy(lib, lib, [Blank], 1));
Set(OnDestruction(BlankClass), []);
Dim([EndClass], vbAtom, CreateAtomCopy(BlankClass, lib, [End], 1));
If(CadImport(Concat(WorkDir, [data/text.dxf]), Concat(WorkDir, [data/plan.cis]), 0, 0, 0, 20, [Plan], 1, 1) = 0,
   Trace([Error: the CAD import failed]));
Dim([ending], vbAtom, CreateAtom(EndClass, model, [Ending]));
SetLoc(-500, -500, 0, ending);
Display2D(model);
Set(OnReset(EndClass), [CreateEvent(1, c, 1)]);
Set(OnEvent(EndClass), [Do(Trace([Ending the run]), Exit)]);
Reset;
Run;
