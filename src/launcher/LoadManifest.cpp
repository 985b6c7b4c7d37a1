#include "launcher/LoadManifest.h"

// The asset manifest is not built yet: nothing to load or free.

void LoadDemo() {}

void FreeDemo() {}
