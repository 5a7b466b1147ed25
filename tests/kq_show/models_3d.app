{ Two atoms showing 3D models read from files, a 3DS model and a VRML model, in the 3D view. While
  the model runs, an event saves a picture of the view and ends the program. Without the model
  files the script says so and ends. @FOLDER@ is the test's own folder, receiving the picture. }

ExecFile(PDir([kq.app]));

Dim([files], vbString, [/usr/share/assimp/models/]);
If(Or(FileExists(Concat(files, [3DS/fels.3ds])) = 0, FileExists(Concat(files, [WRL/Wuson.wrl])) = 0),
   Do(Trace([3D models missing]), Exit));

Dim([lib], vbAtom, CreateLibrary);
Dim([model], vbAtom, CreateModel);
Dim([BlankClass], vbAtom, CreateAtomCopy(lib, lib, [Blank], 1));
Set(OnDestruction(BlankClass), []);
Dim([CameraClass], vbAtom, CreateAtomCopy(BlankClass, lib, [Camera], 1));
Dim([rock], vbAtom, CreateAtom(BlankClass, model, [Rock]));
Dim([figure], vbAtom, CreateAtom(BlankClass, model, [Figure]));
Dim([camera], vbAtom, CreateAtom(CameraClass, model, [Camera]));

AddModel3D(RegisterModel3D(Concat(files, [3DS/fels.3ds]), [Rock]), rock);
AddModel3D(RegisterModel3D(Concat(files, [WRL/Wuson.wrl]), [Figure]), figure);
SetSetting(32768, 1, rock);
SetSetting(32768, 1, figure);
SetLoc(0, 0, 0, rock);
SetLoc(4, 0, 0, figure);
SetLoc(-500, -500, 0, camera);

Display3D(model);
Dim([viewForm], vbValue, GuiInstance);
{ The view frames the model's atoms as it opens; the picture is taken from the camera of the
  preferences' defaults. }
GuiControl([View]);
GuiSet([CameraRotation], Concat([135.5], Char(1), [57.5], Char(1), [0]));
GuiSet([CameraPosition], Concat([9.35], Char(1), [7.3], Char(1), [6.43]));
Set(OnReset(CameraClass), [CreateEvent(1, c, 1)]);
Set(OnEvent(CameraClass), [Do(SaveAsBitmap(viewForm, [@FOLDER@/view3d.bmp]), Exit)]);
Reset;
Run;
