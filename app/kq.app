{ The application script of the program, run when kq starts without a script file. The main window
  has no menu of its own: this script builds its menu bar and its speed bar over the model commands
  of models.app, which also holds the functions through which Display2D and Display3D open their
  views. }

ExecFile(PDir([models.app]));

{ File > Exit and the main window's close button: with changes to the model that are not saved, Yes
  saves them first (and a cancelled save dialog keeps the program running), No ends without saving,
  Cancel goes back. }
RegisterFunction([ExitProgram], [Various], 0, 0,
  [If(ModelMayGo, Exit)],
  [Ends the program, offering to save the open model first.], [ExitProgram], 0, [Engine]);

NewMenu([Korvantile Velastro 6]);

AddMenu([&File], [], []);
AddMenu([&New model], [&File], [NewModelCommand], [Ctrl+N]);
AddMenu([&Open...], [&File], [ChooseModelFile], [Ctrl+O]);
AddMenu([&Close], [&File], [CloseModelFile]);
AddMenu([&Save], [&File], [SaveModelFile], [Ctrl+S]);
AddMenu([Save &as...], [&File], [SaveModelFileAs]);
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
AddMenu([F&orm designer], [&Model], [GuiInspector(1)]);
{ The CAD import wizard may make the model (the import scripts make what they need): the open
  windows and the title show the model that the import leaves. }
AddMenu([&CAD import...], [&Model], [Do(ShowCadImportWizard, ShowModelInWindows, ShowModelName)]);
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
ShowButton(1, 0, [SaveModelFile], [Save the model], PDir([icons/save.bmp]));
ShowButton(1, 4, [Reset], [Reset], PDir([icons/reset.bmp]));
ShowButton(1, 0, [Run], [Run], PDir([icons/run.bmp]));
ShowButton(1, 0, [Step], [Step one event], PDir([icons/step.bmp]));
ShowButton(1, 0, [Stop], [Stop], PDir([icons/stop.bmp]));
ShowSpeedBar(1, [Model]);
ShowModelName;
