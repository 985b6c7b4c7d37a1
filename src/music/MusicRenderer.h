// The music as a recording hears it: the same stream, looping and volume as
// the live playback (Music.h), but rendered on demand, block by block, from
// the file itself. No sound device and no clock are involved, so the same
// calls always give the same samples, however fast or slow the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "music/StreamDecoder.h"

class MusicRenderer {
public:
    static constexpr int kMaxVolume = 255;

    MusicRenderer(int sampleRate, int channels);
    MusicRenderer(const MusicRenderer&) = delete;
    MusicRenderer& operator=(const MusicRenderer&) = delete;

    // Replaces the current stream by the file from its first sample, looping,
    // at full volume. A file that cannot be played gives silence.
    void Play(const std::string& path);
    // Silence from the next block on.
    void Stop();
    // 0 (silent) to 255 (as decoded); values outside are clamped. Applies
    // from the next block rendered.
    void SetVolume(int volume);
    int Volume() const { return volume_; }
    // Moves the current stream `frames` frames further without output: a
    // recording that starts part-way into the music.
    void Skip(int64_t frames);
    // Writes the next `frames` frames (channels interleaved).
    void Render(float* out, int frames);

    int SampleRate() const { return decoder_.SampleRate(); }
    int Channels() const { return decoder_.Channels(); }

private:
    // Decodes until at least `samples` samples wait; false when the stream
    // can give no more.
    bool Fill(size_t samples);
    void Consume(size_t samples);

    StreamDecoder decoder_;
    std::vector<float> pending_;  // decoded, not yet rendered, from pendingPos_ on
    size_t pendingPos_ = 0;
    int volume_ = kMaxVolume;
    bool playing_ = false;
};
