// mirelune-bench: loads the whole manifest from a data set, timing every row,
// then plays the first scene headless on the wall clock and reports its frame
// times.
//
//   mirelune-bench [--data DIR] [--size WxH] [--seconds S] [--design on|off]
//
// DIR defaults to the current folder (it must hold the base tree, such as
// build/data); S cuts the scene short after S seconds of scene time.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/GLWindow.h"
#include "display/LoadingConsole.h"
#include "display/SceneClock.h"
#include "launcher/DemoSettings.h"
#include "launcher/LoadManifest.h"
#include "launcher/RunSequence.h"
#include "platform/GL.h"
#include "platform/Platform.h"
#include "platform/Time.h"
#include "scenes/SceneLoop.h"
#include "scenes/Scenes.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Presented frames of the scene: when each was shown.
std::vector<Clock::time_point> g_presents;
float g_stopAfter = 0.0f;

void RecordFrame(int, const SceneClock& clock) {
    // The renderer may still be working on the frame just handed over; each
    // frame is counted once it is really drawn, not when it was queued.
    glFinish();
    g_presents.push_back(Clock::now());
    if (g_stopAfter > 0.0f && clock.elapsed >= g_stopAfter) g_abortFlag = true;
}

[[noreturn]] void Usage() {
    std::fprintf(stderr,
                 "usage: mirelune-bench [--data DIR] [--size WxH] [--seconds S] [--design on|off]\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    std::string data = ".";
    int width = 800, height = 600;
    bool design = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) Usage();
        const char* value = argv[++i];
        if (arg == "--data") {
            data = value;
        } else if (arg == "--size") {
            if (std::sscanf(value, "%dx%d", &width, &height) != 2 || width < 64 || height < 48) Usage();
        } else if (arg == "--seconds") {
            g_stopAfter = std::strtof(value, nullptr);
        } else if (arg == "--design") {
            design = std::strcmp(value, "off") != 0;
        } else {
            Usage();
        }
    }
    if (chdir(data.c_str()) != 0) {
        std::fprintf(stderr, "mirelune-bench: cannot enter %s\n", data.c_str());
        return 1;
    }
    if (!platform::InitVideo(true)) {
        std::fprintf(stderr, "mirelune-bench: no video system\n");
        return 1;
    }
    DemoSettings = DemoSettingsRecord{};
    DemoSettings.width = width;
    DemoSettings.height = height;
    DemoSettings.fullscreen = false;
    DemoSettings.design = design;
    platform::UseFixedFrameRate(0);
    if (StartDemo() != StartResult::Started) {
        std::fprintf(stderr, "mirelune-bench: the GL window could not be made\n");
        EndDemo();
        return 1;
    }

    // The manifest, row by row, as LoadDemo runs it.
    double byKind[kManifestKinds] = {};
    int rowsOfKind[kManifestKinds] = {};
    const Clock::time_point loadStart = Clock::now();
    ConsoleLog("*** Demo Loading ***");
    for (int n = 1; n <= kManifestRows; ++n) {
        const Clock::time_point rowStart = Clock::now();
        LoadManifestRow(n);
        const int kind = static_cast<int>(ManifestRow(n).kind);
        byKind[kind] += MillisSince(rowStart);
        ++rowsOfKind[kind];
    }
    const Clock::time_point finishStart = Clock::now();
    FinishLoading();
    const double finishing = MillisSince(finishStart);
    const double loading = MillisSince(loadStart);
    // The fade lets the console slide away before the scene, as in the show.
    RunMusicFade([](int) {});

    // The first scene on the wall clock.
    SetSceneFrameObserver(RecordFrame);
    const Clock::time_point sceneStart = Clock::now();
    SceneForestRun();
    SetSceneFrameObserver(nullptr);

    std::vector<double> frames;
    Clock::time_point previous = sceneStart;
    for (const Clock::time_point& shown : g_presents) {
        frames.push_back(std::chrono::duration<double, std::milli>(shown - previous).count());
        previous = shown;
    }
    g_abortFlag = false;
    FreeDemo();
    EndDemo();
    platform::QuitVideo();

    std::printf("load manifest (%d rows): %.0f ms\n", kManifestRows, loading);
    for (int k = 0; k < kManifestKinds; ++k) {
        if (rowsOfKind[k] == 0) continue;
        std::printf("  %-18s %2d rows %9.1f ms\n", ManifestKindName(static_cast<ManifestKind>(k)),
                    rowsOfKind[k], byKind[k]);
    }
    std::printf("  %-18s         %9.1f ms\n", "clean-up, effects", finishing);
    if (frames.empty()) {
        std::printf("scene 1: no frame presented\n");
        return 0;
    }
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.size() % 2 ? sorted[sorted.size() / 2]
                                            : (sorted[sorted.size() / 2 - 1] + sorted[sorted.size() / 2]) / 2;
    const size_t worstAt = static_cast<size_t>(std::max_element(frames.begin(), frames.end()) - frames.begin());
    double total = 0;
    for (double f : frames) total += f;
    std::printf("scene 1 at %dx%d, design %s: %zu frames in %.1f s (%.1f frames a second)\n", width,
                height, design ? "on" : "off", frames.size(), total / 1000.0, frames.size() * 1000.0 / total);
    std::printf("  median frame %.2f ms, worst %.2f ms (frame %zu)\n", median, sorted.back(), worstAt + 1);
    // The first frames also pay for the renderer building its pipelines.
    if (frames.size() > 1) {
        std::printf("  worst after the first frame %.2f ms\n",
                    *std::max_element(frames.begin() + 1, frames.end()));
    }
    return 0;
}
