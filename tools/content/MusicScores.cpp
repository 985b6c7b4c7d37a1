// The two pieces. Both live in D minor around one theme: the launcher loop
// hints at it; the soundtrack states it as a memory (scene 2), a title
// (scene 3), a lament (scene 6), a hymn (scene 8), a reunion in D major
// (scene 10) and a farewell (scene 11), between a tense forest chase, a
// digital credits groove, a dripping cave, a slow death and a flight.
#include <string>

#include "content/Music.h"
#include "content/MusicComposer.h"

namespace content::music {

namespace {

using I = Instrument;
using D = Drum;

// The theme: two four-bar phrases, in minor and in major.
const char* const kThemeA = "A4/1 D5/1 E5/1 F5/1 | E5/1.5 D5/.5 C5/1 A4/1 | Bb4/1.5 A4/.5 G4/1 F4/1 | A4/3 -/1";
const char* const kThemeB = "A4/1 D5/1 E5/1 F5/1 | G5/1.5 F5/.5 E5/1 C5/1 | F5/1.5 E5/.5 D5/1 C#5/1 | D5/4";
const char* const kMajorA = "A4/1 D5/1 E5/1 F#5/1 | E5/1.5 D5/.5 C#5/1 A4/1 | B4/1.5 A4/.5 G4/1 F#4/1 | A4/3 -/1";
const char* const kMajorB = "A4/1 D5/1 E5/1 F#5/1 | G5/1.5 F#5/.5 E5/1 C#5/1 | F#5/1.5 E5/.5 D5/1 C#5/1 | D5/4";

// Chord voicings.
const char* const kDm = "D3 A3 D4 F4";
const char* const kDm9 = "D3 A3 E4 F4";
const char* const kAm = "A2 E3 A3 C4";
const char* const kBb = "Bb2 F3 Bb3 D4";
const char* const kA = "A2 E3 A3 C#4";
const char* const kC = "C3 G3 C4 E4";
const char* const kGm = "G2 D3 G3 Bb3";
const char* const kD = "D3 A3 D4 F#4";
const char* const kBm = "B2 F#3 B3 D4";
const char* const kG = "G2 D3 G3 B3";
const char* const kGmaj7 = "G2 D3 F#3 B3";

struct Bar {
    const char* chord;
    const char* root;    // bass note
    const char* arp;     // chord tones, low to high, for arpeggios
};

// Scene starts, from the scene lengths.
struct Timeline {
    double start[12] = {};
    Timeline() {
        const std::vector<double> lengths = ShowSceneLengths();
        for (size_t i = 0; i < lengths.size(); ++i) start[i + 1] = start[i] + lengths[i];
    }
};

// Scene 1: the forest run. A dark opening behind the logo, a pulse when
// the captions start, the chase at 120 beats a minute from 20 s, the lead
// bursting in at 28 s, and the fall at 46 s.
void ForestRun(Composer& c, double t0) {
    const double bar = 2.0;
    c.Hit(D::Wind, t0, 0.8f, 0, 21);
    c.Chord(I::DarkPad, t0, 20.5, "D2 A2", 0.9f, 0.3f);
    c.Chord(I::Pad, t0 + 0.5, 7.6, kDm, 0.7f);
    c.Chord(I::Pad, t0 + 8, 4.2, kBb, 0.7f);
    c.Line(I::Bell, t0 + 3, 0.5, "A5/2 F5/2 D5/4 -/4 E5/2 C5/2 A4/4", 0.55f, 0.35f);
    // The pulse.
    c.Chord(I::Pad, t0 + 12, 4.2, kDm, 0.75f);
    c.Chord(I::Pad, t0 + 16, 4.2, kC, 0.75f);
    c.Arp(I::Bass, t0 + 12, 4, 0.25, "D2 D3", "0 0 1 0 0 0 1 0", 0.6f, 0.5f, 0.5f, 0.7f, 0);
    c.Arp(I::Bass, t0 + 16, 4, 0.25, "C2 C3", "0 0 1 0 0 0 1 0", 0.7f, 0.5f, 0.5f, 0.7f, 0);
    c.Pattern(D::Hat, t0 + 12, 2, bar, "o.o.o.o.o.o.o.o.", 0.5f, 0.2f);
    c.Pattern(D::Hat, t0 + 16, 2, bar, "x.o.x.o.x.o.x.oo", 0.6f, 0.2f);
    c.Pattern(D::Kick, t0 + 16, 2, bar, "x.......x.......", 0.7f);
    c.Hit(D::Riser, t0 + 16, 0.7f, 0, 4);

    // The chase.
    static const Bar kChase[13] = {
        {kDm, "D2", "D4 F4 A4 D5"}, {kDm, "D2", "D4 F4 A4 D5"}, {kBb, "Bb1", "D4 F4 Bb4 D5"},
        {kC, "C2", "E4 G4 C5 E5"},  {kDm, "D2", "D4 F4 A4 D5"}, {kDm, "D2", "D4 F4 A4 D5"},
        {kBb, "Bb1", "D4 F4 Bb4 D5"}, {kC, "C2", "E4 G4 C5 E5"}, {kGm, "G1", "D4 G4 Bb4 D5"},
        {kBb, "Bb1", "D4 F4 Bb4 D5"}, {kA, "A1", "C#4 E4 A4 C#5"}, {kA, "A1", "E4 A4 C#5 E5"},
        {kDm, "D2", "F4 A4 D5 F5"},
    };
    const double chase = t0 + 20;
    for (int i = 0; i < 13; ++i) {
        const double t = chase + i * bar;
        const Bar& b = kChase[i];
        c.Chord(I::Pad, t, bar + 0.1, b.chord, 0.8f);
        const std::string bass = std::string(b.root) + " " + b.root;
        const std::string octave = std::string(b.root).substr(0, std::string(b.root).size() - 1) +
                                   std::to_string(std::string(b.root).back() - '0' + 1);
        c.Arp(I::Bass, t, bar, 0.25, std::string(b.root) + " " + octave, "0 0 1 0 0 1 0 1", 0.85f, 0.5f, 0.5f, 0.7f, 0);
        const float open = 0.15f + 0.75f * static_cast<float>(i) / 12.0f;
        c.Arp(I::Arp, t, bar, 0.125, b.arp, "0 1 2 3 2 1 2 3", 0.55f, open, open + 0.06f, 0.7f, 0.45f);
        if (i >= 8) c.Chord(I::Strings, t, bar + 0.2, b.arp, 0.65f, 0.7f);
    }
    c.Pattern(D::Kick, chase, 13, bar, "X.....x.x.....x.", 0.9f);
    c.Pattern(D::Snare, chase, 13, bar, "....X.......X..o", 0.8f, 0.05f);
    c.Pattern(D::Hat, chase, 13, bar, "xoxoxoxoxoxoxoxo", 0.55f, 0.25f);
    c.Pattern(D::OpenHat, chase, 6, 2 * bar, "..............x.........................x.......", 0.5f, -0.2f);
    for (double t : {0.0, 8.0, 16.0, 24.0}) c.Hit(D::Crash, chase + t, 0.6f, -0.3f);
    // "Something erupts in her heart": the lead.
    // Bar by bar over Dm Dm | Bb | C | Gm | Bb | A | A | Dm, up to the fall.
    c.Line(I::Lead, t0 + 28, 0.5,
           "D5/3 E5/1 F5/2 A5/2 | Bb5/3 A5/1 | G5/2 E5/2 | D5/3 Bb4/1 | D5/2 F5/2 | "
           "E5/3 C#5/1 | E5/1 F5/1 G5/1 A5/1 | D6/4",
           0.85f, 0.1f, 0.95f);
    c.Hit(D::Riser, t0 + 43, 0.6f, 0, 3);

    // The fall.
    const double fall = t0 + 46;
    c.Hit(D::Boom, fall, 1.0f);
    c.Hit(D::Crash, fall, 0.8f, 0.2f);
    c.Chord(I::DarkPad, fall, 3.0, "Bb1 F2 Bb2", 0.9f, 0.3f);
    c.Chord(I::Pad, fall, 3.0, "Bb2 F3 C4 D4", 0.7f);
    c.Line(I::Bell, fall + 0.3, 0.4, "A5/1 F5/1 D5/1 A4/1 F4/3", 0.6f, -0.2f);
}

// Scene 2: remembrance. The theme on a music box, then on a flute, over
// soft pads; a low thud when the man falls at 29.5 s.
void Remembrance(Composer& c, double t0) {
    const double bar = 4.0;
    static const char* const kChords[8] = {kDm, kAm, kBb, kA, kDm, kC, nullptr, kDm};
    static const char* const kRoots[8] = {"D2", "A1", "Bb1", "A1", "D2", "C2", nullptr, "D2"};
    for (int i = 0; i < 8; ++i) {
        const double t = t0 + i * bar;
        if (i == 6) {  // two chords in one bar
            c.Chord(I::Pad, t, 2.1, kBb, 0.6f);
            c.Chord(I::Pad, t + 2, 2.1, kA, 0.6f);
            c.Chord(I::SubBass, t, 2.0, "Bb1", 0.6f);
            c.Chord(I::SubBass, t + 2, 2.0, "A1", 0.6f);
            continue;
        }
        c.Chord(I::Pad, t, bar + 0.1, kChords[i], 0.6f);
        if (i >= 2) c.Chord(I::SubBass, t, bar, kRoots[i], 0.6f);
    }
    c.Line(I::MusicBox, t0, 1.0, kThemeA, 0.8f, 0.2f, 0.9f, 12);
    c.Line(I::Flute, t0 + 16, 1.0, kThemeB, 0.85f, -0.1f);
    c.Arp(I::MusicBox, t0 + 16, 4, 0.5, "D5 F5 A5 D6", "- 2 1 3 - 2 1 0", 0.35f, 0.5f, 0.5f, 0.8f, 0.5f);
    c.Arp(I::MusicBox, t0 + 20, 4, 0.5, "C5 E5 G5 C6", "- 2 1 3 - 2 1 0", 0.35f, 0.5f, 0.5f, 0.8f, 0.5f);
    c.Arp(I::MusicBox, t0 + 24, 4, 0.5, "Bb4 D5 F5 A5", "- 2 1 3 - 2 1 0", 0.3f, 0.5f, 0.5f, 0.8f, 0.5f);
    c.Chord(I::Choir, t0 + 28, 4.5, "D4 F4 A4", 0.55f, 0.6f);
    c.Hit(D::Boom, t0 + 29.5, 0.45f);
    c.Hit(D::Tom, t0 + 29.5, 0.5f, 0, 0, 55);
    c.Chord(I::Pad, t0 + 32, 1.6, kBb, 0.5f);
    c.Hit(D::Riser, t0 + 31.5, 0.45f, 0, 1.5f);
}

// Scene 3: the title. A broad chord on the wipe, sparks of bells while the
// title is traced, the theme's answer on the flute, rain from 7 s.
void Title(Composer& c, double t0) {
    const double bar = 4.0;
    static const Bar kBars[4] = {
        {"Bb2 F3 Bb3 D4 F4", "Bb1", "F5 Bb5 D6 F6"},
        {"F2 C3 F3 A3 C4", "F1", "F5 A5 C6 F6"},
        {"G2 D3 G3 Bb3 D4", "G1", "D5 G5 Bb5 D6"},
        {"A2 E3 A3 C#4 E4", "A1", "E5 A5 C#6 E6"},
    };
    c.Hit(D::Boom, t0, 0.6f);
    c.Hit(D::Crash, t0, 0.7f, 0.2f);
    for (int i = 0; i < 4; ++i) {
        const double t = t0 + i * bar;
        const double length = i == 3 ? 2.2 : bar + 0.2;
        c.Chord(I::Strings, t, length, kBars[i].chord, 0.75f, 0.8f);
        c.Chord(I::Choir, t, length, kBars[i].arp, 0.35f, 0.7f);
        c.Chord(I::SubBass, t, length, kBars[i].root, 0.7f);
        if (i < 3) c.Sparkle(I::Bell, t + 0.4, bar - 0.4, kBars[i].arp, 3.5f, 0.25f, 0.55f, 0.4f);
    }
    c.Line(I::Flute, t0 + 2, 1.0, "F5/2 E5/1 D5/1 | C5/2 Bb4/2 | A4/1 G4/1 A4/2", 0.9f, 0.05f);
    c.Hit(D::Rain, t0 + 7, 0.9f, 0, 7.5f);
}

// Scene 4: the credits in the dark. A sequencer arpeggio opening its filter
// over twenty seconds, a four-to-the-floor pulse from 4 s, glyph bleeps.
void MatrixCredits(Composer& c, double t0) {
    const double bar = 2.0;
    static const Bar kBars[5] = {
        {kDm, "D2", "D4 F4 A4 D5 F5"},
        {kBb, "Bb1", "Bb3 D4 F4 Bb4 D5"},
        {kC, "C2", "C4 E4 G4 C5 E5"},
        {kAm, "A1", "A3 C4 E4 A4 C5"},
        {kDm, "D2", "D4 F4 A4 D5 F5"},
    };
    for (int i = 0; i < 5; ++i) {
        const double t = t0 + i * 2 * bar;
        const float from = 0.05f + 0.18f * i, to = from + 0.18f;
        c.Chord(I::DarkPad, t, 2 * bar + 0.2, kBars[i].chord, 0.7f);
        c.Arp(I::Arp, t, 2 * bar, 0.125, kBars[i].arp, "0 1 2 3 4 3 2 1", 0.6f, from, to, 0.6f, 0.5f);
        if (i >= 1) {
            // The bass on the off-beats.
            const std::string root = kBars[i].root;
            std::string line;
            for (int k = 0; k < 8; ++k) line += "-/1 " + root + "/1 ";
            c.Line(I::Bass, t, 0.25, line, 0.7f, 0, 0.8f);
        }
    }
    c.Pattern(D::Kick, t0 + 4, 8, bar, "x...x...x...x...", 0.75f);
    c.Pattern(D::Hat, t0 + 4, 4, bar, "..x...x...x...x.", 0.55f, 0.3f);
    c.Pattern(D::Hat, t0 + 12, 4, bar, "..x.o.x...x.o.xo", 0.55f, 0.3f);
    c.Pattern(D::Snare, t0 + 8, 6, bar, "....x.......x...", 0.55f, -0.05f);
    c.Sparkle(I::MusicBox, t0 + 0.5, 19.5, "D6 F6 G6 A6 C7", 3.0f, 0.15f, 0.35f, 0.1f);
    c.Line(I::Lead, t0 + 8, 0.25,
           "G5/2 E5/2 C5/2 E5/2 G5/4 A5/4 | A5/2 E5/2 C5/2 E5/2 A5/4 G5/4 | F5/2 D5/2 A4/2 D5/2 F5/8",
           0.7f, -0.15f, 0.9f);
}

// Scene 5: the grotto. A drone and slow chords, drops falling into long
// echoes, a soft heartbeat of toms from 5 s, strings rising at the end.
void Grotto(Composer& c, double t0) {
    c.Hit(D::Wind, t0, 0.7f, 0, 21.5f);
    c.Chord(I::DarkPad, t0, 21, "D2 A2", 0.85f, 0.3f);
    static const char* const kChords[4] = {kDm9, "G2 D3 A3 Bb3", "Eb3 G3 Bb3 D4", kA};
    static const char* const kRoots[4] = {"D2", "G1", "Eb2", "A1"};
    for (int i = 0; i < 4; ++i) {
        const double t = t0 + i * 5.25;
        c.Chord(I::Pad, t, 5.4, kChords[i], 0.65f);
        c.Chord(I::SubBass, t, 5.3, kRoots[i], 0.55f);
    }
    // Drops, tuned to the chord they fall into.
    static const char* const kDrops[4] = {"D6 A5 F6 E6 A6 D7", "D6 G6 Bb5 A6", "Eb6 G6 Bb5 D6", "E6 A5 C#6 A6"};
    for (int i = 0; i < 4; ++i) c.Sparkle(I::Pluck, t0 + 0.5 + i * 5.25, 5.0, kDrops[i], 1.3f, 0.35f, 0.8f, 0.3f);
    for (double t = t0 + 5; t < t0 + 19.5; t += 1.6) {
        const float v = 0.35f + 0.25f * static_cast<float>((t - t0 - 5) / 14.5);
        c.Hit(D::Tom, t, v, 0, 0, 70);
        c.Hit(D::Tom, t + 0.28, v * 0.7f, 0, 0, 64);
    }
    c.Chord(I::Strings, t0 + 15.75, 5.4, "A3 E4 A4 C#5", 0.55f, 0.8f);
}

// Scene 6: tears. A lament on the flute over four falling chords, a swell
// into the white at the end.
void Tears(Composer& c, double t0) {
    static const char* const kChords[4] = {kGm, "F2 D3 F3 A3", kBb, kA};
    static const char* const kRoots[4] = {"G1", "F1", "Bb1", "A1"};
    for (int i = 0; i < 4; ++i) {
        const double t = t0 + i * 2.0;
        c.Chord(I::Pad, t, 2.1, kChords[i], 0.65f);
        c.Chord(I::EPiano, t, 1.8, kChords[i], 0.4f, 0.6f);
        c.Chord(I::SubBass, t, 2.0, kRoots[i], 0.55f);
    }
    c.Line(I::Flute, t0 + 0.2, 1.0, "Bb4/1 A4/.5 G4/.5 | F4/1 A4/1 | D5/1.5 C5/.5 | C#5/2", 0.95f, 0.05f);
    c.Hit(D::Riser, t0 + 5.5, 0.55f, 0, 2.5f);
}

// Scene 7: the slow death. A drone, a lament on the strings, a slowing
// heartbeat until the girl dies at 18 s, timpani gathering into a roll while
// the reaper rushes in, and the white flash at the end.
void SlowDeath(Composer& c, double t0) {
    c.Chord(I::DarkPad, t0, 24, "D1 D2 A2", 0.65f, 0.3f);
    static const char* const kChords[6] = {"D3 F3 A3 D4", "Bb2 F3 D4 E4", "G2 D3 Bb3 D4",
                                           "Eb3 G3 Bb3 D4", "D3 F3 A3 C#4", "Bb2 E3 G3 C#4"};
    for (int i = 0; i < 6; ++i) c.Chord(I::DarkPad, t0 + i * 4, 4.2, kChords[i], 0.6f);
    c.Chord(I::Choir, t0 + 18, 6, "D3 A3 D4 F4", 0.6f, 0.7f);
    c.Line(I::Strings, t0, 1.0, "A4/4 | Bb4/4 | D5/2 C5/2 | Bb4/4 | A4/4 | C#5/2 D5/1 Eb5/1", 0.8f, 0.1f, 0.98f);
    // Heartbeat, slowing.
    double gap = 1.0;
    for (double t = t0 + 0.5; t < t0 + 18; t += gap, gap *= 1.05) {
        c.Hit(D::Kick, t, 0.5f);
        c.Hit(D::Kick, t + 0.22, 0.35f);
    }
    // Timpani.
    for (double t : {0.0, 4.0, 8.0, 12.0, 14.0}) c.Hit(D::Tom, t0 + t, 0.55f, 0, 0, 55);
    for (double t = 16; t < 21; t += 1.0) c.Hit(D::Tom, t0 + t, 0.6f, 0, 0, 55);
    double step = 0.5;
    for (double t = 21; t < 24 - 1e-6; t += step) {
        c.Hit(D::Tom, t0 + t, 0.5f + 0.3f * static_cast<float>((t - 21) / 3), 0, 0, 55);
        if (t >= 22.5) step = 0.125;
        else if (t >= 22) step = 0.25;
    }
    c.Hit(D::Crash, t0 + 15, 0.55f, -0.3f);
    c.Hit(D::Boom, t0 + 15, 0.7f);
    c.Hit(D::Boom, t0 + 18, 0.4f);
    c.Hit(D::Riser, t0 + 21, 0.6f, 0, 3);
}

// Scene 8: paradise, in D major. Choir and pads, harp sweeps, a glitter of
// bells, the theme high on the flute; the prayer at 18 s rests on a
// yearning chord.
void Paradise(Composer& c, double t0) {
    c.Hit(D::Boom, t0, 0.9f);
    c.Hit(D::Crash, t0, 0.9f);
    static const Bar kBars[7] = {
        {kD, "D2", ""},  {kBm, "B1", ""}, {kD, "D2", ""}, {kA, "A1", ""},
        {kG, "G1", ""},  {kGmaj7, "G1", ""}, {"A2 E3 A3 D4 E4", "A1", ""},
    };
    for (int i = 0; i < 7; ++i) {
        const double t = t0 + i * 4.0;
        const double length = i == 6 ? 2.2 : 4.2;
        c.Chord(I::Choir, t, length, kBars[i].chord, 0.7f, 0.8f);
        c.Chord(I::Pad, t, length, kBars[i].chord, 0.5f, 0.6f);
        c.Chord(I::SubBass, t, length, kBars[i].root, 0.55f);
    }
    const char* const harp = "D4 F#4 A4 D5 F#5 A5 D6 F#6 A6 D7";
    c.Arp(I::Pluck, t0 + 0.3, 0.8, 0.08, harp, "0 1 2 3 4 5 6 7 8 9", 0.55f, 0.5f, 0.5f, 3.0f, 0.5f);
    c.Arp(I::Pluck, t0 + 13.0, 0.8, 0.08, harp, "0 1 2 3 4 5 6 7 8 9", 0.5f, 0.5f, 0.5f, 3.0f, 0.5f);
    c.Sparkle(I::Bell, t0 + 1, 23, "D6 E6 F#6 A6 B6 D7", 2.5f, 0.2f, 0.4f, 0.4f);
    c.Line(I::Flute, t0 + 8, 1.0, kMajorA, 0.85f, -0.05f, 0.92f, 12);
    c.Hit(D::Riser, t0 + 24, 0.5f, 0, 2);
}

// Scene 9: the blue sky. Flight: a bright arpeggio, shaker and light kick,
// the flute soaring.
void BlueSky(Composer& c, double t0) {
    const double bar = 2.0;
    static const Bar kBars[4] = {
        {kD, "D2", "D4 F#4 A4 D5 F#5"},
        {kG, "G1", "D4 G4 B4 D5 G5"},
        {kBm, "B1", "D4 F#4 B4 D5 F#5"},
        {kA, "A1", "C#4 E4 A4 C#5 E5"},
    };
    c.Hit(D::Crash, t0, 0.5f);
    for (int i = 0; i < 4; ++i) {
        const double t = t0 + i * bar;
        c.Chord(I::Pad, t, bar + 0.2, kBars[i].chord, 0.65f, 0.7f);
        c.Arp(I::Arp, t, bar, 0.125, kBars[i].arp, "0 1 2 3 4 3 2 1", 0.6f, 0.6f, 0.8f, 0.6f, 0.5f);
        c.Arp(I::Bass, t, bar, 0.25, std::string(kBars[i].root) + " " + kBars[i].root, "0 0 0 0 0 0 0 0", 0.6f, 0.5f, 0.5f, 0.7f, 0);
    }
    c.Pattern(D::Kick, t0, 4, bar, "x.......x.......", 0.6f);
    c.Pattern(D::Shaker, t0, 4, bar, "o.x.o.x.o.x.o.x.", 0.45f, 0.3f);
    c.Line(I::Flute, t0, 0.5, "F#5/2 A5/2 | B5/2 A5/2 | F#5/2 D5/2 | E5/4", 0.85f, -0.1f);
    c.Hit(D::Riser, t0 + 7, 0.45f, 0, 1);
}

// Scene 10: the reunion, in D major. The spirit's sparks come down, a soft
// pulse as the girl runs, the theme from 8 s, a swell as the lovers embrace,
// hearts of bells, and a last chord as the picture closes.
void Reunion(Composer& c, double t0) {
    c.Hit(D::Crash, t0, 0.4f);
    c.Chord(I::Choir, t0, 4.2, kD, 0.6f, 0.8f);
    c.Chord(I::Choir, t0 + 4, 4.2, kBm, 0.6f, 0.8f);
    c.Chord(I::SubBass, t0, 4.1, "D2", 0.5f);
    c.Chord(I::SubBass, t0 + 4, 4.1, "B1", 0.5f);
    const char* const falling = "D7 A6 F#6 D6 A5 F#5 D5 A4";
    c.Arp(I::Bell, t0 + 0.5, 2.8, 0.35, falling, "0 1 2 3 4 5 6 7", 0.35f, 0.5f, 0.5f, 1.0f, 0.6f);
    c.Arp(I::Bell, t0 + 4.3, 2.8, 0.35, falling, "0 1 2 3 4 5 6 7", 0.3f, 0.5f, 0.5f, 1.0f, 0.6f);
    c.Pattern(D::Shaker, t0 + 4, 1, 4.0, "x.o.x.o.x.o.x.o.", 0.45f, 0.3f);

    static const Bar kBars[8] = {
        {kD, "D2", "D4 F#4 A4"}, {kA, "A1", "C#4 E4 A4"}, {kG, "G1", "B3 D4 G4"}, {kA, "A1", "C#4 E4 A4"},
        {kD, "D2", "D4 F#4 A4"}, {kA, "A1", "C#4 E4 A4"}, {nullptr, nullptr, nullptr}, {kD, "D2", "D4 F#4 A4"},
    };
    const double theme = t0 + 8;
    for (int i = 0; i < 8; ++i) {
        const double t = theme + i * 4.0;
        const bool last = i == 7;
        auto play = [&](double at, double length, const char* chord, const char* root, const char* tones) {
            c.Chord(I::Pad, at, length + 0.1, chord, 0.6f, 0.6f);
            c.Chord(I::SubBass, at, length, root, 0.6f);
            if (i >= 2) c.Chord(I::Strings, at, length + 0.1, tones, 0.5f, 0.7f);
            for (double k = 0; k < length - 0.01 && !last; k += 2.0) c.Chord(I::EPiano, at + k, 1.2, tones, 0.45f, 0.5f);
        };
        if (i == 6) {
            play(t, 2.0, kG, "G1", "B3 D4 G4");
            play(t + 2, 2.0, kA, "A1", "C#4 E4 A4");
        } else {
            play(t, last ? 4.5 : 4.0, kBars[i].chord, kBars[i].root, kBars[i].arp);
        }
    }
    c.Chord(I::Choir, theme + 28, 4.5, "D4 F#4 A4", 0.55f, 0.8f);
    c.Line(I::Lead, theme, 1.0, std::string(kMajorA) + " " + kMajorB, 0.85f, 0.05f);
    c.Pattern(D::Kick, theme, 7, 4.0, "x.......x.....x.", 0.6f);
    c.Pattern(D::Rim, theme, 7, 4.0, "....x.......x...", 0.6f, 0.1f);
    c.Pattern(D::Shaker, theme, 7, 4.0, "x.o.x.o.x.o.x.o.", 0.45f, 0.3f);
    c.Hit(D::Crash, t0 + 14, 0.5f, -0.2f);
    c.Sparkle(I::MusicBox, t0 + 16.5, 10, "D6 F#6 A6 B6 D7", 1.8f, 0.2f, 0.4f, 0.3f);
}

// Scene 11: the end credits. A slow farewell groove at 90 beats a minute:
// the theme on the lead, a second tune on the flute, the theme again with
// strings, a breakdown and a last phrase; then the beat stops when the
// screen goes black and a music box says goodbye over a final D major.
void EndCredits(Composer& c, double t0) {
    const double beat = 60.0 / 90.0, bar = 4 * beat;
    auto at = [&](int b) { return t0 + b * bar; };
    c.Chord(I::Pad, at(0), 2 * bar + 0.1, kDm, 0.6f);
    c.Chord(I::Choir, at(0), 2 * bar + 0.1, "D4 F4 A4", 0.4f, 0.8f);
    c.Chord(I::SubBass, at(0), 2 * bar, "D2", 0.5f);
    c.Chord(I::EPiano, at(0), 1.5, "F3 A3 D4 E4", 0.5f);
    c.Chord(I::EPiano, at(1), 1.5, "F3 A3 C4 E4", 0.45f);

    // Harmony bar by bar, bars 2..31.
    static const Bar kTheme[8] = {
        {kDm, "D2", "F3 A3 D4"}, {kAm, "A1", "E3 A3 C4"}, {kBb, "Bb1", "F3 Bb3 D4"}, {kA, "A1", "E3 A3 C#4"},
        {kDm, "D2", "F3 A3 D4"}, {kC, "C2", "E3 G3 C4"}, {nullptr, nullptr, nullptr}, {kDm, "D2", "F3 A3 D4"},
    };
    static const Bar kRound[4] = {
        {kDm, "D2", "F3 A3 D4"}, {kBb, "Bb1", "F3 Bb3 D4"}, {kGm, "G1", "G3 Bb3 D4"}, {kA, "A1", "E3 A3 C#4"},
    };
    auto playBar = [&](int b, double length, const char* chord, const char* root, const char* tones, bool strings) {
        const double t = at(b);
        c.Chord(I::Pad, t, length + 0.1, chord, 0.55f, 0.6f);
        if (strings) c.Chord(I::Strings, t, length + 0.1, tones, 0.45f, 0.8f);
        c.Chord(I::EPiano, t, beat * 1.5, tones, 0.5f, 0.5f);
        c.Chord(I::EPiano, t + beat * 2.5, beat * 1.2, tones, 0.35f, 0.5f);
        // Bass: root on one, a push before three, the octave to finish.
        const std::string r = root;
        const std::string up = r.substr(0, r.size() - 1) + std::to_string(r.back() - '0' + 1);
        const double sixteenth = beat / 4;
        if (length > 2 * beat + 0.01) {
            c.Line(I::Bass, t, sixteenth, r + "/3 " + r + "/1 -/2 " + r + "/2 -/2 " + up + "/2 " + r + "/2 -/2", 0.8f, 0, 0.9f);
        } else {
            c.Line(I::Bass, t, sixteenth, r + "/3 " + r + "/1 -/2 " + up + "/2", 0.8f, 0, 0.9f);
        }
    };
    // Half a bar of Bb, half of A.
    auto splitBar = [&](int b, bool strings) {
        playBar(b, 2 * beat, kBb, "Bb1", "F3 Bb3 D4", strings);
        const double t = at(b) + 2 * beat;
        c.Chord(I::Pad, t, 2 * beat + 0.1, kA, 0.55f, 0.6f);
        c.Line(I::Bass, t, beat / 4, "A1/3 A1/1 -/2 A2/2", 0.8f, 0, 0.9f);
        c.Chord(I::EPiano, t, beat * 1.5, "E3 A3 C#4", 0.45f, 0.5f);
        if (strings) c.Chord(I::Strings, t, 2 * beat + 0.1, "E3 A3 C#4", 0.45f, 0.8f);
    };
    auto themeBars = [&](int first, bool strings) {
        for (int i = 0; i < 8; ++i) {
            if (i == 6)
                splitBar(first + i, strings);
            else
                playBar(first + i, bar, kTheme[i].chord, kTheme[i].root, kTheme[i].arp, strings);
        }
    };
    // A: bars 2-9, the theme on the lead.
    themeBars(2, false);
    c.Line(I::Lead, at(2), beat, std::string(kThemeA) + " " + kThemeB, 0.8f, 0.1f);
    // B: bars 10-17, a second tune on the flute, bells around it.
    for (int b = 10; b < 18; ++b) {
        const Bar& r = kRound[(b - 10) % 4];
        playBar(b, bar, r.chord, r.root, r.arp, b >= 14);
    }
    c.Line(I::Flute, at(10), beat,
           "F5/2 E5/1 D5/1 | D5/2 C5/1 Bb4/1 | Bb4/2 A4/1 G4/1 | A4/4 | "
           "F5/2 E5/1 D5/1 | D5/2 C5/1 Bb4/1 | D5/2 Bb4/1 G4/1 | A4/2 C#5/2",
           0.85f, -0.1f);
    c.Sparkle(I::Bell, at(10), 8 * bar, "D6 A6 D7", 1.2f, 0.15f, 0.3f, 0.4f);
    // A': bars 18-25, the theme an octave up with strings.
    themeBars(18, true);
    c.Line(I::Lead, at(18), beat, std::string(kThemeA) + " " + kThemeB, 0.75f, 0.1f, 0.92f, 12);
    c.Line(I::Strings, at(18), beat, std::string(kThemeA) + " " + kThemeB, 0.5f, -0.2f, 0.98f);
    // C: bars 26-27 break down to a music box; 28-31 the last phrase.
    playBar(26, bar, kDm, "D2", "F3 A3 D4", false);
    playBar(27, bar, kBb, "Bb1", "F3 Bb3 D4", false);
    c.Line(I::MusicBox, at(26), beat, "A5/1 D6/1 E6/1 F6/1 | D6/3 -/1", 0.7f, 0.2f);
    // The last phrase over Dm | C | Bb A | Dm.
    playBar(28, bar, kDm, "D2", "F3 A3 D4", true);
    playBar(29, bar, kC, "C2", "E3 G3 C4", true);
    splitBar(30, true);
    playBar(31, bar, kDm, "D2", "F3 A3 D4", true);
    c.Line(I::Lead, at(28), beat, kThemeB, 0.85f, 0.1f, 0.92f, 12);
    c.Hit(D::Riser, at(27), 0.5f, 0, static_cast<float>(bar));

    // Drums: in with bar 2, thinned at the breakdown, gone at bar 32.
    c.Pattern(D::Kick, at(2), 24, bar, "x.......x.x.....", 0.8f);
    c.Pattern(D::Snare, at(2), 24, bar, "....x.......x...", 0.6f, 0.05f);
    c.Pattern(D::Hat, at(2), 24, bar, "x.o.x.oox.o.x.oo", 0.45f, 0.3f, 0.12f);
    c.Pattern(D::Shaker, at(10), 16, bar, "o.x.o.x.o.x.o.x.", 0.35f, -0.3f, 0.12f);
    c.Pattern(D::Hat, at(26), 2, bar, "x.o.x.o.x.o.x.o.", 0.4f, 0.3f, 0.12f);
    c.Pattern(D::Rim, at(26), 2, bar, "....x.......x...", 0.5f, 0.1f);
    c.Pattern(D::Kick, at(28), 4, bar, "x.......x.x.....", 0.85f);
    c.Pattern(D::Snare, at(28), 4, bar, "....x.......x...", 0.65f, 0.05f);
    c.Pattern(D::Hat, at(28), 4, bar, "x.o.x.oox.o.x.oo", 0.5f, 0.3f, 0.12f);
    for (int b : {2, 10, 18, 28}) c.Hit(D::Crash, at(b), 0.5f, -0.2f);

    // Outro: the screen is black from 86 s; the title picture comes and goes.
    const double outro = at(32);
    static const char* const kOutro[4] = {kDm, kAm, kBb, kA};
    static const char* const kOutroRoots[4] = {"D2", "A1", "Bb1", "A1"};
    for (int i = 0; i < 4; ++i) {
        c.Chord(I::Pad, outro + i * bar, bar + 0.1, kOutro[i], 0.55f, 0.6f);
        c.Chord(I::SubBass, outro + i * bar, bar, kOutroRoots[i], 0.5f);
    }
    c.Line(I::MusicBox, outro + 0.2, beat, kThemeA, 0.7f, 0.15f, 0.9f, 12);
    const double end = outro + 4 * bar;
    c.Chord(I::Pad, end, t0 + 102 - end, "D3 A3 D4 F#4", 0.6f, 0.6f);
    c.Chord(I::Choir, end, t0 + 102 - end, "D4 F#4 A4", 0.45f, 0.8f);
    c.Chord(I::SubBass, end, t0 + 102 - end, "D2", 0.5f);
    c.Line(I::Bell, end + 0.1, beat / 2, "D5/1 F#5/1 A5/1 D6/3", 0.45f, 0.2f);
}

}  // namespace

std::vector<double> ShowSceneLengths() { return {49, 33, 14, 21, 21, 8, 24, 26, 8, 40, 102}; }

Score ShowScore() {
    Score score;
    score.seconds = 346;
    score.seed = 0x4D49524Cu;
    // Windows Media Audio overshoots sharp peaks by a tenth or more.
    score.peak = 0.8f;
    Composer c(score, 2003);
    const Timeline when;
    ForestRun(c, when.start[0]);
    Remembrance(c, when.start[1]);
    Title(c, when.start[2]);
    MatrixCredits(c, when.start[3]);
    Grotto(c, when.start[4]);
    Tears(c, when.start[5]);
    SlowDeath(c, when.start[6]);
    Paradise(c, when.start[7]);
    BlueSky(c, when.start[8]);
    Reunion(c, when.start[9]);
    EndCredits(c, when.start[10]);

    // The master rides with the picture's fades: dips where the screen goes
    // black, the fade-in of the end credits, the last fade to silence.
    const double end = when.start[11];
    c.Gain(0, 1.0f);
    c.Gain(when.start[3] - 2.5, 1.0f);
    c.Gain(when.start[3], 0.35f);
    c.Gain(when.start[3] + 2, 1.0f);
    c.Gain(when.start[4] - 0.8, 1.0f);
    c.Gain(when.start[4], 0.5f);
    c.Gain(when.start[4] + 1, 1.0f);
    c.Gain(when.start[10] - 5, 1.0f);
    c.Gain(when.start[10], 0.35f);
    c.Gain(when.start[10] + 5, 1.0f);
    // The last fade falls faster and faster, like a hand on a fader.
    c.Gain(end - 5, 1.0f);
    c.Gain(end - 2.5, 0.3f);
    c.Gain(end - 1, 0.08f);
    c.Gain(end, 0.0f);
    return score;
}

Score LauncherScore() {
    Score score;
    score.seconds = 64;
    score.loops = true;
    score.seed = 0x4C554E45u;
    score.peak = 0.8f;
    Composer c(score, 1999);
    // Eight chords of eight seconds; the last leads back to the first.
    static const Bar kBars[8] = {
        {kDm9, "D2", "D5 E5 F5 A5"},          {"Bb2 F3 A3 D4", "Bb1", "D5 F5 A5 Bb5"},
        {"G2 D3 A3 Bb3", "G1", "D5 G5 A5 Bb5"}, {nullptr, "A1", "D5 E5 G5 A5"},
        {kDm9, "D2", "D5 E5 F5 A5"},          {"F2 C3 E3 A3", "F1", "C5 E5 F5 A5"},
        {"G2 D3 A3 Bb3", "G1", "D5 G5 A5 Bb5"}, {nullptr, "A1", "C#5 E5 G5 A5"},
    };
    for (int i = 0; i < 8; ++i) {
        const double t = i * 8.0;
        if (!kBars[i].chord) {
            c.Chord(I::Pad, t, 4.1, "A2 E3 G3 D4", 0.6f);
            c.Chord(I::Pad, t + 4, 4.2, "A2 E3 G3 C#4", 0.6f);
        } else {
            c.Chord(I::Pad, t, 8.2, kBars[i].chord, 0.6f);
        }
        c.Chord(I::SubBass, t, 8.0, kBars[i].root, 0.45f);
        if (i >= 4) c.Chord(I::Choir, t, 8.2, kBars[i].arp, 0.25f, 0.8f, 0.5f);
        // The music box turns slowly over each chord; sparser under the flute.
        c.Arp(I::MusicBox, t, 8.0, 0.5, kBars[i].arp, i < 4 ? "0 2 1 3 - 2 1 - 0 2 3 1 - 2 - -" : "0 - 2 - - 3 - - 1 - - - 2 - - -",
              0.45f, 0.5f, 0.5f, 0.9f, 0.5f);
    }
    c.Line(I::Flute, 32, 1.0, "A4/2 D5/2 E5/2 F5/2 | E5/3 C5/1 A4/4 | Bb4/3 A4/1 G4/2 D5/2 | E5/4 C#5/4", 0.8f, -0.1f);
    c.Sparkle(I::Bell, 0, 64, "A5 D6 E6 A6", 0.35f, 0.15f, 0.3f, 0.4f);
    return score;
}

}  // namespace content::music
