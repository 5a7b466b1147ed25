{ The application script of an automation start: the same windows as a start by hand, and the three
  functions that the script texts of the automation object call. gString(65535) holds the name of
  the model file opened or saved last, as in kq.app. }

ExecFile(PDir([kq.app]));

RegisterFunction([tkqfnc], [Various], 1, 1,
  [If(CompareText(p(1), [new model]), Do(CreateModel, gString(65535) := []))],
  [Runs a command of the environment: "new model" empties the model.], [tkqfnc(command)], 0, [Engine]);
RegisterFunction([kernelfnc], [Various], 1, 1,
  [If(CompareText(p(1), [save model under same name]),
      If(StringLength(gString(65535)) > 0, Do(StartFileSave(gString(65535)), SaveModel, FileClose)))],
  [Runs a command of the kernel: "save model under same name" saves the model into the file it came
   from.], [kernelfnc(command)], 0, [Engine]);
RegisterFunction([UpdateModelName], [Various], 1, 1,
  [gString(65535) := p(1)],
  [Makes File name the name under which the model is saved.], [UpdateModelName(file name)], 0, [Engine]);
