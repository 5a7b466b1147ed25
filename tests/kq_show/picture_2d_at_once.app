{ A picture of the 2D view saved at once, right after the view opened: it shows the view's scene
  (one atom with a green icon at (6, 2)), not a black window. @FOLDER@ holds the icon and receives
  the picture. }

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

Display2D(model);
SaveAsBitmap(GuiInstance, [@FOLDER@/at_once.bmp]);
Exit;
