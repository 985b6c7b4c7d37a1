// Outline glyphs compared float by float by their bits, so that -0, NaN
// payloads and subnormals count: what the web data pack must carry exactly.
#pragma once

#include <string>

#include "text/OutlineGlyphs.h"

// Adds a failure naming `what` for every part of `b` that differs from `a`.
void ExpectSameGlyph(const OutlineGlyph& a, const OutlineGlyph& b, const std::string& what);
