{ Display: both }
{ Expect: Deleted Hint, parent Box }
{ Expect: Deleted Amount, parent Planner }
{ Expect: The class keeps 3 controls }
{ The first change of each instance of a registered form class deletes one of its controls: the
  instance takes its own copy of the class and answers the control's parent. The instances are
  still open at Exit. }

FileOpen(WorkDir([planner.gui]));
FileClear;
FileTextWrite([KQControl(EditForm: Name = str('Planner'), Caption = str(''), ShowHint = False, Visible = False, Controls(KQControl(Panel: Name = str('Box'), Caption = str(''), Left = 0, Top = 0, Controls(KQControl(Label: Name = str('Hint'), Caption = str(''), Left = 0, Top = 0))), KQControl(Edit: Name = str('Amount'), Left = 0, Top = 40, Text = str('12'))))]);
FileClose;
GuiRegister(WorkDir([planner.gui]));
GuiCreate([Planner], [first]);
Trace(Concat([Deleted Hint, parent ], GuiDelete([Hint])));
GuiCreate([Planner], [second]);
Trace(Concat([Deleted Amount, parent ], GuiDelete([Amount], 1)));
GuiCreate([Planner], [third]);
Trace(Concat([The class keeps ], String(Gui([Info], [third]), 0, 0), [ controls]));
Exit;
