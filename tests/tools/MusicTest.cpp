// The generated music: the studio's pieces on small scores, then both music
// files of the data set decoded by the show's own decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "content/Music.h"
#include "content/MusicComposer.h"
#include "content/MusicSynth.h"
#include "content/Pack.h"
#include "music/AudioEncoder.h"
#include "music/MusicTestFiles.h"
#include "music/StreamDecoder.h"

namespace {

using namespace content::music;

constexpr int kRate = kSampleRate;

// ---------------------------------------------------------------------------
// Measures on interleaved stereo, over seconds [from, to).

double RmsOf(const std::vector<float>& s, double from, double to) {
    const size_t a = static_cast<size_t>(from * kRate) * 2;
    const size_t b = std::min(s.size(), static_cast<size_t>(to * kRate) * 2);
    double sum = 0;
    for (size_t i = a; i < b; ++i) sum += static_cast<double>(s[i]) * s[i];
    return b > a ? std::sqrt(sum / static_cast<double>(b - a)) : 0.0;
}

// How much of the sound comes in sudden strokes: the energy of the
// sample-to-sample change in 10 ms windows, its 90th percentile over its
// median. Drums give sharp peaks; pads and slow melodies hardly any.
double Pulse(const std::vector<float>& s, double from, double to) {
    const int64_t a = static_cast<int64_t>(from * kRate) + 1;
    const int64_t b = std::min(static_cast<int64_t>(s.size() / 2), static_cast<int64_t>(to * kRate));
    std::vector<double> windows;
    for (int64_t w = a; w + 441 <= b; w += 441) {
        double sum = 0;
        for (int64_t i = w; i < w + 441; ++i) {
            const double d = (s[2 * i] + s[2 * i + 1]) - (s[2 * i - 2] + s[2 * i - 1]);
            sum += d * d;
        }
        windows.push_back(sum);
    }
    if (windows.size() < 10) return 0;
    std::sort(windows.begin(), windows.end());
    return windows[windows.size() * 9 / 10] / std::max(1e-12, windows[windows.size() / 2]);
}

// The share of high frequencies: RMS of the sample-to-sample change over
// the RMS of the sound.
double Brightness(const std::vector<float>& s, double from, double to) {
    const int64_t a = static_cast<int64_t>(from * kRate) + 1;
    const int64_t b = std::min(static_cast<int64_t>(s.size() / 2), static_cast<int64_t>(to * kRate));
    double change = 0, level = 0;
    for (int64_t i = a; i < b; ++i) {
        const double d = s[2 * i] - s[2 * i - 2];
        change += d * d;
        level += static_cast<double>(s[2 * i]) * s[2 * i];
    }
    return std::sqrt(change / std::max(level, 1e-12));
}

float PeakOf(const std::vector<float>& s) {
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    return peak;
}

// ---------------------------------------------------------------------------
// The generated files.

std::vector<uint8_t> BuildFile(const char* name) {
    content::PackOptions options;
    options.only = {name};
    std::vector<content::PackFile> files = content::BuildPack(options);
    if (files.size() != 1 || files[0].path != name) return {};
    return std::move(files[0].bytes);
}

// Decodes the file with the show's decoder, which starts the file again at
// its end, and keeps one pass: the frames up to where the samples begin to
// repeat. The repeat is found by looking for a block taken `markAt`
// seconds into the file, which every pass decodes to the same floats.
std::vector<float> DecodeOnePass(const std::string& path, double markAt, double longest) {
    StreamDecoder decoder(kRate, 2);
    if (!decoder.Open(path)) return {};
    const int64_t mark = static_cast<int64_t>(markAt * kRate);
    constexpr int64_t kMarkFrames = 4096;
    std::vector<float> all;
    int64_t searchFrom = mark + kRate;
    const int64_t limit = static_cast<int64_t>((longest + markAt + 2) * kRate);
    while (decoder.Decode(all)) {
        const int64_t have = static_cast<int64_t>(all.size() / 2);
        if (have < mark + kMarkFrames) continue;
        for (int64_t p = searchFrom; p + kMarkFrames <= have; ++p) {
            if (all[2 * p] != all[2 * mark] || all[2 * p + 1] != all[2 * mark + 1]) continue;
            if (std::equal(all.begin() + 2 * p, all.begin() + 2 * (p + kMarkFrames), all.begin() + 2 * mark)) {
                all.resize(static_cast<size_t>(2 * (p - mark)));
                return all;
            }
        }
        searchFrom = std::max(searchFrom, have - kMarkFrames + 1);
        if (have > limit) break;
    }
    return {};
}

// ---------------------------------------------------------------------------
// Notation and the composer.

TEST(MusicNotation, NoteNamesGiveMidiNumbers) {
    struct Case {
        const char* name;
        int pitch;
    };
    const Case cases[] = {
        {"C4", 60}, {"A4", 69}, {"Bb2", 46}, {"F#5", 78}, {"B-1", 11}, {"C-1", 0}, {"G9", 127},
        {"-", -1},  {"H3", -1}, {"C", -1},   {"C#", -1},  {"C4x", -1}, {"A9", -1},  {"", -1}, {"Cb-1", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(PitchOf(c.name), c.pitch) << c.name;
    EXPECT_EQ(PitchesOf("D3 x A3 | F#4"), (std::vector<int>{50, 57, 66}));
}

TEST(MusicComposer, LinesChordsAndPatternsLandOnTheirBeats) {
    Score score;
    Composer c(score, 7);
    // Beats of half a second: A4 for one beat, a rest of two, D5 for half.
    const double end = c.Line(Instrument::Flute, 10.0, 0.5, "A4/1 -/2 | D5/.5", 0.8f, 0.0f, 0.9f, 12);
    EXPECT_DOUBLE_EQ(end, 11.75);
    ASSERT_EQ(score.notes.size(), 2u);
    EXPECT_NEAR(score.notes[0].start, 10.0, 0.01);
    EXPECT_NEAR(score.notes[1].start, 11.5, 0.01);
    EXPECT_NEAR(score.notes[0].length, 0.45, 1e-6);
    EXPECT_NEAR(score.notes[1].length, 0.225, 1e-6);
    EXPECT_EQ(score.notes[0].pitch, 81);  // transposed an octave
    EXPECT_EQ(score.notes[1].pitch, 86);

    score.notes.clear();
    c.Chord(Instrument::Pad, 2.0, 4.0, "D3 F3 A3", 0.6f, 0.5f);
    ASSERT_EQ(score.notes.size(), 3u);
    EXPECT_EQ(score.notes[0].pitch, 50);
    EXPECT_FLOAT_EQ(score.notes[0].pan, -0.5f);
    EXPECT_FLOAT_EQ(score.notes[2].pan, 0.5f);
    for (const Note& n : score.notes) EXPECT_NEAR(n.start, 2.0, 0.02);

    // Two bars of four steps: 'x' and 'X' sound, '.' rests.
    c.Pattern(Drum::Kick, 0.0, 2, 1.0, "X.x.", 1.0f);
    ASSERT_EQ(score.hits.size(), 4u);
    const double times[] = {0.0, 0.5, 1.0, 1.5};
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(score.hits[i].start, times[i], 0.01) << i;
    EXPECT_GT(score.hits[0].velocity, score.hits[1].velocity);

    // Arpeggio steps follow the order, '-' rests, bad indexes are skipped.
    score.notes.clear();
    c.Arp(Instrument::Arp, 0.0, 1.0, 0.25, "C4 E4 G4", "0 - 2 7", 0.5f, 0.0f, 1.0f);
    ASSERT_EQ(score.notes.size(), 2u);
    EXPECT_EQ(score.notes[0].pitch, 60);
    EXPECT_EQ(score.notes[1].pitch, 67);
    EXPECT_NEAR(score.notes[1].start, 0.5, 0.01);
}

// ---------------------------------------------------------------------------
// The studio on small scores.

Score OneNote(double seconds, double start, double length, bool loops) {
    Score score;
    score.seconds = seconds;
    score.loops = loops;
    Note n;
    n.start = start;
    n.length = length;
    n.pitch = 69;
    n.instrument = Instrument::Flute;
    score.notes.push_back(n);
    return score;
}

TEST(MusicStudio, EmptyScoreIsSilenceOfItsLength) {
    Score score;
    score.seconds = 0.5;
    std::vector<float> out = RenderScore(score);
    ASSERT_EQ(out.size(), static_cast<size_t>(kRate));  // 0.5 s of stereo frames
    EXPECT_EQ(PeakOf(out), 0.0f);
    score.seconds = 0;
    EXPECT_TRUE(RenderScore(score).empty());
}

TEST(MusicStudio, ALoopingScoreCarriesItsEndIntoItsStart) {
    // A note held over the end of a two second score: played once it is cut,
    // looping its rest sounds at the start.
    const std::vector<float> once = RenderScore(OneNote(2.0, 1.5, 1.0, false));
    const std::vector<float> looped = RenderScore(OneNote(2.0, 1.5, 1.0, true));
    ASSERT_EQ(once.size(), looped.size());
    EXPECT_LT(RmsOf(once, 0.0, 0.3), 1e-4);
    EXPECT_GT(RmsOf(looped, 0.0, 0.3), 0.05);
    // Both sound while the note is held, and stay under their ceiling.
    EXPECT_GT(RmsOf(once, 1.6, 1.9), 0.05);
    EXPECT_LT(PeakOf(once), 0.9f);
    EXPECT_LT(PeakOf(looped), 0.9f);
    // The loop's last frame leads into its first: no jump bigger than the
    // steps of the held tone itself.
    double biggest = 0;
    for (size_t i = 2; i < looped.size(); ++i) biggest = std::max(biggest, std::fabs(double(looped[i]) - looped[i - 2]));
    EXPECT_LE(std::fabs(double(looped[0]) - looped[looped.size() - 2]), biggest);
}

TEST(MusicStudio, TheGainRideShapesTheLevel) {
    Score score = OneNote(3.0, 0.0, 3.0, false);
    score.gain = {{2.0, 1.0f}, {1.0, 1.0f}, {2.5, 0.0f}};  // given out of order
    const std::vector<float> out = RenderScore(score);
    EXPECT_GT(RmsOf(out, 1.2, 1.8), 0.05);
    EXPECT_LT(RmsOf(out, 2.6, 3.0), 1e-6);
    EXPECT_LT(RmsOf(out, 2.2, 2.4), RmsOf(out, 1.2, 1.8) * 0.6);
}

TEST(MusicStudio, NotesSoundAtTheirPitch) {
    // A3 is 220 Hz: a period of 200.45 frames. The strongest repeat of the
    // held tone's middle must lie there, for voices played at the full
    // sample rate and for those played at half of it and drawn out.
    for (Instrument instrument : {Instrument::Flute, Instrument::Lead, Instrument::Pad, Instrument::Strings}) {
        Score score;
        score.seconds = 1.5;
        score.reverbSeconds = 0.1f;
        Note n;
        n.start = 0;
        n.length = 1.5;
        n.pitch = 57;
        n.instrument = instrument;
        score.notes.push_back(n);
        const std::vector<float> out = RenderScore(score);
        const int from = kRate / 2, count = kRate / 2;
        int best = 0;
        double bestScore = -1e30;
        for (int lag = 60; lag <= 300; ++lag) {
            double sum = 0;
            for (int i = from; i < from + count; ++i) sum += double(out[2 * i]) * out[2 * (i + lag)];
            if (sum > bestScore) {
                bestScore = sum;
                best = lag;
            }
        }
        EXPECT_NEAR(best, 200.45, 2.0) << "instrument " << static_cast<int>(instrument);
    }
}

TEST(MusicStudio, EveryInstrumentAndDrumSounds) {
    Score score;
    score.seconds = 60;
    Composer c(score, 3);
    for (int i = 0; i <= static_cast<int>(Instrument::Pluck); ++i)
        c.Line(static_cast<Instrument>(i), i * 2.0, 1.0, "A3/1", 0.8f);
    for (int i = 0; i <= static_cast<int>(Drum::Wind); ++i) c.Hit(static_cast<Drum>(i), 30.0 + i * 2.0, 0.8f, 0, 1.5f);
    const std::vector<float> out = RenderScore(score);
    for (int i = 0; i <= static_cast<int>(Instrument::Pluck); ++i)
        EXPECT_GT(RmsOf(out, i * 2.0, i * 2.0 + 0.8), 0.005) << "instrument " << i;
    for (int i = 0; i <= static_cast<int>(Drum::Wind); ++i) {
        // Some strike at once, some swell: the loudest tenth of a second.
        double loudest = 0;
        for (double t = 30.0 + i * 2.0; t < 31.5 + i * 2.0; t += 0.1) loudest = std::max(loudest, RmsOf(out, t, t + 0.1));
        EXPECT_GT(loudest, 0.005) << "drum " << i;
    }
    for (float v : out) ASSERT_TRUE(std::isfinite(v));
}

// ---------------------------------------------------------------------------
// The launcher loop.

TEST(MusicFiles, LauncherLoopIsCalmAndJoinsItsStart) {
    ScratchDir dir;
    const std::vector<uint8_t> bytes = BuildFile(content::kLauncherMusicFile);
    ASSERT_FALSE(bytes.empty());
    const std::string path = dir.File(content::kLauncherMusicFile);
    ASSERT_TRUE(WriteBytes(path, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "OggS");

    const std::vector<float> pass = DecodeOnePass(path, 1.0, 120);
    ASSERT_FALSE(pass.empty()) << "no repeat found";
    const size_t frames = pass.size() / 2;
    const double seconds = static_cast<double>(frames) / kRate;
    EXPECT_GE(seconds, 60.0);
    EXPECT_LE(seconds, 120.0);

    // Never silent, never clipped.
    EXPECT_LT(PeakOf(pass), 0.99f);
    for (double t = 0; t + 2 <= seconds; t += 2) EXPECT_GT(RmsOf(pass, t, t + 2), 0.03) << "at " << t << " s";
    // Calm: no drums.
    EXPECT_LT(Pulse(pass, 0, seconds), 4.0);

    // The join: the step from the last frame to the first is an ordinary
    // one (within the largest one in a thousand steps of the piece), and the
    // level on both sides matches.
    for (int c = 0; c < 2; ++c) {
        std::vector<double> steps;
        for (size_t i = 1; i < frames; ++i) steps.push_back(std::fabs(double(pass[2 * i + c]) - pass[2 * i - 2 + c]));
        std::sort(steps.begin(), steps.end());
        const double ordinary = steps[steps.size() * 999 / 1000];
        EXPECT_LE(std::fabs(double(pass[c]) - pass[2 * (frames - 1) + c]), ordinary) << "channel " << c;
    }
    const double before = RmsOf(pass, seconds - 0.25, seconds), after = RmsOf(pass, 0, 0.25);
    EXPECT_GT(after / before, 0.7);
    EXPECT_LT(after / before, 1.4);
}

TEST(MusicFiles, LauncherLoopBuildsToTheSameBytes) {
    // The Ogg serial number and every header field come out the same each
    // time; the soundtrack is compared with the whole data set (ContentPack).
    const std::vector<uint8_t> first = BuildFile(content::kLauncherMusicFile);
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == BuildFile(content::kLauncherMusicFile));
}

// ---------------------------------------------------------------------------
// The soundtrack.

struct Contrast {
    const char* what;
    double (*measure)(const std::vector<float>&, double, double);
    double aFrom, aTo;  // this stretch ...
    double bFrom, bTo;  // ... against this one
    double ratio;       // measure(a) / measure(b) at least
};

TEST(MusicFiles, SoundtrackFollowsTheStoryboard) {
    ScratchDir dir;
    const std::vector<uint8_t> bytes = BuildFile(content::kShowMusicFile);
    ASSERT_FALSE(bytes.empty());
    const std::string path = dir.File(content::kShowMusicFile);
    ASSERT_TRUE(WriteBytes(path, bytes));
    // An ASF header object.
    const uint8_t kAsfHeader[4] = {0x30, 0x26, 0xB2, 0x75};
    EXPECT_TRUE(std::equal(kAsfHeader, kAsfHeader + 4, bytes.begin()));

    const std::vector<float> s = DecodeOnePass(path, 10.0, 400);
    ASSERT_FALSE(s.empty()) << "no repeat found";
    const double seconds = static_cast<double>(s.size() / 2) / kRate;
    EXPECT_NEAR(seconds, 346.0, 1.0);

    // Not clipped; no scene silent, nor any two seconds before the last fade.
    EXPECT_LT(PeakOf(s), 0.999f);
    double start = 0;
    for (double length : ShowSceneLengths()) {
        EXPECT_GT(RmsOf(s, start, start + length), 0.03) << "scene from " << start << " s";
        start += length;
    }
    for (double t = 0; t + 2 <= 340; t += 2) EXPECT_GT(RmsOf(s, t, t + 2), 0.01) << "at " << t << " s";

    const Contrast contrasts[] = {
        // The forest run: a chase with drums, louder than the memory after it.
        {"chase louder than the remembrance", RmsOf, 20, 46, 49, 78, 1.3},
        {"chase drummed, remembrance not", Pulse, 20, 46, 49, 78, 2.0},
        {"the fall lands with a blow", RmsOf, 46, 47.5, 43, 45.9, 1.2},
        // The title fades to black over its last two seconds.
        {"title before its fade", RmsOf, 85, 92, 95.5, 96, 1.6},
        // The slow death's last seconds swell far above the tears.
        {"slow death climax over the tears", RmsOf, 167, 170, 138, 145, 1.5},
        // The paradise glitters.
        {"paradise brighter than the slow death", Brightness, 172, 194, 146, 166, 1.2},
        // The end credits' groove, then the quiet outro once the screen is black.
        {"credits groove over the outro", RmsOf, 270, 320, 331, 343, 1.3},
        // The last fade ends in near silence.
        {"middle of the credits over the last second", RmsOf, 270, 320, 345, 346, 10.0},
    };
    for (const Contrast& c : contrasts) {
        const double a = c.measure(s, c.aFrom, c.aTo), b = c.measure(s, c.bFrom, c.bTo);
        EXPECT_GE(a, b * c.ratio) << c.what << ": " << a << " against " << b;
    }
}

}  // namespace
