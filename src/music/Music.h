// Music playback: one stream at a time, looping, with a global volume.
#pragma once

void InitSound();
void PlayStream(const char* file);
// Volume 0..255, effective at once.
void SetVolumeAll(int volume);
void StopStream();
void CloseSound();
