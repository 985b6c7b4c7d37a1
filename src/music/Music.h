// Music playback: one stream at a time, looping, with a global volume.
// Every call is safe in any order; without a sound device (headless runs,
// no audio driver, no sound card) or with a file that cannot be played the
// show simply runs silent, and nothing is reported.
#pragma once

// Starts the sound output (44100 Hz, stereo). The sound is "ready" from here
// until CloseSound, whether a device could be opened or not.
void InitSound();
// Starts the file playing in the background, looping, in place of the
// current stream; returns at once. A new stream starts at full volume.
void PlayStream(const char* file);
// Volume 0..255 of what is playing, effective at once.
void SetVolumeAll(int volume);
// Silences the current stream at once.
void StopStream();
// Stops everything and releases the device.
void CloseSound();

class MusicRenderer;
// While a renderer is attached (a recording of the show), PlayStream,
// SetVolumeAll and StopStream are also applied to it, with or without a
// device, so the recording hears what a listener hears. Null detaches.
void AttachMusicRenderer(MusicRenderer* renderer);
