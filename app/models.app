{ The model commands of the program: open, new, save and close a model. The menus of kq.app and
  the automation object run them, so a model is opened, created and saved the same way however kq
  was started; the automation object runs this file itself when its functions are missing.
  gString(65535) holds the name of the model file opened or saved last, gString(65534) the name
  chosen in a file dialog, gString(65533) the name of a file that reported errors when it opened:
  the model holds less than that file, so Save asks for a name instead of writing over it.

  A model file saved here rebuilds the whole model in an empty program: the library atom with its
  classes, the model atom with its own settings, every atom under it with its connections and
  pending events, the experiment settings and the random streams that repeat their sequence.
  Opening a model empties the program first, so the file finds no model or library in its way. }

{ p(1) an instance name, p(2) a view kind's ending; 1 when the name ends with it. }
RegisterFunction([IsViewOfKind], [Various], 2, 2,
  [And(StringLength(p(1)) > StringLength(p(2)),
       CompareText(StringCopy(p(1), StringLength(p(1)) - StringLength(p(2)) + 1, StringLength(p(2))), p(2)))],
  [1 when the instance name ends with the view kind's ending.], [IsViewOfKind(instance name, ending)], 0, [Engine]);
{ The number of open view windows whose instance names end with p(1) (" 2D view", " 3D view"). }
Dim([ViewTally], vbValue);
RegisterFunction([ViewsOfKind], [Various], 1, 1,
  [Do(ViewTally := 0,
      Repeat(GuiInstances, If(IsViewOfKind(Concat(GuiInstances(Count), []), p(1)), Inc(ViewTally))),
      ViewTally)],
  [The number of open view windows of a kind.], [ViewsOfKind(ending)], 0, [Engine]);
{ A view window that opens while others of its kind are open stands cascaded, 30 pixels right and
  down for each, from its designed place (p(1), p(2)); p(3) the number of views of its kind open
  before it, p(4) the number now: a view that was open already keeps its place. }
RegisterFunction([CascadeView], [Various], 4, 4,
  [If(p(4) > p(3), GuiControl(0, Do(GuiSet([Left], p(1) + 30 * Mod(p(3), 10)),
                                     GuiSet([Top], p(2) + 30 * Mod(p(3), 10)))))],
  [Places a new view window beside the ones open before it.], [CascadeView(left, top, before, now)], 0, [Engine]);
Dim([ViewsBefore], vbValue);
RegisterFunction([CreateModelLayout], [Various], 0, 10,
  [Do(GuiRegister(Concat(PDir, [ModelView2D.gui]), 1),
      ViewsBefore := ViewsOfKind([ 2D view]),
      GuiCreate([ModelView2D], If(p(1) = Model, [Model 2D view], Concat(Name(vtp(p(1))), [ 2D view])), 0, vtp(p(1))),
      CascadeView(20, 150, ViewsBefore, ViewsOfKind([ 2D view])),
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
  margin of two units, for a 4:3 window and the field of view of 67.5 degrees), measured at the near
  edge of the atoms, which is closer to the camera than their middle by half their depth times
  cos 35 degrees; from the middle of a unit square when there are none. The camera's place keeps
  three decimals. ViewLeft, ViewRight, ViewFront and ViewBack hold the extent on the ground,
  ViewDistance the camera's distance from its middle, ViewAtom the displayed atom. }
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
      ViewDistance := Max(((ViewRight - ViewLeft) / 2 + 2) / 0.891, ((ViewBack - ViewFront) * 0.5736 / 2 + 2) / 0.6682)
                      + (ViewBack - ViewFront) / 2 * 0.8192,
      GuiSet([CameraRotation], Concat([180], Char(1), [55], Char(1), [0])),
      GuiSet([CameraPosition], Concat(String((ViewLeft + ViewRight) / 2, 0, 3), Char(1),
                                      String((ViewFront + ViewBack) / 2 + 0.8192 * ViewDistance, 0, 3), Char(1),
                                      String(0.5736 * ViewDistance, 0, 3))))],
  [Sets the camera of the current 3D view panel to show the atoms in the atom from the front.],
  [FrameViewCamera(atom)], 0, [Engine]);
RegisterFunction([Create3DModelView], [Various], 0, 7,
  [Do(GuiRegister(Concat(PDir, [ModelView3D.gui]), 1),
      ViewsBefore := ViewsOfKind([ 3D view]),
      GuiCreate([ModelView3D], If(p(1) = Model, [Model 3D view], Concat(Name(vtp(p(1))), [ 3D view])), 0, vtp(p(1))),
      CascadeView(460, 220, ViewsBefore, ViewsOfKind([ 3D view])),
      GuiControl([View]),
      GuiSet([DisplayAtom], p(1)),
      FrameViewCamera(p(1)),
      GuiShow)],
  [Opens the 3D view of an atom; Display3D calls it.], [Create3DModelView(atom, ...)], 0, [Engine]);

{ The open views, the model tree and the monitors follow the model that is open now. A view is the
  form instance named after its atom and its kind ("Queue 2D view"; the model's are "Model 2D view"
  and "Model 3D view"): it keeps its window and shows the atom of that name in the new model, and
  closes when there is none. The tree of the model is built again from the new model, with its
  editor as the modeller left it. }
Dim([ViewCount], vbValue);
Dim([ViewName], vbString);
Dim([ViewNamesake], vbAtom);
{ p(1) an instance name, p(2) the view kind's ending, p(3) 1 for a 3D view. }
RegisterFunction([FollowViewOfKind], [Various], 3, 3,
  [If(IsViewOfKind(p(1), p(2)),
      Do(ViewNamesake := If(Model = 0, 0,
                            If(CompareText(p(1), Concat([Model], p(2))), Model,
                               AtomByName(StringCopy(p(1), 1, StringLength(p(1)) - StringLength(p(2))), Model))),
         If(ViewNamesake = 0, GuiDestroy(p(1)),
            GuiSelect(p(1), [View], Do(GuiSet([DisplayAtom], ViewNamesake),
                                       If(p(3) = 1, FrameViewCamera(ViewNamesake)))))))],
  [Shows the atom of the view's name in the view, or closes the view when the model has no such atom.],
  [FollowViewOfKind(instance name, ending, 3D)], 0, [Engine]);
RegisterFunction([ShowModelInWindows], [Various], 0, 0,
  [Do(ViewCount := GuiInstances,
      Repeat(ViewCount, Do(ViewName := Concat(GuiInstances(ViewCount + 1 - Count), []),
                           FollowViewOfKind(ViewName, [ 2D view], 0), FollowViewOfKind(ViewName, [ 3D view], 1))),
      If(WindowVisible(TreeView), TreeRefresh),
      If(WindowVisible(AppVar), DisplayAppVar(1)))],
  [Shows the open model in the open views, the model tree and the application variables.],
  [ShowModelInWindows], 0, [Engine]);

{ The main window's title names the file of the model (the window system adds the program's name);
  the window marks it while the model has changes that its file does not hold (ModelChanged). }
RegisterFunction([ShowModelName], [Various], 0, 0,
  [Set(Title, If(Model = 0, [Korvantile Velastro 6],
                 If(StringLength(gString(65535)) > 0, ExtractName(gString(65535)),
                    If(StringLength(gString(65533)) > 0, ExtractName(gString(65533)), [untitled]))))],
  [Shows the name of the model's file in the main window's title.], [ShowModelName], 0, [Engine]);

{ Takes the model and the library out with their atoms and events, starts the clock again at 0,
  gives the random streams back their fresh settings and forgets the model's file name. }
RegisterFunction([EmptyModel], [Various], 0, 0,
  [Do(If(Model <> 0, DestroyAtom(Model)), If(Library <> 0, DestroyAtom(Library)),
      Repeat(1000, Do(Set(GeneratorRepetitive(Count), 0), Set(GeneratorAntithetic(Count), 0))),
      Reset, gString(65535) := [], gString(65533) := [])],
  [Takes the model and the library out with their atoms and events and forgets the model's file name.],
  [EmptyModel], 0, [Engine]);
RegisterFunction([NewModelFile], [Various], 0, 0,
  [Do(EmptyModel, CreateModel, ShowModelInWindows, Set(ModelChanged, 0), ShowModelName)],
  [Puts a new, empty model in place of the open model.], [NewModelFile], 0, [Engine]);
{ A file whose statements reported errors (ExecModelFile leaves the model changed then) does not
  become the model's name: Save asks for one. A file that does not exist is named and the open
  model stays. The watches stay as they were: they name expressions, which the new model answers. }
RegisterFunction([OpenModelFile], [Various], 1, 1,
  [If(FileExists(p(1)) = 0,
      DispatchError(Concat([Can not open file "], p(1), [": No such file or directory])),
      Do(EmptyModel, WaitCursor, ProgressBarForOpen(1, p(1)), ExecModelFile(p(1)),
         If(ModelChanged = 0, gString(65535) := p(1), gString(65533) := p(1)),
         ProgressBarForOpen(0), NormalCursor, ShowModelInWindows,
         If(StringLength(gString(65533)) = 0, Set(ModelChanged, 0)), ShowModelName))],
  [Opens the model file in place of the open model.], [OpenModelFile(file name)], 0, [Engine]);

{ The statements that rebuild the model, into the text file p(1): 1 when the whole file was
  written. The file keeps its old content until the new one is complete (FileClear), so a file that
  cannot be written is left as it was. }
RegisterFunction([SaveRandomStreams], [Various], 0, 0,
  [Repeat(1000, If(Or(GeneratorRepetitive(Count) = 1, GeneratorAntithetic(Count) = 1),
      FileTextWrite(Concat([Set(GeneratorSeed(], String(Count, 0, 0), [), ], String(GeneratorSeed(Count), 0, 0),
                           [); Set(GeneratorRepetitive(], String(Count, 0, 0), [), ],
                           String(GeneratorRepetitive(Count), 0, 0), [); Set(GeneratorAntithetic(],
                           String(Count, 0, 0), [), ], String(GeneratorAntithetic(Count), 0, 0), [);]))))],
  [Writes the settings of the random streams that repeat their sequence or draw antithetic numbers.],
  [SaveRandomStreams], 0, [Engine]);
{ A saved model names the atom files of the classes its atoms come from (int023atm in its resource
  block); the file holds those classes itself, in the library written before the model. }
RegisterFunction([int023atm], [Various], 2, 2, [0],
  [Stands for an atom file that the classes of a saved model come from; the model file holds them.],
  [int023atm(atom file, class name)], 0, [Engine]);
RegisterFunction([WriteModelFile], [Various], 1, 1,
  [If(FileOpen(p(1)) = 1,
      Do(FileClear,
         If(Library <> 0, Do(SaveAtom(Library), ForAtomTreeUnder(Library, SaveAtom, 0),
                             ForAtomTreeUnder(Library, SaveAtomConnect, 0), ForAtomTreeUnder(Library, SaveAtomEvents, 0),
                             Library, SaveAtomConnect, SaveAtomEvents)),
         SaveAtom(Model), SaveRandomStreams, If(Time > 0, SaveModelIntermediate, SaveModel),
         Model, SaveAtomConnect, SaveAtomEvents, SaveWait, SaveFinish, FileClose),
      0)],
  [Writes the model file; 1 when the whole file was written.], [WriteModelFile(file name)], 0, [Engine]);
{ Saves the model as p(1) and keeps that name for the next save: 1 when saved, 0 when there is no
  model or the file cannot be written (the error tracer says why and the file is left as it was). }
RegisterFunction([SaveModelAs], [Various], 1, 1,
  [If(Model = 0, 0,
      If(WriteModelFile(p(1)) = 1,
         Do(gString(65535) := p(1), gString(65533) := [], Set(ModelChanged, 0), ShowModelName, 1), 0))],
  [Saves the model into the file; 1 when saved.], [SaveModelAs(file name)], 0, [Engine]);
{ The saves of the menus: a save that does not happen is said in a message, a missing model before
  a file name is asked for. }
RegisterFunction([NoModelToSave], [Various], 0, 0,
  [If(Model = 0, Do(Msg([No model is open.]), 1), 0)],
  [1, having said so, when no model is open.], [NoModelToSave], 0, [Engine]);
RegisterFunction([SaveModelOrSay], [Various], 1, 1,
  [If(SaveModelAs(p(1)) = 1, 1,
      Do(Msg(Concat([The model could not be saved as ], p(1),
                    [. The file was left as it was; the error tracer says why.])), 0))],
  [Saves the model into the file, or says why it could not; 1 when saved.], [SaveModelOrSay(file name)], 0,
  [Engine]);
{ A model whose file reported errors when it opened is saved under a name asked for, and the
  modeller is told why. The save dialog opens in that file's folder with no name chosen: offering
  the file itself would lead straight to replacing it. }
RegisterFunction([SaveModelFile], [Various], 0, 0,
  [If(NoModelToSave, 0,
      Do(If(StringLength(gString(65533)) > 0,
            Msg(Concat([The model did not open without errors from ], gString(65533),
                       [. Saving it there would replace the file by less than it holds: choose a name to save it under.]))),
         If(StringLength(gString(65535)) = 0,
            gString(65534) := GetFileSave(ExtractDir(gString(65533)), [Model files (*.mod)|*.mod]),
            gString(65534) := gString(65535)),
         If(StringLength(gString(65534)) > 0, SaveModelOrSay(gString(65534)), 0)))],
  [Saves the model under the name it was opened or saved with, asking for one when it has none; 1 when saved.],
  [SaveModelFile], 0, [Engine]);
RegisterFunction([SaveModelFileAs], [Various], 0, 0,
  [If(NoModelToSave, 0,
      Do(gString(65534) := GetFileSave(gString(65535), [Model files (*.mod)|*.mod]),
         If(StringLength(gString(65534)) > 0, SaveModelOrSay(gString(65534)), 0)))],
  [Asks for a name and saves the model under it; 1 when saved.], [SaveModelFileAs], 0, [Engine]);

{ The commands of the menus that replace or close the model ask first when it has changes that its
  file does not hold: Yes saves it (a save that does not happen stops the command), No goes on
  without saving, Cancel stops. ModelMayGo is 1 when the command may go on. }
RegisterFunction([ModelMayGo], [Various], 0, 0,
  [If(Or(Model = 0, ModelChanged = 0), 1,
      Case(Confirmync([Save the changes to the model first?]) + 1, 1, SaveModelFile, 0))],
  [1 when the open model may be replaced: it has no unsaved changes, or the modeller saved them or
   chose to lose them.], [ModelMayGo], 0, [Engine]);
RegisterFunction([NewModelCommand], [Various], 0, 0,
  [If(ModelMayGo, NewModelFile)],
  [Puts a new, empty model in place of the open model, asking first to save its changes.],
  [NewModelCommand], 0, [Engine]);
RegisterFunction([ChooseModelFile], [Various], 0, 0,
  [If(ModelMayGo,
      Do(gString(65534) := GetFileOpen([], [Model files (*.mod)|*.mod|All files (*)|*]),
         If(StringLength(gString(65534)) > 0, OpenModelFile(gString(65534)))))],
  [Asks for a model file and opens it in place of the open model, asking first to save its changes.],
  [ChooseModelFile], 0, [Engine]);
RegisterFunction([CloseModelFile], [Various], 0, 0,
  [If(ModelMayGo, Do(EmptyModel, ShowModelInWindows, Set(ModelChanged, 0), ShowModelName))],
  [Closes the model, asking first to save its changes; the program stays without a model.],
  [CloseModelFile], 0, [Engine]);

{ The commands of the automation object: "new model" puts a new, empty model in place of the open
  one, "save model under same name" saves the model into the file it came from. }
RegisterFunction([tkqfnc], [Various], 1, 1,
  [If(CompareText(p(1), [new model]), NewModelFile)],
  [Runs a command of the environment: "new model" puts an empty model in place of the open one.],
  [tkqfnc(command)], 0, [Engine]);
RegisterFunction([kernelfnc], [Various], 1, 1,
  [If(CompareText(p(1), [save model under same name]),
      If(StringLength(gString(65535)) > 0, SaveModelAs(gString(65535)), 0))],
  [Runs a command of the kernel: "save model under same name" saves the model into the file it came
   from.], [kernelfnc(command)], 0, [Engine]);
RegisterFunction([UpdateModelName], [Various], 1, 1,
  [gString(65535) := p(1)],
  [Makes File name the name under which the model is saved.], [UpdateModelName(file name)], 0, [Engine]);
