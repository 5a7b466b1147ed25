/* A library without any of the entry points of user libraries. */
int KqTestNothingHere(void);
int KqTestNothingHere(void) { return 0; }
