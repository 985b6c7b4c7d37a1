#include "music/Music.h"

// Music playback is not built yet: the show runs silent.

void InitSound() {}

void PlayStream(const char*) {}

void SetVolumeAll(int) {}

void StopStream() {}

void CloseSound() {}
