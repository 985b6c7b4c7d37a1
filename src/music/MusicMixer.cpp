/*
 * Carries decoded music from a background thread to whoever pulls samples, through a ring buffer
 * guarded by one mutex. Play starts a thread in DecodeLoop, which appends through Push and blocks
 * while the ring is full; Mix takes samples out and wakes it. A generation number ties each thread
 * to its stream: Stop raises it, so the old thread leaves at its next check and is joined before
 * another starts.
 */
#include "music/MusicMixer.h"

#include <algorithm>
#include <cstring>

#include "music/StreamDecoder.h"

MusicMixer::MusicMixer(int sampleRate, int channels, int bufferFrames)
    : sampleRate_(std::max(sampleRate, 1)),
      channels_(std::max(channels, 1)),
      bufferFrames_(std::max(bufferFrames, 1)),
      ring_(static_cast<size_t>(bufferFrames_) * channels_, 0.0f) {}

MusicMixer::~MusicMixer() { Stop(); }

void MusicMixer::Play(const std::string& path) {
    // Joins the old thread first: assigning to decoder_ below while it is still joinable would
    // terminate the process.
    Stop();
    uint64_t generation;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        generation = ++generation_;
        readPos_ = 0;
        filled_ = 0;
        playing_ = true;
        decoderDone_ = false;
    }
    volume_.store(kMaxVolume);
    decoder_ = std::thread(&MusicMixer::DecodeLoop, this, path, generation);
}

void MusicMixer::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // From here on Mix gives silence and the decoder pushes nothing more.
        ++generation_;
        playing_ = false;
        readPos_ = 0;
        filled_ = 0;
    }
    changed_.notify_all();
    // Joined with the mutex released, since the decoder must take it to notice the new generation.
    if (decoder_.joinable()) decoder_.join();
}

void MusicMixer::SetVolume(int volume) {
    volume_.store(std::clamp(volume, 0, kMaxVolume));
}

void MusicMixer::Mix(float* out, int frames) {
    if (!out || frames <= 0) return;
    const size_t wanted = static_cast<size_t>(frames) * channels_;
    const float gain = static_cast<float>(volume_.load()) / static_cast<float>(kMaxVolume);
    size_t copied = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (playing_) {
            // Whole frames only, so the channels never slip.
            const size_t take = std::min(wanted, filled_ - filled_ % channels_);
            const size_t size = ring_.size();
            // At most two runs: with size 8, readPos_ 6 and take 4, it copies 2 samples, wraps to
            // 0 and copies 2 more.
            while (copied < take) {
                const size_t run = std::min(take - copied, size - readPos_);
                const float* source = ring_.data() + readPos_;
                for (size_t i = 0; i < run; ++i) out[copied + i] = source[i] * gain;
                copied += run;
                readPos_ = (readPos_ + run) % size;
            }
            filled_ -= copied;
        }
    }
    if (copied > 0) changed_.notify_all();
    std::fill(out + copied, out + wanted, 0.0f);
}

bool MusicMixer::WaitForFrames(int frames) {
    const size_t wanted =
        static_cast<size_t>(std::clamp(frames, 0, bufferFrames_)) * channels_;
    std::unique_lock<std::mutex> lock(mutex_);
    // The last two conditions release a caller whose samples will never come.
    changed_.wait(lock, [&] { return filled_ >= wanted || !playing_ || decoderDone_; });
    return filled_ >= wanted;
}

bool MusicMixer::Push(const float* samples, size_t count, uint64_t generation) {
    std::unique_lock<std::mutex> lock(mutex_);
    const size_t size = ring_.size();
    while (count > 0) {
        changed_.wait(lock, [&] { return generation_ != generation || filled_ < size; });
        if (generation_ != generation) return false;
        const size_t writePos = (readPos_ + filled_) % size;
        // Limited by the free space and the ring's end: size 8, readPos_ 5 and filled_ 2 give
        // writePos 7, so 1 sample fits before the wrap.
        const size_t run = std::min({count, size - filled_, size - writePos});
        std::memcpy(ring_.data() + writePos, samples, run * sizeof(float));
        filled_ += run;
        samples += run;
        count -= run;
        lock.unlock();
        changed_.notify_all();
        lock.lock();
    }
    return true;
}

void MusicMixer::DecodeLoop(std::string path, uint64_t generation) {
    StreamDecoder decoder(sampleRate_, channels_);
    if (decoder.Open(path)) {
        std::vector<float> chunk;
        for (;;) {
            chunk.clear();
            if (!decoder.Decode(chunk)) break;
            if (!chunk.empty() && !Push(chunk.data(), chunk.size(), generation)) break;
            std::lock_guard<std::mutex> lock(mutex_);
            // An empty chunk bypasses Push and its check, so a stop is looked for here too.
            if (generation_ != generation) break;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A decoder that was stopped leaves the flag alone, as it no longer speaks for the current
        // stream.
        if (generation_ == generation) decoderDone_ = true;
    }
    changed_.notify_all();
}
