// Small sound files for the music tests: hand-made PCM WAV bytes (exact
// samples, so decoding and looping can be checked sample by sample), test
// signals and a scratch directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/TestFiles.h"

class MusicMixer;

// A scratch folder for the sound files of a test.
using ScratchDir = testsupport::TempDir;

// A canonical 44-byte-header RIFF/WAVE file of 16-bit PCM samples.
std::vector<uint8_t> WavBytes(int sampleRate, int channels, const std::vector<int16_t>& samples);
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// A stereo pattern in which every sample differs from every other:
// left (i + 1) * step, right -(i + 1) * step for frame i.
std::vector<int16_t> StereoRamp(int frames, int step);
// How the decoder hands a 16-bit sample on.
inline float SampleValue(int16_t s) { return static_cast<float>(s) / 32768.0f; }

// `frames` frames of a sine of `hz` at amplitude `amplitude[c]` on channel
// c for the first `toneFrames` frames, silence after.
std::vector<float> ToneThenSilence(int sampleRate, int channels, int frames, int toneFrames,
                                   double hz, const std::vector<float>& amplitude);

// Pulls `frames` frames from the mixer the way a sound device would, in
// blocks, waiting for the decoder before each block. Stops early (returning
// fewer frames) when the stream gives out.
std::vector<float> PullFrames(MusicMixer& mixer, int frames, int block = 1000);

// Root mean square of one channel over frames [from, to).
double Rms(const std::vector<float>& samples, int channels, int channel, int from, int to);
