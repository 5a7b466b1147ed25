{ A lit scene in the 3D view, seen by a script-made target camera and lit by a script-made spot
  light: two grey boxes of which only the left one stands in the spot's cone, two copies of a grey
  3D model (@FOLDER@/block.wrl), the left one lit, a ball drawn by its atom's draw code, and a glass
  box in front of a red one. The glass is made first but is blended over the red box. While the
  model runs, an event saves a picture of the view and ends the program. }

ExecFile(PDir([kq.app]));

Dim([lib], vbAtom, CreateLibrary);
Dim([model], vbAtom, CreateModel);
Dim([BlankClass], vbAtom, CreateAtomCopy(lib, lib, [Blank], 1));
Set(OnDestruction(BlankClass), []);
Dim([CameraClass], vbAtom, CreateAtomCopy(BlankClass, lib, [Camera], 1));

{ The colours are 0x00BBGGRR; a box takes its diffuse colour from its atom's colour. Grey is the
  first material, which every new atom holds in its first slot, the one its box is drawn in. }
Dim([grey], vbValue, RegisterMaterial([Grey], 13421772, 0, 0, 0, 0, 0, 0, 0));
Dim([red], vbValue, RegisterMaterial([Red], 0, 0, 0, 255, 0, 0, 0, 0));
Dim([glass], vbValue, RegisterMaterial([Glass], 0, 0, 0, 16711680, 0, 0.5, 0, 0));

Dim([glassBox], vbAtom, CreateAtom(BlankClass, model, [Glass]));
Dim([redBox], vbAtom, CreateAtom(BlankClass, model, [Red]));
Dim([litBox], vbAtom, CreateAtom(BlankClass, model, [Lit]));
Dim([unlitBox], vbAtom, CreateAtom(BlankClass, model, [Unlit]));
SetLoc(-1, -4, -1, glassBox);
SetLoc(-1, -1, -1, redBox);
SetLoc(-4.5, -1, -1, litBox);
SetLoc(2.5, -1, -1, unlitBox);
SetMaterial(glass, 1, glassBox);
SetMaterial(red, 1, redBox);
Set(Color(glassBox), 0);
Set(Color(redBox), 0);
Set(Color(litBox), 13421772);
Set(Color(unlitBox), 13421772);
SetSize(2, 2, 2, glassBox);
SetSize(2, 2, 2, redBox);
SetSize(2, 2, 2, litBox);
SetSize(2, 2, 2, unlitBox);
SetSetting(sa3DOutline, 1, glassBox);
SetSetting(sa3DOutline, 1, redBox);
SetSetting(sa3DOutline, 1, litBox);
SetSetting(sa3DOutline, 1, unlitBox);

Dim([ball], vbAtom, CreateAtom(BlankClass, model, [Ball]));
SetLoc(0, 0, 2.2, ball);
{ New atoms are drawn as boxes: the ball and the models are not. }
SetSetting(sa3DOutline, 0, ball);
SetSetting(sa3DDraw, 1, ball);
Set(On3DDraw(ball), [DrawSphere(0, 0, 0, 0.6, 0.6, 0.6)]);

Dim([block], vbValue, RegisterModel3D([@FOLDER@/block.wrl], [Block]));
Dim([litModel], vbAtom, CreateAtom(BlankClass, model, [LitModel]));
Dim([unlitModel], vbAtom, CreateAtom(BlankClass, model, [UnlitModel]));
SetLoc(-3.5, -0.5, 1.9, litModel);
SetLoc(3.5, -0.5, 1.9, unlitModel);
AddModel3D(block, litModel);
AddModel3D(block, unlitModel);
SetSetting(sa3DOutline, 0, litModel);
SetSetting(sa3DOutline, 0, unlitModel);
SetSetting(32768, 1, litModel);
SetSetting(32768, 1, unlitModel);

Dim([spot], vbValue, CreateLight(1));
SetLightPosition(-3.5, -6, 0, spot);
SetLightDirection(0, 1, 0, spot);
SetLightCutoff(30, spot);
SetLightColor(16777215, 1, spot);
SetLightEnabled(1, spot);

Dim([eye], vbValue, CreateCamera(1));
SetCameraPosition(0, -10, 0, eye);
SetCameraTarget(0, 0, 0, eye);
SetCameraFOV(45, eye);

Dim([camera], vbAtom, CreateAtom(CameraClass, model, [Camera]));
SetLoc(-500, -500, 0, camera);

Display3D(model);
SetCurrentCamera(eye);
If(CurrentCamera <> eye, Trace([Error: the script camera is not the view's camera]));
Dim([viewForm], vbValue, GuiInstance);
Set(OnReset(CameraClass), [CreateEvent(1, c, 1)]);
Set(OnEvent(CameraClass), [Do(SaveAsBmp([@FOLDER@/scene3d.bmp], viewForm), Exit)]);
Reset;
Run;
