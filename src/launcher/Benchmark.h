// The show's benchmark (--bench, and the mirelune-bench tool): while the
// show plays on the wall clock, the time of every load manifest row and of
// every presented scene frame is recorded; afterwards the figures are
// printed per scene (frames, median, 95th percentile and worst frame time)
// and per kind of manifest row, as a table for people or as JSON.
#pragma once

#include <string>
#include <vector>

#include "launcher/LoadManifest.h"

struct BenchSceneFigures {
    int scene = 0;
    std::vector<double> frames;  // milliseconds from one presented frame to the next

    double Median() const;
    double Percentile(double p) const;  // p in 0..100, nearest rank
    double Worst() const;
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
};

// Starts recording into `report`: manifest rows and scene frames. Each frame
// is counted once the renderer has really drawn it (glFinish), not when it
// was handed over. `stopAfterSeconds` > 0 ends each scene early after that
// many seconds on screen.
void StartBenchmark(BenchReport& report, float stopAfterSeconds = 0.0f);
// Stops recording; the report keeps what was recorded.
void StopBenchmark();

std::string BenchTable(const BenchReport& report);
std::string BenchJson(const BenchReport& report);
