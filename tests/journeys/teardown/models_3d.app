{ Display: both }
{ Expect: Plan model: 3 }
{ A 3DS model, a VRML model with text of its own and the DXF drawing with text as a 3D model, each
  on an atom in the 3D view; then an event ends the program. }

ExecFile(PDir([kq.app]));
Dim([lib], vbAtom, CreateLibrary);
Dim([model], vbAtom, CreateModel);
Dim([BlankClass], vbAtom, CreateAtomCopy(lib, lib, [Blank], 1));
Set(OnDestruction(BlankClass), []);
Dim([EndClass], vbAtom, CreateAtomCopy(BlankClass, lib, [End], 1));
Dim([rock], vbAtom, CreateAtom(BlankClass, model, [Rock]));
Dim([figure], vbAtom, CreateAtom(BlankClass, model, [Figure]));
Dim([plan], vbAtom, CreateAtom(BlankClass, model, [Plan]));
AddModel3D(RegisterModel3D(Concat(WorkDir, [data/one_mesh.3ds]), [Rock]), rock);
AddModel3D(RegisterModel3D(Concat(WorkDir, [data/figure.wrl]), [Figure]), figure);
AddModel3D(RegisterModel3D(Concat(WorkDir, [data/text.dxf]), [Plan]), plan);
Trace(Concat([Plan model: ], String(Model3DByName([Plan]), 0, 0)));
SetSetting(32768, 1, rock);
SetSetting(32768, 1, figure);
SetSetting(32768, 1, plan);
SetLoc(0, 0, 0, rock);
SetLoc(4, 0, 0, figure);
SetLoc(8, 0, 0, plan);
Dim([ending], vbAtom, CreateAtom(EndClass, model, [Ending]));
SetLoc(-500, -500, 0, ending);
Display3D(model);
Set(OnReset(EndClass), [CreateEvent(1, c, 1)]);
Set(OnEvent(EndClass), [Do(Trace([Ending the run]), Exit)]);
Reset;
Run;
