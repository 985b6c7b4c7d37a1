#include "text/Fonts.h"

// The fonts are not built yet: nothing to build or delete.

void BuildFonts() {}

void DeleteFonts() {}
