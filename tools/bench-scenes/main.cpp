// mirelune-bench: loads the whole manifest from a data set, timing every row,
// then plays scenes headless on the wall clock and reports their frame times.
//
//   mirelune-bench [--data DIR] [--size WxH] [--seconds S] [--design on|off]
//                  [--scenes LIST]
//
// DIR defaults to the current folder (it must hold the base tree, such as
// build/data); S cuts each scene short after S seconds on screen; LIST names
// the scenes to play in show order, such as 1-4 or 2,3 (default 1). Scenes
// open from the pictures the scene before them left, so a list that skips
// one plays the next over whatever is in its slots.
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

// Presented frames of the scene playing: when each was shown.
std::vector<Clock::time_point> g_presents;
float g_stopAfter = 0.0f;

void RecordFrame(int scene, const SceneClock& clock) {
    // The renderer may still be working on the frame just handed over; each
    // frame is counted once it is really drawn, not when it was queued.
    glFinish();
    g_presents.push_back(Clock::now());
    const float onScreen = clock.elapsed - StoryboardScene(scene).clockStart;
    if (g_stopAfter > 0.0f && onScreen >= g_stopAfter) g_abortFlag = true;
}

[[noreturn]] void Usage() {
    std::fprintf(stderr,
                 "usage: mirelune-bench [--data DIR] [--size WxH] [--seconds S] [--design on|off]\n"
                 "                      [--scenes LIST]\n");
    std::exit(2);
}

// "2", "1-4", "2,3,11": the scenes in show order; false when malformed.
bool ParseSceneList(const char* text, std::vector<int>& scenes) {
    bool chosen[kSceneCount + 1] = {};
    const char* p = text;
    while (*p) {
        char* end = nullptr;
        const long first = std::strtol(p, &end, 10);
        if (end == p) return false;
        long last = first;
        p = end;
        if (*p == '-') {
            last = std::strtol(++p, &end, 10);
            if (end == p) return false;
            p = end;
        }
        if (first < 1 || last > kSceneCount || first > last) return false;
        for (long n = first; n <= last; ++n) chosen[n] = true;
        if (*p == ',') ++p;
        else if (*p) return false;
    }
    scenes.clear();
    for (int n = 1; n <= kSceneCount; ++n)
        if (chosen[n]) scenes.push_back(n);
    return !scenes.empty();
}

struct SceneFigures {
    int scene;
    std::vector<double> frames;  // milliseconds between presents
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void PrintScene(const SceneFigures& f, int width, int height, bool design) {
    if (f.frames.empty()) {
        std::printf("scene %d: no frame presented\n", f.scene);
        return;
    }
    const auto worst = std::max_element(f.frames.begin(), f.frames.end());
    double total = 0;
    for (double ms : f.frames) total += ms;
    std::printf("scene %d at %dx%d, design %s: %zu frames in %.1f s (%.1f frames a second)\n",
                f.scene, width, height, design ? "on" : "off", f.frames.size(), total / 1000.0,
                f.frames.size() * 1000.0 / total);
    std::printf("  median frame %.2f ms, worst %.2f ms (frame %zu)\n", Median(f.frames), *worst,
                static_cast<size_t>(worst - f.frames.begin()) + 1);
    // The first frames also pay for the renderer building its pipelines.
    if (f.frames.size() > 1) {
        std::printf("  worst after the first frame %.2f ms\n",
                    *std::max_element(f.frames.begin() + 1, f.frames.end()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string data = ".";
    int width = 800, height = 600;
    bool design = true;
    std::vector<int> scenes = {1};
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
        } else if (arg == "--scenes") {
            if (!ParseSceneList(value, scenes)) Usage();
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

    // The scenes on the wall clock, each timed from its own start.
    std::vector<SceneFigures> figures;
    SetSceneFrameObserver(RecordFrame);
    for (int n : scenes) {
        g_presents.clear();
        g_abortFlag = false;
        const Clock::time_point sceneStart = Clock::now();
        RunStoryboard(n);
        SceneFigures f{n, {}};
        Clock::time_point previous = sceneStart;
        for (const Clock::time_point& shown : g_presents) {
            f.frames.push_back(std::chrono::duration<double, std::milli>(shown - previous).count());
            previous = shown;
        }
        figures.push_back(std::move(f));
    }
    SetSceneFrameObserver(nullptr);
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
    for (const SceneFigures& f : figures) PrintScene(f, width, height, design);
    return 0;
}
