// OpenGL and GLU headers for the whole engine (fixed-function GL 1.1 with the
// ARB/EXT extension types). Built over the GL 1.x layer on OpenGL ES 3, the
// engine's calls go to the layer: its contract comes first, so the headers
// declare the layer's functions under the names the engine calls.
#pragma once

#ifdef MIRELUNE_GL_LAYER
#include "gles/Contract.h"
#endif

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glext.h>
