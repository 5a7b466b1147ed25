{ A model shown in a 3D view alone, with no 2D view open: a grey box whose 3D draw code writes its
  name in red on the ground in front of it, one unit high, centred under it. While the model runs, an
  event saves a picture of the view and ends the program. @FOLDER@ receives the picture. }

ExecFile(PDir([kq.app]));

Dim([lib], vbAtom, CreateLibrary);
Dim([model], vbAtom, CreateModel);
Dim([BlankClass], vbAtom, CreateAtomCopy(lib, lib, [Blank], 1));
Set(OnDestruction(BlankClass), []);
Dim([grey], vbValue, RegisterMaterial([Grey], 13421772, 0, 0, 0, 0, 0, 0, 0));

Dim([sign], vbAtom, CreateAtom(BlankClass, model, [Station]));
SetLoc(2, 4, 0, sign);
SetSize(2, 2, 1, sign);
Set(Color(sign), 13421772);
SetSetting(sa3DOutline, 1, sign);
SetSetting(sa3DDraw, 1, sign);
Set(On3DDraw(sign), [DrawText(-1, 2.2, 4, 1, Name(c), 255, 1, [Arial], 0, 0, 0, 1)]);

Display3D(model);
Dim([view], vbValue, GuiInstance);

Dim([watcher], vbAtom, CreateAtom(BlankClass, lib, [Watcher]));
Set(OnEvent(watcher), [Do(SaveAsBitmap(view, [@FOLDER@/text3d.bmp]), Exit)]);
CreateEvent(1, watcher, 1);
Run;
