// A small software studio for the show's music: a score of notes and drum
// hits is played by table, FM and noise instruments into a stereo mix with
// an echo and a hall reverb, then mastered (gain rides, peak control).
// Everything is computed from the score and its seed, so the same score
// always gives the same samples.
#pragma once

#include <cstdint>
#include <vector>

namespace content::music {

constexpr int kSampleRate = 44100;

// Pitched instruments.
enum class Instrument {
    Pad,       // warm detuned saw pad
    DarkPad,   // low, muffled pad for drones
    Choir,     // "ah" voices
    Strings,   // bowed ensemble with vibrato
    Bass,      // plucked synth bass
    SubBass,   // round sustained bass
    Lead,      // hollow square lead
    Flute,     // breathy soft lead
    Arp,       // short sequencer blips; the note's tone opens its filter
    Bell,      // inharmonic FM bell
    MusicBox,  // small bright FM tines
    EPiano,    // electric piano
    Pluck,     // short harp-like pluck
};

// Unpitched sounds. Each hit may give a length (seconds) and a pitch
// (Hz) where the sound uses them; 0 takes the sound's own.
enum class Drum {
    Kick,
    Snare,
    Rim,
    Hat,
    OpenHat,
    Shaker,
    Crash,
    Tom,     // pitched drum / timpani
    Boom,    // deep impact
    Riser,   // noise sweep rising over its length into the next downbeat
    Rain,    // rain texture over its length
    Wind,    // moving air over its length
};

struct Note {
    double start = 0;     // seconds
    double length = 0;    // seconds until the key is let go; the release follows
    int pitch = 60;       // MIDI note number (60 = middle C)
    float velocity = 1;   // 0..1
    Instrument instrument = Instrument::Pad;
    float pan = 0;        // -1 left .. 1 right
    float tone = 0.5f;    // 0 dark .. 1 bright, for the instruments that use it
};

struct Hit {
    double start = 0;
    Drum drum = Drum::Kick;
    float velocity = 1;
    float pan = 0;
    float length = 0;
    float pitch = 0;
};

// A point of the master gain ride; the gain runs in straight lines between
// points and holds before the first and after the last.
struct GainPoint {
    double time = 0;
    float gain = 1;
};

struct Score {
    double seconds = 0;          // length of the result
    bool loops = false;          // played over and over: the end runs into the start
    double echoSeconds = 0.5;    // echo time (left; the right echo comes twice as late)
    float echoFeedback = 0.42f;
    float reverbSeconds = 3.2f;  // decay to -60 dB
    float peak = 0.9f;           // the loudest moments of the result
    uint32_t seed = 1;           // noise of the drums and textures
    std::vector<Note> notes;
    std::vector<Hit> hits;
    std::vector<GainPoint> gain;
};

// Plays the score: `seconds` of stereo frames at kSampleRate, channels
// interleaved, every sample within -1..1. A looping score comes out as one
// period of its endless repetition: release tails, echoes and reverb from
// its end sound at its start, so the last frame leads into the first.
std::vector<float> RenderScore(const Score& score);

// The frequency of a MIDI note number (A4 = 69 = 440 Hz).
double PitchHz(double pitch);

}  // namespace content::music
