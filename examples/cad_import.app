{ Imports the floor plan examples/cad_import_plan.dxf with the CAD import script
  examples/cad_import_plan.cis into a model 20 m square and lists the machines it made. The import
  script makes the model, its library and the class of the machines itself. }

Trace(Concat([CAD import result: ], String(CadImport(PDir([examples/cad_import_plan.dxf]), PDir([examples/cad_import_plan.cis]), 0, 0, 0, 20), 0, 0)));
Trace(Concat([Atoms made: ], String(Content(Model), 0, 0)));
Trace(Concat([Press 1 at ], String(xLoc(AtomByName([Press 1], Model)), 0, 1), [, ], String(yLoc(AtomByName([Press 1], Model)), 0, 1)));
Trace(Concat([Press 3 at ], String(xLoc(AtomByName([Press 3], Model)), 0, 1), [, ], String(yLoc(AtomByName([Press 3], Model)), 0, 1)));
Exit;
