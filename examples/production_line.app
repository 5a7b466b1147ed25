{ Runs the production line for one working day of 480 minutes without drawing and writes its
  statistics to the message tracer. The model counts time in seconds; the statistics read in
  minutes. }

ExecFile(PDir([examples/production_line.mod]));
Reset;
FastRun(Mins(480), 60, 1);

Trace(Concat([Production line after ], String(Time / Mins(1), 0, 0), [ minutes]));
Trace(Concat([Arrivals:           ], String(Input(queue), 0, 0)));
Trace(Concat([Queue average:      ], String(AvgContent(queue), 0, 2), [ products]));
Trace(Concat([Queue average wait: ], String(AvgStay(queue) / Mins(1), 0, 2), [ minutes]));
Trace(Concat([Machine 1 busy:     ], String(100 * AvgContent(machine1), 0, 1), [ %]));
Trace(Concat([Machine 2 busy:     ], String(100 * AvgContent(machine2), 0, 1), [ %]));
Trace(Concat([Departures:         ], String(Input(departures), 0, 0)));
Trace(Concat([Still in the line:  ], String(Content(queue) + Content(machine1) + Content(machine2), 0, 0)));
Exit;
