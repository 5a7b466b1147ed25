{ A VRML model compressed with gzip, as VRML97 allows (@FOLDER@/box.wrl.gz: a red box of two units),
  shown by an atom in a 3D view alone. The file is known by its first bytes, not by its name. While
  the model runs, an event saves a picture of the view and ends the program. @FOLDER@ receives the
  picture. }

ExecFile(PDir([kq.app]));

Dim([lib], vbAtom, CreateLibrary);
Dim([model], vbAtom, CreateModel);
Dim([BlankClass], vbAtom, CreateAtomCopy(lib, lib, [Blank], 1));
Set(OnDestruction(BlankClass), []);

Dim([box], vbAtom, CreateAtom(BlankClass, model, [Box]));
SetLoc(2, 4, 0, box);
SetSize(2, 2, 2, box);
AddModel3D(RegisterModel3D([@FOLDER@/box.wrl.gz], [Packed box]), box);
{ New atoms are drawn as boxes: this one shows its model alone. }
SetSetting(sa3DOutline, 0, box);
SetSetting(32768, 1, box);

Display3D(model);
Dim([view], vbValue, GuiInstance);

Dim([watcher], vbAtom, CreateAtom(BlankClass, lib, [Watcher]));
Set(OnEvent(watcher), [Do(SaveAsBitmap(view, [@FOLDER@/packed3d.bmp]), Exit)]);
CreateEvent(1, watcher, 1);
Run;
