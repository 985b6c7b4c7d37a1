// The sound output device in the browser. Web Audio output is not wired in
// yet: no device opens, so the show plays silent, as on a machine without a
// sound card (the engine already handles that).
#include "platform/Audio.h"

namespace platform {

bool OpenAudio(int, int, AudioCallback, void*) { return false; }

void CloseAudio() {}

bool IsAudioOpen() { return false; }

}  // namespace platform
