{ Display: without }
{ Expect: walked 200000 }
{ Expect: found 1 }
{ Expect: copied 200000 }
{ Expect: saved 1 }
{ Expect: reopened 200001 }
{ Expect: destroyed 0 }
{ A chain of 200,000 atoms, each inside the one before, deeper than any walk of the atom tree by
  recursion could go: built, walked, copied, found by name, shown in the model tree and the 2D and
  3D views for a few frames, saved, opened again and destroyed; then kq ends. }

ExecFile(PDir([kq.app]));
Dim([lib], vbAtom, CreateLibrary);
Dim([model], vbAtom, CreateModel);
Dim([Link], vbAtom, CreateAtomCopy(lib, lib, [Link], 1));
Dim([top], vbAtom, CreateAtom(Link, model, [Top]));
Dim([p], vbAtom, top);
Repeat(199999, p := CreateAtom(Link, p, [Level]));
Set(Name(p), [Deepest]);

Dim([visits], vbValue, 0);
ForAtomTreeUnder(top, visits := visits + 1, 1);
Trace(Concat([walked ], String(visits, 0, 0)));
Trace(Concat([found ], String(AtomByName([Deepest], model) = p, 0, 0)));
Dim([copy], vbAtom, CreateAtomCopy(top, model, [Copy]));
visits := 0;
ForAtomTreeUnder(copy, visits := visits + 1, 1);
Trace(Concat([copied ], String(visits, 0, 0)));
DestroyAtom(copy);

DisplayTreeView(model, [], [], 1);
Display2D(model);
Display3D(model);

{ The views draw a few frames before the model is saved, opened again and destroyed. }
Dim([frames], vbValue, 0);
SetTimerEvent([Do(frames := frames + 1, If(frames = 5, Do(
  Trace(Concat([saved ], String(SaveModelAs(WorkDir([deep.mod])), 0, 0))),
  OpenModelFile(WorkDir([deep.mod])),
  visits := 0,
  ForAtomTreeUnder(Model, visits := visits + 1, 1),
  Trace(Concat([reopened ], String(visits, 0, 0))),
  DestroyAtom(First(Model)),
  Trace(Concat([destroyed ], String(Content(Model), 0, 0))),
  Exit)))], 10);
