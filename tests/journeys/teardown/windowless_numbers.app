{ Display: without }
{ Status: 1 }
{ Expect: Round(2.675, 2) reads 2.67 }
{ Expect: 0.1 + 0.2 = 0.3 reads 0 }
{ Expect: Power(10, 400) stored: 0 }
{ Expect: 1E308 * 10 stored: 1E308 }
{ Script variables and number constants hold doubles: 2.675 is the double just below it, so it
  rounds down; 0.1 + 0.2 is not the double 0.3; a power beyond the range of a double is the
  overflow of Power, which yields 0; and a product beyond it, stored in a variable, is the overflow
  of the assignment, which leaves the variable as it was. Both overflows are reported in the error
  tracer ("Execution error in function ...:Floating point overflow"), with the file and line. }

Trace(Concat([Round(2.675, 2) reads ], String(Round(2.675, 2), 0, 2)));
Trace(Concat([0.1 + 0.2 = 0.3 reads ], String(0.1 + 0.2 = 0.3, 0, 0)));
Dim([big], vbValue, 1);
Set(big, Power(10, 400));
Trace(Concat([Power(10, 400) stored: ], ValueToString(big)));
Set(big, 1E308);
Set(big, big * 10);
Trace(Concat([1E308 * 10 stored: ], ValueToString(big)));
Exit;
