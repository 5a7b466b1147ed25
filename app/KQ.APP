{ The application script of an automation start: the same windows as a start by hand, with the
  model commands that the script texts of the automation object call (models.app, which kq.app
  runs). }

ExecFile(PDir([kq.app]));
