// The GL 1.x layer over OpenGL ES 3, as the platform sees it: started once
// the ES context is current, stopped before it goes, and asked for the
// entry points the engine looks up by name.
#pragma once

#include <string>

#include "gles/EsFunctions.h"

namespace gles {

// Loads the ES entry points through `load` and sets up the layer's state
// and objects for the current ES context. False (with the reason in
// `error`) when the context lacks what the layer needs.
bool StartLayer(EsLoader load, std::string& error);
// Frees the layer's ES objects; the context must still be current.
void StopLayer();
bool LayerStarted();
// Lines wider than `widest` pixels are drawn as quads from then on, as on
// a GL whose lines are no wider (WebGL's are one pixel wide); 0 goes back to
// what the context draws itself. For the tests of that path.
void LimitLineWidth(float widest);
// The layer's function for a GL entry point the engine looks up by name
// (its extension functions), null for one the layer does not offer.
void* LayerProcAddress(const char* name);

}  // namespace gles
