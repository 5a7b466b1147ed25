{ The application script of the program, run when kq starts without a script file. The main window
  has no menu of its own: this script builds its menu bar and its speed bar. It also defines the
  functions through which Display2D and Display3D open their views.
  gString(65535) holds the name of the model file opened or saved last. }

RegisterFunction([CreateModelLayout], [Various], 0, 10,
  [Do(GuiRegister(Concat(PDir, [ModelView2D.gui]), 1),
      GuiCreate([ModelView2D], [], 0, vtp(p(1))),
      GuiControl([View]),
      GuiSet([DisplayAtom], p(1)),
      GuiShow)],
  [Opens the 2D view of the model; Display2D calls it.], [CreateModelLayout(atom, ...)], 0, [Engine]);
RegisterFunction([CreateModelView], [Various], 0, 10,
  [CreateModelLayout(p(1))],
  [Opens a 2D view of an atom; Display2D calls it.], [CreateModelView(atom, ...)], 0, [Engine]);
{ The 3D view looks at the atoms in the displayed atom from above their large Y side, 35 degrees
  above the ground, so that left and right, near and far are as the 2D view shows them top to
  bottom; its camera stands far enough back that they all fit the window's width and depth (with a
  margin of two units, for a 4:3 window and the field of view of 67.5 degrees); from the middle of a unit
  square when there are none. ViewLeft, ViewRight, ViewFront and ViewBack hold the extent on the
  ground, ViewDistance the camera's distance from its middle, ViewAtom the displayed atom. }
Dim([ViewLeft], vbValue);
Dim([ViewRight], vbValue);
Dim([ViewFront], vbValue);
Dim([ViewBack], vbValue);
Dim([ViewDistance], vbValue);
Dim([ViewAtom], vbAtom);
RegisterFunction([FrameViewCamera], [Various], 1, 1,
  [Do(ViewAtom := p(1), ViewLeft := 0, ViewRight := 1, ViewFront := 0, ViewBack := 1,
      Repeat(Content(ViewAtom), Do(
        ViewLeft := If(Count = 1, xLoc(Rank(Count, ViewAtom)), Min(ViewLeft, xLoc(Rank(Count, ViewAtom)))),
        ViewRight := If(Count = 1, xLoc(Rank(Count, ViewAtom)) + xSize(Rank(Count, ViewAtom)),
                        Max(ViewRight, xLoc(Rank(Count, ViewAtom)) + xSize(Rank(Count, ViewAtom)))),
        ViewFront := If(Count = 1, yLoc(Rank(Count, ViewAtom)), Min(ViewFront, yLoc(Rank(Count, ViewAtom)))),
        ViewBack := If(Count = 1, yLoc(Rank(Count, ViewAtom)) + ySize(Rank(Count, ViewAtom)),
                       Max(ViewBack, yLoc(Rank(Count, ViewAtom)) + ySize(Rank(Count, ViewAtom)))))),
      ViewDistance := Max(((ViewRight - ViewLeft) / 2 + 2) / 0.891, ((ViewBack - ViewFront) * 0.5736 / 2 + 2) / 0.6682),
      GuiSet([CameraRotation], Concat([180], Char(1), [55], Char(1), [0])),
      GuiSet([CameraPosition], Concat(String((ViewLeft + ViewRight) / 2), Char(1),
                                      String((ViewFront + ViewBack) / 2 + 0.8192 * ViewDistance), Char(1),
                                      String(0.5736 * ViewDistance))))],
  [Sets the camera of the current 3D view panel to show the atoms in the atom from the front.],
  [FrameViewCamera(atom)], 0, [Engine]);
RegisterFunction([Create3DModelView], [Various], 0, 7,
  [Do(GuiRegister(Concat(PDir, [ModelView3D.gui]), 1),
      GuiCreate([ModelView3D], [], 0, vtp(p(1))),
      GuiControl([View]),
      GuiSet([DisplayAtom], p(1)),
      FrameViewCamera(p(1)),
      GuiShow)],
  [Opens the 3D view of an atom; Display3D calls it.], [Create3DModelView(atom, ...)], 0, [Engine]);

RegisterFunction([SaveModelFile], [Various], 0, 0,
  [Do(If(StringLength(gString(65535)) = 0, gString(65535) := GetFileSave([], [Model files (*.mod)|*.mod])),
      If(StringLength(gString(65535)) > 0, Do(StartFileSave(gString(65535)), SaveModel, FileClose, 1), 0))],
  [Saves the model under the name it was opened or saved with, asking for one when it has none; 1 when saved.],
  [SaveModelFile], 0, [Engine]);
{ A model opens into an empty program: the model and the library before it go with their atoms
  and events, and the clock starts again at 0. The file then builds its own model and library and
  leaves it ready to run. gString(65534) holds the name chosen in the open dialog. }
RegisterFunction([EmptyModel], [Various], 0, 0,
  [Do(If(Model <> 0, DestroyAtom(Model)), If(Library <> 0, DestroyAtom(Library)), Reset, gString(65535) := [])],
  [Takes the model and the library out with their atoms and events and forgets the model's file name.],
  [EmptyModel], 0, [Engine]);
RegisterFunction([OpenModelFile], [Various], 1, 1,
  [Do(DisplayWatches(0), EmptyModel, WaitCursor, ProgressBarForOpen(1, p(1)), ExecModelFile(p(1)),
      gString(65535) := p(1), ProgressBarForOpen(0), NormalCursor)],
  [Opens the model file in place of the open model.], [OpenModelFile(file name)], 0, [Engine]);
RegisterFunction([ChooseModelFile], [Various], 0, 0,
  [Do(gString(65534) := GetFileOpen([], [Model files (*.mod)|*.mod]),
      If(StringLength(gString(65534)) > 0, OpenModelFile(gString(65534))))],
  [Asks for a model file and opens it in place of the open model.], [ChooseModelFile], 0, [Engine]);
{ File > Exit and the main window's close button: with a model open, Yes saves it first (and a
  cancelled save dialog keeps the program running), No ends without saving, Cancel goes back. }
RegisterFunction([ExitProgram], [Various], 0, 0,
  [If(Model = 0, Exit,
      Case(Confirmync([Save the model before exiting?]) + 1, Exit, If(SaveModelFile, Exit), 0))],
  [Ends the program, offering to save the open model first.], [ExitProgram], 0, [Engine]);

NewMenu([Korvantile Velastro 6]);

AddMenu([&File], [], []);
AddMenu([&New model], [&File], [Do(EmptyModel, CreateModel)], [Ctrl+N]);
AddMenu([&Open...], [&File], [ChooseModelFile], [Ctrl+O]);
AddMenu([&Save], [&File], [SaveModelFile], [Ctrl+S]);
AddMenu([Save &as...], [&File],
  [Do(gString(65535) := GetFileSave(gString(65535), [Model files (*.mod)|*.mod]),
      If(StringLength(gString(65535)) > 0, Do(StartFileSave(gString(65535)), SaveModel, FileClose)))]);
AddMenu([-], [&File], []);
AddMenu([E&xit], [&File], [ExitProgram], [Ctrl+Q]);
Terminator([ExitProgram]);

AddMenu([&Edit], [], []);
AddMenu([&Settings...], [&Edit], [DisplaySettings]);

AddMenu([&Model], [], []);
AddMenu([Model &tree], [&Model], [If(Model = 0, Msg([No model is open.]), DisplayTreeView(Model, [], [], 1))]);
AddMenu([&Functions], [&Model], [DisplayQ7Script]);
AddMenu([&Interact], [&Model], [DisplayInteractiveLanguage]);
AddMenu([-], [&Model], []);
AddMenu([&Debugger], [&Model], [DisplayDebugger(1)]);
AddMenu([&Watches], [&Model], [DisplayWatches(1)]);
AddMenu([&Application variables], [&Model], [DisplayAppVar(1)]);
AddMenu([-], [&Model], []);
AddMenu([&Form designer], [&Model], [GuiInspector(1)]);
AddMenu([&CAD import...], [&Model], [ShowCadImportWizard]);
AddMenu([&Resource manager], [&Model], [DisplayResourceManager]);

AddMenu([&View], [], []);
AddMenu([&2D view], [&View], [If(Model = 0, Msg([No model is open.]), Display2D(Model))]);
AddMenu([&3D view], [&View], [If(Model = 0, Msg([No model is open.]), Display3D(Model))]);
AddMenu([&Clock], [&View], [DisplayClock]);
AddMenu([&Layers], [&View], [DisplayLayers(1)]);

AddMenu([&Run], [], []);
AddMenu([&Reset], [&Run], [Reset], [Ctrl+F2]);
AddMenu([R&un], [&Run], [Run], [F9]);
AddMenu([S&tep], [&Run], [Step], [F8]);
AddMenu([St&op], [&Run], [Stop], [Ctrl+F9]);
AddMenu([-], [&Run], []);
AddMenu([Run &control], [&Run], [DisplayRunControl]);

AddMenu([Re&sults], [], []);
AddMenu([&Tracer], [Re&sults], [DisplayTracer]);
AddMenu([&Error tracer], [Re&sults], [DisplayErrorTracer]);
AddMenu([&Graph], [Re&sults], [DisplayGraph]);
AddMenu([G&antt chart], [Re&sults], [GanttShow]);
AddMenu([&Memory monitor], [Re&sults], [DisplayMemoryMonitor]);

AddMenu([&Help], [], []);
AddMenu([&Functions], [&Help], [DisplayQ7Script]);

ShowButton(1, 0, [ChooseModelFile], [Open a model], PDir([icons/open.bmp]));
ShowButton(1, 0, [If(StringLength(gString(65535)) > 0, Do(StartFileSave(gString(65535)), SaveModel, FileClose))],
           [Save the model], PDir([icons/save.bmp]));
ShowButton(1, 4, [Reset], [Reset], PDir([icons/reset.bmp]));
ShowButton(1, 0, [Run], [Run], PDir([icons/run.bmp]));
ShowButton(1, 0, [Step], [Step one event], PDir([icons/step.bmp]));
ShowButton(1, 0, [Stop], [Stop], PDir([icons/stop.bmp]));
ShowSpeedBar(1, [Model]);
