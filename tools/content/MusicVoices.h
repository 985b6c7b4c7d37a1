// The instruments of the music studio: each note or hit is played on its
// own into a short stereo buffer, with how much of it goes to the echo and
// the hall. Wave tables are made on first use for each timbre and pitch,
// band-limited to that pitch.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "content/MusicSynth.h"

namespace content::music {

struct VoiceOutput {
    // Left and right interleaved for the first `frames` frames; the buffer
    // is kept at the largest size any sound needed so far.
    std::vector<float> samples;
    int64_t frames = 0;
    int64_t Frames() const { return frames; }
    float reverbSend = 0;
    float echoSend = 0;
};

class Voices {
public:
    explicit Voices(uint32_t seed);

    // Renders the note from its start to the end of its release; `index`
    // picks the note's own oscillator phases.
    void PlayNote(const Note& note, uint32_t index, VoiceOutput& out);
    // Renders the hit; `index` picks the hit's own noise.
    void PlayHit(const Hit& hit, uint32_t index, VoiceOutput& out);

    // One period of a timbre's wave for the pitch: 2048 samples and a copy
    // of the first at the end, band-limited for the full sample rate or half.
    const std::vector<float>& Table(int timbre, int pitch, bool halfRate);

private:
    std::vector<float> sine_;  // 4096 samples of one period and a copy of the first
    std::map<int, std::vector<float>> tables_;
    std::vector<float> halfRate_;  // a half-rate voice before it is drawn out
    uint32_t seed_;
};

}  // namespace content::music
