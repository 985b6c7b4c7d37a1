#include "launcher/Benchmark.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "display/GLWindow.h"
#include "display/SceneClock.h"
#include "platform/GL.h"
#include "scenes/SceneLoop.h"
#include "scenes/Storyboard.h"

namespace {

using Clock = std::chrono::steady_clock;

// The one benchmark being recorded, if any (the observers are plain
// function pointers).
struct Recording {
    BenchReport* report = nullptr;
    float stopAfter = 0.0f;
    int scene = -1;
    Clock::time_point last;
};
Recording g_recording;

double MillisBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

void OnRow(int row, double ms) {
    BenchReport* r = g_recording.report;
    if (!r) return;
    if (row == 0) {
        r->finishingMs += ms;
    } else {
        const int kind = static_cast<int>(ManifestRow(row).kind);
        r->byKindMs[kind] += ms;
        ++r->rowsOfKind[kind];
    }
    r->loadMs += ms;
}

void OnSceneStart(int scene) {
    BenchReport* r = g_recording.report;
    if (!r) return;
    g_recording.scene = scene;
    g_recording.last = Clock::now();
    r->scenes.push_back({scene, {}});
}

void OnFrame(int scene, const SceneClock& clock) {
    BenchReport* r = g_recording.report;
    if (!r) return;
    glFinish();
    const Clock::time_point now = Clock::now();
    if (r->scenes.empty() || g_recording.scene != scene) OnSceneStart(scene);
    r->scenes.back().frames.push_back(MillisBetween(g_recording.last, now));
    g_recording.last = now;
    const float onScreen = clock.elapsed - StoryboardScene(scene).clockStart;
    if (g_recording.stopAfter > 0.0f && onScreen >= g_recording.stopAfter) g_abortFlag = true;
}

std::vector<double> Sorted(const std::vector<double>& v) {
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s;
}

}  // namespace

double BenchSceneFigures::Median() const {
    if (frames.empty()) return 0.0;
    const std::vector<double> s = Sorted(frames);
    const size_t n = s.size();
    return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2.0;
}

double BenchSceneFigures::Percentile(double p) const {
    if (frames.empty()) return 0.0;
    const std::vector<double> s = Sorted(frames);
    const double rank = std::ceil(p / 100.0 * static_cast<double>(s.size()));
    const size_t i = static_cast<size_t>(std::clamp(rank, 1.0, static_cast<double>(s.size()))) - 1;
    return s[i];
}

double BenchSceneFigures::Worst() const {
    return frames.empty() ? 0.0 : *std::max_element(frames.begin(), frames.end());
}

double BenchSceneFigures::Seconds() const {
    double total = 0.0;
    for (double f : frames) total += f;
    return total / 1000.0;
}

void StartBenchmark(BenchReport& report, float stopAfterSeconds) {
    g_recording = Recording{&report, stopAfterSeconds, -1, Clock::now()};
    SetManifestRowObserver(OnRow);
    SetSceneStartObserver(OnSceneStart);
    SetSceneFrameObserver(OnFrame);
}

void StopBenchmark() {
    SetManifestRowObserver(nullptr);
    SetSceneStartObserver(nullptr);
    SetSceneFrameObserver(nullptr);
    g_recording = Recording{};
}

std::string BenchTable(const BenchReport& r) {
    std::string out;
    char line[256];
    std::snprintf(line, sizeof line, "load: %.0f ms\n", r.loadMs);
    out += line;
    for (int k = 0; k < kManifestKinds; ++k) {
        if (r.rowsOfKind[k] == 0) continue;
        std::snprintf(line, sizeof line, "  %-18s %2d rows %9.1f ms\n",
                      ManifestKindName(static_cast<ManifestKind>(k)), r.rowsOfKind[k], r.byKindMs[k]);
        out += line;
    }
    std::snprintf(line, sizeof line, "  %-18s         %9.1f ms\n", "clean-up, effects", r.finishingMs);
    out += line;
    std::snprintf(line, sizeof line, "scenes at %dx%d, design %s, wall clock:\n", r.width, r.height,
                  r.design ? "on" : "off");
    out += line;
    out += "  scene  frames  seconds   median ms   95th ms   worst ms\n";
    for (const BenchSceneFigures& s : r.scenes) {
        std::snprintf(line, sizeof line, "  %5d  %6zu  %7.1f  %10.2f  %8.2f  %9.2f\n", s.scene,
                      s.frames.size(), s.Seconds(), s.Median(), s.Percentile(95.0), s.Worst());
        out += line;
    }
    return out;
}

std::string BenchJson(const BenchReport& r) {
    std::string out;
    char text[256];
    std::snprintf(text, sizeof text, "{\n  \"width\": %d,\n  \"height\": %d,\n  \"design\": %s,\n",
                  r.width, r.height, r.design ? "true" : "false");
    out += text;
    std::snprintf(text, sizeof text, "  \"load_ms\": %.3f,\n  \"load_by_kind\": {\n", r.loadMs);
    out += text;
    bool first = true;
    for (int k = 0; k < kManifestKinds; ++k) {
        if (r.rowsOfKind[k] == 0) continue;
        std::snprintf(text, sizeof text, "%s    \"%s\": {\"rows\": %d, \"ms\": %.3f}", first ? "" : ",\n",
                      ManifestKindName(static_cast<ManifestKind>(k)), r.rowsOfKind[k], r.byKindMs[k]);
        out += text;
        first = false;
    }
    std::snprintf(text, sizeof text, "%s    \"clean-up, effects\": {\"rows\": 0, \"ms\": %.3f}\n  },\n",
                  first ? "" : ",\n", r.finishingMs);
    out += text;
    out += "  \"scenes\": [";
    for (size_t i = 0; i < r.scenes.size(); ++i) {
        const BenchSceneFigures& s = r.scenes[i];
        std::snprintf(text, sizeof text,
                      "%s\n    {\"scene\": %d, \"frames\": %zu, \"seconds\": %.3f, \"median_ms\": %.3f, "
                      "\"p95_ms\": %.3f, \"worst_ms\": %.3f}",
                      i ? "," : "", s.scene, s.frames.size(), s.Seconds(), s.Median(),
                      s.Percentile(95.0), s.Worst());
        out += text;
    }
    out += r.scenes.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}
