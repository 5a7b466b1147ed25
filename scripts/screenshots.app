{ Opens the demo model as File > Open opens it, shows it in its 2D and its 3D view and runs it: at
  minute 12, with products in the line, a watcher in the library saves a picture of each view into
  the work folder and ends the program. scripts/make-screenshots.sh runs it. }

ExecFile(PDir([kq.app]));
OpenModelFile(PDir([examples/production_line.mod]));

Display2D(Model);
Dim([view2D], vbValue, GuiInstance);
Display3D(Model);
Dim([view3D], vbValue, GuiInstance);

Dim([watcher], vbAtom, CreateAtom(BlankClass, Library, [Watcher]));
Set(OnEvent(watcher), [Do(
  SaveAsBitmap(view2D, Concat(WorkDir, [demo-2d.bmp])),
  SaveAsBitmap(view3D, Concat(WorkDir, [demo-3d.bmp])),
  Exit)]);
CreateEvent(Mins(12), watcher, 1);
{ About a minute of the line each second. }
Set(RunSpeed, 60);
Run;
