#include "music/MusicRenderer.h"

#include <algorithm>
#include <cstddef>

MusicRenderer::MusicRenderer(int sampleRate, int channels) : decoder_(sampleRate, channels) {}

void MusicRenderer::Play(const std::string& path) {
    pending_.clear();
    pendingPos_ = 0;
    volume_ = kMaxVolume;
    playing_ = decoder_.Open(path);
}

void MusicRenderer::Stop() {
    decoder_.Close();
    pending_.clear();
    pendingPos_ = 0;
    playing_ = false;
}

void MusicRenderer::SetVolume(int volume) { volume_ = std::clamp(volume, 0, kMaxVolume); }

bool MusicRenderer::Fill(size_t samples) {
    while (pending_.size() - pendingPos_ < samples) {
        // Drop what was used before appending, so the buffer stays a few
        // decoded packets long however long the recording runs.
        if (pendingPos_ > 0) {
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pendingPos_));
            pendingPos_ = 0;
        }
        if (!decoder_.Decode(pending_)) return false;
    }
    return true;
}

void MusicRenderer::Consume(size_t samples) {
    pendingPos_ += std::min(samples, pending_.size() - pendingPos_);
}

void MusicRenderer::Skip(int64_t frames) {
    if (!playing_ || frames <= 0) return;
    const int channels = decoder_.Channels();
    // In pieces: a skip of minutes never holds minutes of samples.
    constexpr int64_t kPiece = 1 << 16;
    while (frames > 0) {
        const size_t piece = static_cast<size_t>(std::min(frames, kPiece)) * channels;
        if (!Fill(piece)) {
            playing_ = false;
            return;
        }
        Consume(piece);
        frames -= static_cast<int64_t>(piece / channels);
    }
}

void MusicRenderer::Render(float* out, int frames) {
    if (!out || frames <= 0) return;
    const size_t wanted = static_cast<size_t>(frames) * decoder_.Channels();
    if (!playing_ || !Fill(wanted)) {
        // Nothing plays, or a file that never gave a sound: silence, as the
        // live playback gives.
        playing_ = false;
        std::fill(out, out + wanted, 0.0f);
        return;
    }
    // The same gain the live mixer applies, so both sound alike.
    const float gain = static_cast<float>(volume_) / static_cast<float>(kMaxVolume);
    const float* source = pending_.data() + pendingPos_;
    for (size_t i = 0; i < wanted; ++i) out[i] = source[i] * gain;
    Consume(wanted);
}
