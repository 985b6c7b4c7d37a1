// Plays one music stream at a time: a decoder thread reads the file ahead
// into a ring buffer, and Mix hands the buffered samples, scaled by the
// volume, to whoever pulls them (the sound device's callback in the show).
// Mix never waits for the decoder: when the buffer runs dry it plays silence.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class MusicMixer {
public:
    static constexpr int kMaxVolume = 255;

    // Output format: `sampleRate` frames per second of `channels` interleaved
    // floats; the ring buffer holds `bufferFrames` frames.
    MusicMixer(int sampleRate, int channels, int bufferFrames);
    ~MusicMixer();
    MusicMixer(const MusicMixer&) = delete;
    MusicMixer& operator=(const MusicMixer&) = delete;

    // Replaces the current stream by the file, looping, at full volume.
    // Returns at once: the file is opened and decoded on the decoder thread,
    // and a file that cannot be played gives silence.
    void Play(const std::string& path);
    // Silences the current stream at once and ends its decoding.
    void Stop();
    // 0 (silent) to 255 (as decoded); values outside are clamped. Applies to
    // the next sample pulled.
    void SetVolume(int volume);
    int Volume() const { return volume_.load(); }

    // Writes `frames` frames of output; silence where no stream plays or the
    // decoder has not caught up. Safe on any thread, alongside the others.
    void Mix(float* out, int frames);

    // For callers that pull without a device: waits until at least `frames`
    // frames (at most the buffer size) are ready, or until the stream can
    // give no more. True when the frames are there.
    bool WaitForFrames(int frames);

    int SampleRate() const { return sampleRate_; }
    int Channels() const { return channels_; }
    int BufferFrames() const { return bufferFrames_; }

private:
    void DecodeLoop(std::string path, uint64_t generation);
    // Copies decoded samples into the ring; false when the stream was
    // stopped or replaced meanwhile.
    bool Push(const float* samples, size_t count, uint64_t generation);

    const int sampleRate_;
    const int channels_;
    const int bufferFrames_;
    std::atomic<int> volume_{kMaxVolume};

    std::mutex mutex_;                // guards everything below
    std::condition_variable changed_; // space freed, data added, stream stopped or ended
    std::vector<float> ring_;
    size_t readPos_ = 0;              // in samples
    size_t filled_ = 0;               // in samples
    uint64_t generation_ = 0;         // changes with every Play and Stop
    bool playing_ = false;            // a stream is current (it may still be opening)
    bool decoderDone_ = true;         // the current stream's decoder can give no more
    std::thread decoder_;
};
