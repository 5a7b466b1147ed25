{ A model shown in a 2D view and then in a 3D view of its own, which becomes the active view: a
  picture of the 2D view's form still shows the 2D view (one atom with a green icon at (6, 2)), not
  a blank form. @FOLDER@ holds the icon and receives the picture. }

ExecFile(PDir([kq.app]));

Dim([lib], vbAtom, CreateLibrary);
Dim([model], vbAtom, CreateModel);
Dim([BlankClass], vbAtom, CreateAtomCopy(lib, lib, [Blank], 1));
Set(OnDestruction(BlankClass), []);

Dim([machine], vbAtom, CreateAtom(BlankClass, model, [Machine]));
Set(Icon(machine), RegisterIcon([@FOLDER@/green.bmp], [Green]));
SetSetting(saIcon, 1, machine);
SetLoc(6, 2, 0, machine);
SetSize(2, 2, 2, machine);
SetSetting(sa3DOutline, 1, machine);

Display2D(model);
Dim([view2d], vbValue, GuiInstance);
Display3D(model);

Dim([watcher], vbAtom, CreateAtom(BlankClass, lib, [Watcher]));
Set(OnEvent(watcher), [Do(SaveAsBitmap(view2d, [@FOLDER@/beside3d.bmp]), Exit)]);
CreateEvent(1, watcher, 1);
Run;
