{ Display: with }
{ Expect: 3D views after GuiCreate: 1 }
{ Expect: 3D views after GuiShow: 1 }
{ A form's 3D view draws its first frame as its instance is made, and the draw code of an atom lets
  the events in: the opening of the view that waits among them opens no second view, and the form
  shows the one view it has. }

ExecFile(PDir([kq.app]));
Dim([lib], vbAtom, CreateLibrary);
Dim([model], vbAtom, CreateModel);
Dim([BlankClass], vbAtom, CreateAtomCopy(lib, lib, [Blank], 1));
Set(OnDestruction(BlankClass), []);
Dim([first], vbAtom, CreateAtom(BlankClass, model, [First]));
SetSetting(sa3DDraw, 1, first);
Set(On3DDraw(first), [Do(ProcessMessages, DrawSphere(0, 0, 0, 0.6, 0.6, 0.6))]);
FileOpen(WorkDir([viewer.gui]));
FileClear;
FileTextWrite([KQControl(EditForm: Name = str('Viewer'), Caption = str('Viewer'), ShowHint = False, Visible = False, Width = 400, Height = 300, Controls(KQControl(Visualization3D: Name = str('View'), Left = 0, Top = 0, Width = 380, Height = 260)))]);
FileClose;
GuiRegister(WorkDir([viewer.gui]));
GuiCreate([Viewer], [viewer]);
Trace(Concat([3D views after GuiCreate: ], String(Count3D, 0, 0)));
GuiShow;
Trace(Concat([3D views after GuiShow: ], String(Count3D, 0, 0)));
Exit;
