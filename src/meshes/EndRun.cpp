// How a load the show cannot go on without ends the run. In a file of its
// own so that a program linking the engine (the fuzz targets) can put its
// own definition in its place and go on after such a load.
#include <cstdlib>

#include "meshes/Mdk.h"

void EndRunAfterMessage() { std::exit(0); }
