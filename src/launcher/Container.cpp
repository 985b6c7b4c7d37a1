#include "launcher/Container.h"

// Container unpacking is not built yet: these do nothing, and the show reads
// whatever tree it is pointed at with --data.

void UnscrambleContainer(const char*, const char*) {}

void ExtractContainer(const char*) {}

void DeleteUnpackedFiles() {}
