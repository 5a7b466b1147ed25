{ One form of the script's own (@FOLDER@/TwoViews.gui, written by the checker) holds a 2D panel and
  a 3D panel side by side, both showing the same model: one atom with a green icon, drawn in 3D as a
  red box. While the model runs, an event makes each view the active one in turn and saves a
  picture of the form, which shows its active view, then ends the program. }

ExecFile(PDir([kq.app]));

Dim([lib], vbAtom, CreateLibrary);
Dim([model], vbAtom, CreateModel);
Dim([BlankClass], vbAtom, CreateAtomCopy(lib, lib, [Blank], 1));
Set(OnDestruction(BlankClass), []);
Dim([CameraClass], vbAtom, CreateAtomCopy(BlankClass, lib, [Camera], 1));

{ A box takes its diffuse colour from its atom's colour when the atom holds a material; every new
  atom holds the first one registered. }
Dim([grey], vbValue, RegisterMaterial([Grey], 13421772, 0, 0, 0, 0, 0, 0, 0));

Dim([machine], vbAtom, CreateAtom(BlankClass, model, [Machine]));
Set(Icon(machine), RegisterIcon([@FOLDER@/green.bmp], [Green]));
SetSetting(saIcon, 1, machine);
SetLoc(6, 2, 0, machine);
SetSize(2, 2, 2, machine);
Set(Color(machine), 255);
SetSetting(sa3DOutline, 1, machine);

Dim([camera], vbAtom, CreateAtom(CameraClass, model, [Camera]));
SetLoc(-500, -500, 0, camera);

GuiRegister([@FOLDER@/TwoViews.gui], 1);
Dim([viewForm], vbValue, GuiCreate([TwoViews], [], 0, vtp(model)));
GuiControl([View2D], GuiSet([DisplayAtom], model));
GuiControl([View3D], GuiSet([DisplayAtom], model));
GuiShow;

Set(OnReset(CameraClass), [CreateEvent(1, c, 1)]);
Set(OnEvent(CameraClass), [Do(
  SetActive2D(GuiInstance(viewForm, GuiControl([View2D], GuiGet([EngineID])))),
  SaveAsBitmap(viewForm, [@FOLDER@/panel2d.bmp]),
  SetActive3D(GuiInstance(viewForm, GuiControl([View3D], GuiGet([EngineID])))),
  SaveAsBitmap(viewForm, [@FOLDER@/panel3d.bmp]),
  Exit)]);
Reset;
Run;
