// The extruded outline font and the bitmap font.
#pragma once

void BuildFonts();
void DeleteFonts();
