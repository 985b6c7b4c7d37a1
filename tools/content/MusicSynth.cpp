#include "content/MusicSynth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "content/MusicVoices.h"

namespace content::music {

double PitchHz(double pitch) { return 440.0 * std::pow(2.0, (pitch - 69.0) / 12.0); }

namespace {

// Effects run over the buses in pieces of this many frames.
constexpr int kChunk = 4096;

// The four buses every instrument plays into, kept side by side for each
// frame: dry left, dry right, the hall's send and the echo's send.
constexpr int kLeft = 0, kRight = 1, kHallSend = 2, kEchoSend = 3, kBuses = 4;

// The four buses of one frame, added in one go.
typedef float Frame __attribute__((vector_size(16)));
static_assert(sizeof(Frame) == kBuses * sizeof(float));

struct Bus {
    int64_t frames = 0;
    bool loops = false;
    std::vector<float> mix;

    Bus(int64_t n, bool loop) : frames(n), loops(loop), mix(static_cast<size_t>(n) * kBuses, 0.0f) {}

    // Adds a rendered sound starting at frame `start`. A looping bus wraps
    // what runs past its end (or starts before 0) round to the other side;
    // otherwise it is cut.
    void Place(int64_t start, const VoiceOutput& sound) {
        const int64_t count = sound.Frames();
        const float rs = sound.reverbSend * 0.5f, es = sound.echoSend * 0.5f;
        int64_t i = 0;
        while (i < count) {
            int64_t at = start + i;
            if (loops) {
                at %= frames;
                if (at < 0) at += frames;
            } else if (at < 0) {
                i = -start;
                continue;
            } else if (at >= frames) {
                break;
            }
            const int64_t run = std::min(count - i, frames - at);
            const float* __restrict in = sound.samples.data() + 2 * i;
            float* __restrict out = mix.data() + kBuses * at;
            // One frame of the four buses at a time.
            const Frame sends = {1.0f, 1.0f, rs, es};
            for (int64_t k = 0; k < run; ++k) {
                const float l = in[2 * k], r = in[2 * k + 1], mono = l + r;
                const Frame add = Frame{l, r, mono, mono} * sends;
                Frame sum;
                std::memcpy(&sum, out + kBuses * k, sizeof sum);
                sum += add;
                std::memcpy(out + kBuses * k, &sum, sizeof sum);
            }
            i += run;
        }
    }
};

// Ping-pong echo: the left repeat after `delay`, the right one after twice
// that, each repeat a little darker than the last.
class Echo {
public:
    Echo(int delay, float feedback)
        : delay_(std::max(1, delay)), feedback_(feedback), left_(delay_, 0.0f), right_(delay_, 0.0f) {}

    void Run(const float* in, float* outL, float* outR, int n) {
        for (int i = 0; i < n; ++i) {
            const float yl = left_[pos_];
            const float yr = right_[pos_];
            damp_ += 0.35f * (yr - damp_);
            left_[pos_] = in[i] + feedback_ * damp_;
            right_[pos_] = yl;
            if (++pos_ == delay_) pos_ = 0;
            outL[i] = yl;
            outR[i] = yr;
        }
    }

private:
    int delay_;
    float feedback_;
    std::vector<float> left_, right_;
    int pos_ = 0;
    float damp_ = 0;
};

// A hall: pre-delay, four diffusing all-passes, then eight delay lines fed
// back through a Hadamard mix with damping; even lines sound left, odd
// lines right. A hall's sound is dark, so it runs at half the sample rate:
// each pair of frames goes in as one, and the output is drawn in straight
// lines between its steps. Each delay keeps a power-of-two stretch of one
// shared buffer; all are written at one moving position and read `length`
// steps behind it.
class Hall {
public:
    explicit Hall(float seconds) {
        // Lengths in steps of two frames: 38 to 74 ms for the lines.
        static const int kLines[8] = {843, 950, 1064, 1175, 1296, 1401, 1530, 1635};
        static const int kDiffusers[4] = {71, 53, 189, 138};
        static const int kPreDelay = 485;  // 22 ms
        constexpr double kStepRate = kSampleRate / 2.0;
        int base = 0;
        auto place = [&](Delay& d, int length) {
            int size = 1;
            while (size <= length) size *= 2;
            d.base = static_cast<uint32_t>(base);
            d.mask = static_cast<uint32_t>(size - 1);
            d.length = static_cast<uint32_t>(length);
            base += size;
        };
        place(pre_, kPreDelay);
        for (int i = 0; i < 4; ++i) place(diffusers_[i], kDiffusers[i]);
        for (int i = 0; i < 8; ++i) {
            place(lines_[i], kLines[i]);
            gains_[i] = static_cast<float>(std::pow(10.0, -3.0 * kLines[i] / (seconds * kStepRate)));
        }
        buffer_.assign(static_cast<size_t>(base), 0.0f);
    }

    void Run(const float* in, float* outL, float* outR, int n) {
        for (int i = 0; i < n; ++i) {
            pending_ += in[i];
            odd_ = !odd_;
            if (!odd_) {
                lastL_ = nowL_;
                lastR_ = nowR_;
                Step(pending_ * 0.5f, nowL_, nowR_);
                pending_ = 0;
                outL[i] = nowL_;
                outR[i] = nowR_;
            } else {
                outL[i] = 0.5f * (lastL_ + nowL_);
                outR[i] = 0.5f * (lastR_ + nowR_);
            }
        }
    }

private:
    struct Delay {
        uint32_t base = 0, mask = 0, length = 1;
        // What was written `length` steps before `w`.
        float Read(const float* ring, uint32_t w) const { return ring[base + ((w - length) & mask)]; }
        void Write(float* ring, uint32_t w, float v) const { ring[base + (w & mask)] = v; }
    };

    void Step(float input, float& left, float& right) {
        float* __restrict ring = buffer_.data();
        const uint32_t w = position_++;
        // Pre-delay and a gentle low cut, so the hall does not boom.
        pre_.Write(ring, w, input);
        float x = pre_.Read(ring, w);
        low_ += 0.04f * (x - low_);
        x -= low_;
#pragma GCC unroll 8
        for (const Delay& d : diffusers_) {
            const float delayed = d.Read(ring, w);
            const float v = x + 0.6f * delayed;
            d.Write(ring, w, v);
            x = delayed - 0.6f * v;
        }
        float o[8];
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) {
            damp_[k] += 0.66f * (lines_[k].Read(ring, w) - damp_[k]);
            o[k] = damp_[k];
        }
        // Hadamard 8 x 8, scaled by 1 / sqrt(8) to keep the energy.
        const float a0 = o[0] + o[1], a1 = o[0] - o[1], a2 = o[2] + o[3], a3 = o[2] - o[3];
        const float a4 = o[4] + o[5], a5 = o[4] - o[5], a6 = o[6] + o[7], a7 = o[6] - o[7];
        const float b0 = a0 + a2, b1 = a1 + a3, b2 = a0 - a2, b3 = a1 - a3;
        const float b4 = a4 + a6, b5 = a5 + a7, b6 = a4 - a6, b7 = a5 - a7;
        const float m[8] = {b0 + b4, b1 + b5, b2 + b6, b3 + b7, b0 - b4, b1 - b5, b2 - b6, b3 - b7};
        constexpr float kScale = 0.35355339f;
        static const float kSigns[8] = {1, -1, 1, -1, -1, 1, -1, 1};
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) lines_[k].Write(ring, w, gains_[k] * kScale * m[k] + kSigns[k] * 0.5f * x);
        left = (o[0] + o[2] + o[4] + o[6]) * 0.5f;
        right = (o[1] + o[3] + o[5] + o[7]) * 0.5f;
    }

    std::vector<float> buffer_;
    uint32_t position_ = 0;
    Delay pre_;
    Delay diffusers_[4];
    Delay lines_[8];
    float gains_[8] = {};
    float damp_[8] = {};
    float low_ = 0;
    // Between steps: the input gathered so far and the last two outputs.
    bool odd_ = false;
    float pending_ = 0;
    float lastL_ = 0, lastR_ = 0, nowL_ = 0, nowR_ = 0;
};

// Runs an effect fed by one send over the whole bus in chunks, adding its
// stereo output with `gain` to the dry buses and, when `feedsHall`, its
// mono sum with `hallGain` to the hall's send. A looping bus is run through
// once first so the effect starts in the state its own end leaves it in.
template <class Effect>
void RunEffect(Effect& effect, Bus& bus, int send, float gain, bool feedsHall, float hallGain) {
    const int64_t n = bus.frames;
    std::vector<float> in(kChunk), l(kChunk), r(kChunk);
    auto gather = [&](int64_t at, int count) {
        for (int i = 0; i < count; ++i) in[i] = bus.mix[kBuses * (at + i) + send];
    };
    if (bus.loops)
        for (int64_t at = 0; at < n; at += kChunk) {
            const int count = static_cast<int>(std::min<int64_t>(kChunk, n - at));
            gather(at, count);
            effect.Run(in.data(), l.data(), r.data(), count);
        }
    for (int64_t at = 0; at < n; at += kChunk) {
        const int count = static_cast<int>(std::min<int64_t>(kChunk, n - at));
        gather(at, count);
        effect.Run(in.data(), l.data(), r.data(), count);
        float* frame = bus.mix.data() + kBuses * at;
        for (int i = 0; i < count; ++i, frame += kBuses) {
            frame[kLeft] += gain * l[i];
            frame[kRight] += gain * r[i];
            if (feedsHall) frame[kHallSend] += hallGain * (l[i] + r[i]);
        }
    }
}

// Removes any offset and the inaudible rumble below about 20 Hz from one
// of the dry buses.
void BlockDc(Bus& bus, int channel) {
    constexpr float kPole = 0.9972f;
    float x1 = 0, y1 = 0;
    const int64_t n = bus.frames;
    float* m = bus.mix.data() + channel;
    if (bus.loops)
        for (int64_t i = 0; i < n; ++i) {
            const float x = m[kBuses * i];
            y1 = x - x1 + kPole * y1;
            x1 = x;
        }
    for (int64_t i = 0; i < n; ++i) {
        const float x = m[kBuses * i];
        const float y = x - x1 + kPole * y1;
        x1 = x;
        y1 = y;
        m[kBuses * i] = y;
    }
}

float GainAt(const std::vector<GainPoint>& points, double t) {
    if (points.empty()) return 1.0f;
    if (t <= points.front().time) return points.front().gain;
    for (size_t i = 1; i < points.size(); ++i) {
        if (t <= points[i].time) {
            const GainPoint& a = points[i - 1];
            const GainPoint& b = points[i];
            const double f = b.time > a.time ? (t - a.time) / (b.time - a.time) : 1.0;
            return static_cast<float>(a.gain + (b.gain - a.gain) * f);
        }
    }
    return points.back().gain;
}

// Below the knee the signal passes untouched; above it peaks bend
// smoothly toward the ceiling and never reach it.
float SoftLimit(float x, float ceiling) {
    const float knee = 0.8f * ceiling;
    const float a = std::fabs(x);
    if (a <= knee) return x;
    const float room = ceiling - knee;
    const float y = knee + room * std::tanh((a - knee) / room);
    return x < 0 ? -y : y;
}

}  // namespace

std::vector<float> RenderScore(const Score& score) {
    const int64_t frames = static_cast<int64_t>(std::llround(score.seconds * kSampleRate));
    if (frames <= 0) return {};
    Bus bus(frames, score.loops);
    Voices voices(score.seed);

    // Notes and hits are played in the order they sound, so each one adds
    // into a stretch of the bus its neighbours have just touched. Each keeps
    // its own noise and phases whatever the order.
    struct Event {
        double start;
        bool hit;
        uint32_t index;
    };
    std::vector<Event> events;
    events.reserve(score.notes.size() + score.hits.size());
    for (size_t i = 0; i < score.notes.size(); ++i)
        events.push_back({score.notes[i].start, false, static_cast<uint32_t>(i)});
    for (size_t i = 0; i < score.hits.size(); ++i)
        events.push_back({score.hits[i].start, true, static_cast<uint32_t>(i)});
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.start < b.start; });
    VoiceOutput sound;
    for (const Event& e : events) {
        if (e.hit)
            voices.PlayHit(score.hits[e.index], e.index, sound);
        else
            voices.PlayNote(score.notes[e.index], e.index, sound);
        bus.Place(static_cast<int64_t>(std::llround(e.start * kSampleRate)), sound);
    }

    // The echo's repeats also go to the hall; then the hall.
    Echo echo(static_cast<int>(std::lround(score.echoSeconds * kSampleRate)), score.echoFeedback);
    RunEffect(echo, bus, kEchoSend, 0.8f, true, 0.25f);
    Hall hall(score.reverbSeconds);
    RunEffect(hall, bus, kHallSend, 0.55f, false, 0.0f);
    BlockDc(bus, kLeft);
    BlockDc(bus, kRight);

    std::vector<float> out(static_cast<size_t>(frames) * 2);
    for (int64_t i = 0; i < frames; ++i) {
        out[2 * i] = bus.mix[kBuses * i + kLeft];
        out[2 * i + 1] = bus.mix[kBuses * i + kRight];
    }
    std::vector<float>().swap(bus.mix);

    if (!score.loops && !score.gain.empty()) {
        std::vector<GainPoint> ride = score.gain;
        std::stable_sort(ride.begin(), ride.end(),
                         [](const GainPoint& a, const GainPoint& b) { return a.time < b.time; });
        for (int64_t i = 0; i < frames; i += 256) {
            const float g0 = GainAt(ride, static_cast<double>(i) / kSampleRate);
            const float g1 = GainAt(ride, static_cast<double>(i + 256) / kSampleRate);
            const int64_t end = std::min<int64_t>(frames, i + 256);
            for (int64_t k = i; k < end; ++k) {
                const float g = g0 + (g1 - g0) * static_cast<float>(k - i) / 256.0f;
                out[2 * k] *= g;
                out[2 * k + 1] *= g;
            }
        }
    }

    // Master level: the loudest one in ten thousand samples reach the knee
    // of the limiter, which rounds off the few peaks beyond it (never by
    // more than it can bend gracefully).
    float loudest = 0;
    for (float v : out) loudest = std::max(loudest, std::fabs(v));
    if (loudest <= 0) return out;
    constexpr int kBins = 8192;
    std::vector<int64_t> histogram(kBins, 0);
    for (float v : out) ++histogram[std::min(kBins - 1, static_cast<int>(std::fabs(v) / loudest * kBins))];
    const int64_t wanted = static_cast<int64_t>(out.size()) - static_cast<int64_t>(out.size()) / 10000;
    int64_t seen = 0;
    int bin = 0;
    while (bin < kBins - 1 && (seen += histogram[bin]) < wanted) ++bin;
    const float loud = loudest * static_cast<float>(bin + 1) / kBins;
    const float scale = std::min(0.8f * score.peak / loud, 1.3f * score.peak / loudest);
    for (float& v : out) v = SoftLimit(v * scale, score.peak);
    return out;
}

}  // namespace content::music
