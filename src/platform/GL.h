// OpenGL and GLU headers for the whole engine (fixed-function GL 1.1 with the
// ARB/EXT extension types).
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glext.h>
