#include "display/LoadingConsole.h"

// The loading console is not built yet: there is nothing to create or to
// draw over the frames.

void CreateLoadingConsole() {}

void DestroyLoadingConsole() {}

void DrawLoadingConsole() {}
