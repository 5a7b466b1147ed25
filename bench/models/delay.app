{ The delay model as a modeller writes it, run by the program itself (kq delay.app): n entities,
  each firing again after a delay drawn from Uniform(0, 2n); the model counts its own events in the
  variable nev and times the run by the wall clock (Now). bench/run.sh sets n and duration in a copy
  of this file. }

Dim([n], vbValue, 1000);
Dim([duration], vbValue, 2000000);

CreateModel;
Set(GeneratorSeed(1), 1);
Dim([nev], vbValue, 0);
Dim([span], vbValue, 2 * n);
Dim([entityClass], vbAtom, CreateAtom(Main, Model, [Entity], 1));
Set(OnEvent(entityClass), [Do(nev := nev + 1, CreateEvent(Uniform(0, span), c))]);
Repeat(n, Do(CreateAtom(entityClass, Model, [e]), CreateEvent(Uniform(0, span), a)));

Dim([start], vbValue, Now);
FastRun(duration, 1e9, 1);
Dim([seconds], vbValue, Now - start);

Trace(Concat([events ], String(nev, 0, 0)));
Trace(Concat([ns/event ], String(1e9 * seconds / nev, 0, 1)));
Exit;
