{ Display: both }
{ Expect: Camera reused: 1 }
{ Expect: Camera 1 at 1 2 3 }
{ Expect: Camera 1 pitch 270 yaw 0 fov 45 }
{ Expect: Camera 2 type 1 target 4 5 6 }
{ Expect: Light 1 mode 2 enabled 0 colour -16777216 }
{ Expect: Light 1 colour -65536 at 7 8 9 enabled 1 }
{ Expect: Light 1 mode 1 cutoff 30 }
{ Expect: Light 2 mode 0 }
{ Script cameras and lights exist with or without a display: they are set and read back alike,
  shown in a 3D view where there is one, and freed at shutdown. }

ExecFile(PDir([kq.app]));
Dim([lib], vbAtom, CreateLibrary);
Dim([model], vbAtom, CreateModel);
Dim([BlankClass], vbAtom, CreateAtomCopy(lib, lib, [Blank], 1));
Set(OnDestruction(BlankClass), []);
Dim([EndClass], vbAtom, CreateAtomCopy(BlankClass, lib, [End], 1));
Dim([box], vbAtom, CreateAtom(BlankClass, model, [Box]));
SetLoc(0, 0, 0, box);

Dim([free], vbValue, CreateCamera(0));
Dim([target], vbValue, CreateCamera(1));
DestroyCamera(free);
free := CreateCamera(0);
Trace(Concat([Camera reused: ], String(free, 0, 0)));
SetCameraPosition(1, 2, 3, free);
Trace(Concat([Camera 1 at ], String(CameraPosition(0, free), 0, 0), [ ], String(CameraPosition(1, free), 0, 0), [ ],
             String(CameraPosition(2, free), 0, 0)));
SetCameraPitch(-90, free);
SetCameraYaw(720, free);
SetCameraFOV(45, free);
Trace(Concat([Camera 1 pitch ], String(CameraPitch(free), 0, 0), [ yaw ], String(CameraYaw(free), 0, 0), [ fov ],
             String(CameraFOV(free), 0, 0)));
SetCameraPosition(0, -10, 0, target);
SetCameraTarget(4, 5, 6, target);
Trace(Concat([Camera 2 type ], String(CameraType(target), 0, 0), [ target ], String(CameraTarget(0, target), 0, 0), [ ],
             String(CameraTarget(1, target), 0, 0), [ ], String(CameraTarget(2, target), 0, 0)));

Dim([lamp], vbValue, CreateLight(5));
Trace(Concat([Light 1 mode ], String(LightMode(lamp), 0, 0), [ enabled ], String(LightEnabled(lamp), 0, 0), [ colour ],
             String(LightColor(1, lamp), 0, 0)));
SetLightColor(255, 1, lamp);
SetLightPosition(7, 8, 9, lamp);
SetLightEnabled(1, lamp);
Trace(Concat([Light 1 colour ], String(LightColor(1, lamp), 0, 0), [ at ], String(LightPosition(0, lamp), 0, 0), [ ],
             String(LightPosition(1, lamp), 0, 0), [ ], String(LightPosition(2, lamp), 0, 0), [ enabled ],
             String(LightEnabled(lamp), 0, 0)));
SetLightMode(1, lamp);
SetLightCutoff(30, lamp);
Trace(Concat([Light 1 mode ], String(LightMode(lamp), 0, 0), [ cutoff ], String(LightCutoff(lamp), 0, 0)));
Dim([sun], vbValue, CreateLight(0));
SetLightDirection(0, 0, -1, sun);
Trace(Concat([Light 2 mode ], String(LightMode(sun), 0, 0)));

Dim([ending], vbAtom, CreateAtom(EndClass, model, [Ending]));
SetLoc(-500, -500, 0, ending);
Display3D(model);
SetCurrentCamera(target);
Set(OnReset(EndClass), [CreateEvent(1, c, 1)]);
Set(OnEvent(EndClass), [Do(Trace([Ending the run]), Exit)]);
Reset;
Run;
