{ A floor plan (@FOLDER@/plan.dxf, 100 m square) imported with the import script
  @FOLDER@/plan.cis into a model 20 units square: the drawing becomes the icon of the background
  atom, and every machine of the plan an atom with the green icon at its place. The 2D view then
  shows both; while the model runs, an event saves a picture of the view and ends the program. }

ExecFile(PDir([kq.app]));

Dim([lib], vbAtom, CreateLibrary);
Dim([model], vbAtom, CreateModel);
Dim([BaseClass], vbAtom, CreateAtomCopy(lib, lib, [Blank], 1));
Set(OnDestruction(BaseClass), []);
Dim([MachineClass], vbAtom, CreateAtomCopy(BaseClass, lib, [Machine], 1));
Dim([CameraClass], vbAtom, CreateAtomCopy(BaseClass, lib, [Camera], 1));
Dim([machineIcon], vbValue, RegisterIcon([@FOLDER@/green.bmp], [Green]));
Dim([machine], vbAtom);

{ Begin point (0, 0, 0), 20 units square, the drawing as the icon "Plan", transparent, black and
  white inverted. }
If(CadImport([@FOLDER@/plan.dxf], [@FOLDER@/plan.cis], 0, 0, 0, 20, [Plan], 1, 1) = 0,
   Trace([Error: the CAD import failed]));

Dim([camera], vbAtom, CreateAtom(CameraClass, model, [Camera]));
SetLoc(-500, -500, 0, camera);

Display2D(model);
Dim([viewForm], vbValue, GuiInstance);
Set(OnReset(CameraClass), [CreateEvent(1, c, 1)]);
Set(OnEvent(CameraClass), [Do(SaveAsBitmap(viewForm, [@FOLDER@/plan.bmp]), Exit)]);
Reset;
Run;
