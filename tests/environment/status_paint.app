{ Shows the status window of a long task, then keeps the program busy without handling any window
  message, as a CAD import does, and ends. }
ProgressBar(1, 100, 40, [Importing a drawing]);
Sleep(12000);
Exit;
