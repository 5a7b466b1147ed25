{ Watches the ramp of the OPC simulation server inside the program and writes a value back: every
  data change of the group fires OnEvent of the watcher atom, which writes twice the ramp to the
  item Static.Int4, reads it back and traces both. After five changes the program ends. }

Dim([lib], vbAtom, CreateLibrary);
Dim([model], vbAtom, CreateModel);
Dim([WatcherClass], vbAtom, CreateAtomCopy(lib, lib, [Watcher], 1));
Set(OnDestruction(WatcherClass), []);
Dim([watcher], vbAtom, CreateAtom(WatcherClass, model, [Watcher]));

Dim([server], vbValue, OPCConnect([localhost], [Korvantile.OPCSimulation.1]));
Dim([group], vbValue, OPCAddGroup(server, [Demo], 1, 250));
Dim([ramp], vbValue, OPCAddItem(server, group, [Simulation.Ramp], 1));
Dim([target], vbValue, OPCAddItem(server, group, [Static.Int4], 1));
Dim([changes], vbValue, 0);

Set(OnEvent(WatcherClass), [Do(
  Inc(changes),
  OPCSetValue(server, target, 1, 2 * OPCGetValue(server, ramp, 1)),
  OPCWrite(server, group, 3, target),
  OPCRead(server, group, 3, 2, target),
  Trace(Concat([Ramp ], String(OPCGetValue(server, ramp, 1), 0, 0), [, Static.Int4 now ], OPCGetValue(server, target, 2))),
  If(changes >= 5, Do(OPCDisconnect(server), Exit)))]);

OPCSetDataChangeEvent(server, group, watcher, 1);
OPCSubscribeGroup(server, group);
Trace(Concat([Watching the ramp of ], OPCGetProperty(23, server), [ (OPC error: ], OPCGetLastErrorMsg, [)]));
