/* A library in the splash library's place that offers none of its entries. */
int NoSplashEntries(void) { return 0; }
