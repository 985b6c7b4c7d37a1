// The sound output device in the browser: none opens. The page plays the
// music with Web Audio itself (src/web/MusicWeb.cpp), so nothing here pulls
// samples from a mixer.
#include "platform/Audio.h"

namespace platform {

bool OpenAudio(int, int, AudioCallback, void*) { return false; }

void CloseAudio() {}

bool IsAudioOpen() { return false; }

}  // namespace platform
