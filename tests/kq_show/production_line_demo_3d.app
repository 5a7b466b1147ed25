{ The demo model opened as File > Open opens it, shown in its 3D view and run: at minute 12, with
  products in the line, a watcher in the library saves a picture of the view and ends the
  program. @FOLDER@ is the test's own folder, receiving the picture. }

ExecFile(PDir([kq.app]));
OpenModelFile(PDir([examples/production_line.mod]));

Display3D(Model);
Dim([view], vbValue, GuiInstance);

Dim([watcher], vbAtom, CreateAtom(BlankClass, Library, [Watcher]));
Set(OnEvent(watcher), [Do(
  SaveAsBitmap(view, [@FOLDER@/demo3d.bmp]),
  Trace(Concat([In the line: ], String(Content(queue) + Content(machine1) + Content(machine2), 0, 0))),
  Exit)]);
CreateEvent(Mins(12), watcher, 1);
{ About a minute of the line each second (the speed slider's nearest step to 60). }
Set(RunSpeed, 60);
Run;
