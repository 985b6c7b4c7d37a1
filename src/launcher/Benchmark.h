// The show's benchmark (--bench, and the mirelune-bench tool): while the
// show plays on the wall clock, the time of every load manifest row and of
// every presented scene frame is recorded; afterwards the figures are
// printed per scene (frames, median, 95th percentile and worst frame time)
// and per kind of manifest row, as a table for people or as JSON.
//
// Frame times alone say as much about the machine as about the show, so the
// run also times how fast this machine fills the screen (MeasureFillMs),
// once before the first scene and once after the last, and gives each
// scene's median and 95th percentile in those "fill units" as well: a frame
// of N fill units takes as long as N full-screen textured, blended quads.
#pragma once

#include <string>
#include <vector>

#include "launcher/LoadManifest.h"

struct BenchSceneFigures {
    int scene = 0;
    std::vector<double> frames;  // milliseconds from one presented frame to the next
    std::vector<float> times;    // the scene time each of them showed (empty: not recorded)

    double Median() const;
    double Percentile(double p) const;  // p in 0..100, nearest rank
    double Worst() const;
    // The scene time of the worst frame; -1 without frames or times.
    double WorstAt() const;
    double Seconds() const;
};

struct BenchReport {
    int width = 0;
    int height = 0;
    bool design = true;
    double loadMs = 0.0;                       // the manifest, the clean-up and the effects
    double byKindMs[kManifestKinds] = {};      // by row kind
    int rowsOfKind[kManifestKinds] = {};
    double finishingMs = 0.0;                  // clean-up and effect set-up after the rows
    std::vector<BenchSceneFigures> scenes;     // in the order played
    double fillBeforeMs = 0.0;                 // MeasureFillMs after the load; 0: not measured
    double fillAfterMs = 0.0;                  // MeasureFillMs after the last scene
    double peakRssMb = 0.0;                    // PeakResidentMb at the end of the run
    std::string gl;                            // the GL drawn with: its version string

    // The fill time the units are counted in: the mean of the two
    // measurements, so that a machine that got busier or quieter during the
    // run counts at its average; the one measured when the other was not,
    // 0 when neither was.
    double FillMs() const;
    // `ms` in fill units (ms / FillMs()); 0 when there is no fill time.
    double InFillUnits(double ms) const;
};

// How many quads MeasureFillMs draws by default.
constexpr int kFillDraws = 60;

// Starts recording into `report`: manifest rows and scene frames. Each frame
// is counted once the renderer has really drawn it (glFinish), not when it
// was handed over. `stopAfterSeconds` > 0 ends each scene early after that
// many seconds on screen.
void StartBenchmark(BenchReport& report, float stopAfterSeconds = 0.0f);
// Stops recording; the report keeps what was recorded.
void StopBenchmark();

// How fast this machine fills the screen: the median time in milliseconds
// of drawing one full-screen textured (256 x 256 RGB, linear filtering),
// blended quad over the whole GL drawable, each draw timed until the
// renderer has finished it (glFinish). Needs a current context. It draws
// into the back buffer and puts its pixels back, restores every piece of GL
// state it changes, presents nothing and deletes its texture: the show's
// pictures are the same with or without it.
double MeasureFillMs(int draws = kFillDraws);

// The process's peak resident set so far, in MB (getrusage's ru_maxrss).
double PeakResidentMb();

std::string BenchTable(const BenchReport& report);
std::string BenchJson(const BenchReport& report);
