/*
 * Builds sound data in memory for the music tests and measures the samples that come back. WAV
 * bytes are put together field by field, test signals are computed, and PullFrames plays the part
 * of a device that drains a mixer. Sample vectors are interleaved: channel c of frame i sits at i
 * * channels + c.
 */
#include "music/MusicTestFiles.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "music/MusicMixer.h"

namespace {

// Low byte first, as RIFF requires; bits above the sixteenth are dropped, so 0x12345 is stored as
// 45 23.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

void PutTag(std::vector<uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

std::vector<uint8_t> WavBytes(int sampleRate, int channels, const std::vector<int16_t>& samples) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> b;
    PutTag(b, "RIFF");
    // The RIFF size leaves out its own first eight bytes: 44 header bytes less 8 make 36.
    Put32(b, 36 + dataBytes);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);                                        // format chunk size
    Put16(b, 1);                                         // PCM
    Put16(b, channels);
    Put32(b, sampleRate);
    Put32(b, sampleRate * channels * 2);                 // bytes per second
    Put16(b, channels * 2);                              // bytes per frame
    Put16(b, 16);                                        // bits per sample
    PutTag(b, "data");
    Put32(b, dataBytes);
    // The unsigned cast keeps the two's complement bits: -7 becomes 0xFFF9, stored as F9 FF.
    for (int16_t s : samples) Put16(b, static_cast<uint16_t>(s));
    return b;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open makes the write fail too, so one check covers both.
    return static_cast<bool>(file);
}

std::vector<int16_t> StereoRamp(int frames, int step) {
    std::vector<int16_t> s;
    for (int i = 0; i < frames; ++i) {
        // Counting from i + 1 avoids a zero first frame, where left and right would be equal. Keep
        // frames * step within 32767 or the cast wraps; 1000 * 30 fits.
        s.push_back(static_cast<int16_t>((i + 1) * step));
        s.push_back(static_cast<int16_t>(-(i + 1) * step));
    }
    return s;
}

std::vector<float> ToneThenSilence(int sampleRate, int channels, int frames, int toneFrames,
                                   double hz, const std::vector<float>& amplitude) {
    std::vector<float> s(static_cast<size_t>(frames) * channels, 0.0f);
    for (int i = 0; i < toneFrames && i < frames; ++i) {
        const double phase = 2.0 * std::numbers::pi * hz * i / sampleRate;
        for (int c = 0; c < channels; ++c)
            s[static_cast<size_t>(i) * channels + c] = amplitude[c] * static_cast<float>(std::sin(phase));
    }
    return s;
}

std::vector<float> PullFrames(MusicMixer& mixer, int frames, int block) {
    std::vector<float> out;
    std::vector<float> piece;
    while (static_cast<int>(out.size()) < frames * mixer.Channels()) {
        // The last block is cut to fit: 2500 frames in blocks of 1000 come as 1000, 1000 and 500.
        const int n = std::min(block, frames - static_cast<int>(out.size()) / mixer.Channels());
        if (!mixer.WaitForFrames(n)) break;
        piece.assign(static_cast<size_t>(n) * mixer.Channels(), 0.0f);
        mixer.Mix(piece.data(), n);
        out.insert(out.end(), piece.begin(), piece.end());
    }
    return out;
}

double Rms(const std::vector<float>& samples, int channels, int channel, int from, int to) {
    double sum = 0.0;
    int count = 0;
    for (int i = from; i < to; ++i) {
        const size_t at = static_cast<size_t>(i) * channels + channel;
        // A range that runs past the end is averaged over the frames that exist; with none, the
        // result is 0.
        if (at >= samples.size()) break;
        sum += static_cast<double>(samples[at]) * samples[at];
        ++count;
    }
    return count ? std::sqrt(sum / count) : 0.0;
}
