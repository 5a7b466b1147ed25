/* A splash library that records which of its entries were called. The test keeps it loaded, so
   that the record outlives the host's unloading. */
#include <string.h>

static char gCalls[1024];

static void Record(const char* name) {
    if (strlen(gCalls) + strlen(name) + 2 < sizeof gCalls) {
        strcat(gCalls, name);
        strcat(gCalls, " ");
    }
}

const char* RecordedSplashCalls(void) { return gCalls; }
void ClearSplashCalls(void) { gCalls[0] = '\0'; }

void DoShowStandardSplash(void) { Record("DoShowStandardSplash"); }
void DoShowApplicationSplash(void) { Record("DoShowApplicationSplash"); }
void DoCloseSplash(void) { Record("DoCloseSplash"); }
void DoShowAbout(void) { Record("DoShowAbout"); }
