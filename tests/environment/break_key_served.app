{ A kq without windows that serves the automation object to the kq of the break key's wait. }
Trace([serving]);
