{ The application script of an automation start: the same windows as a start by hand. }

ExecFile(PDir([kq.app]));
