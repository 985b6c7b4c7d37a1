// The sound output device: the only code that talks to SDL's audio system.
// The device pulls 32-bit float samples, channels interleaved, from a
// callback that runs on the device's own thread.
#pragma once

namespace platform {

// Fills `frames` frames (frames x channels floats) of output. Runs on the
// audio thread; it must return promptly and must not wait for anything slow.
using AudioCallback = void (*)(void* user, float* out, int frames);

// Opens the default output device for float samples at the given rate and
// channel count (the device converts to its own format if it needs to) and
// starts pulling from the callback. False when there is no device to open:
// headless runs, no audio driver, no sound card. Opening twice is refused.
bool OpenAudio(int sampleRate, int channels, AudioCallback callback, void* user);
// Stops the device; when it returns the callback is no longer running and
// will not be called again. Safe when nothing is open.
void CloseAudio();
bool IsAudioOpen();

}  // namespace platform
