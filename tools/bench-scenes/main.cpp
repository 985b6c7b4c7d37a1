// mirelune-bench: loads the whole manifest from a data set, then plays scenes
// headless on the wall clock, and prints the show's benchmark table (the
// same figures as `mirelune --bench`): load time by manifest row kind, the
// fill time before and after the scenes, per scene the frames, median, 95th
// percentile and worst frame time (the median and 95th also in fill units),
// and the peak resident set.
//
//   mirelune-bench [--data DIR] [--size WxH] [--seconds S] [--design on|off]
//                  [--scenes LIST] [--json FILE]
//
// DIR defaults to the current folder (it must hold the base tree, such as
// build/data); S cuts each scene short after S seconds on screen; LIST names
// the scenes to play in show order, such as 1-4 or 2,3 (default 1). Scenes
// open from the pictures the scene before them left, so a list that skips
// one plays the next over whatever is in its slots.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/GLWindow.h"
#include "launcher/Benchmark.h"
#include "launcher/DemoSettings.h"
#include "launcher/LoadManifest.h"
#include "launcher/RunSequence.h"
#include "platform/Platform.h"
#include "platform/Time.h"
#include "scenes/Storyboard.h"

namespace {

[[noreturn]] void Usage() {
    std::fprintf(stderr,
                 "usage: mirelune-bench [--data DIR] [--size WxH] [--seconds S] [--design on|off]\n"
                 "                      [--scenes LIST] [--json FILE]\n");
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

}  // namespace

int main(int argc, char** argv) {
    std::string data = ".";
    std::string json;
    int width = 800, height = 600;
    bool design = true;
    float seconds = 0.0f;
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
            seconds = std::strtof(value, nullptr);
        } else if (arg == "--design") {
            design = std::strcmp(value, "off") != 0;
        } else if (arg == "--scenes") {
            if (!ParseSceneList(value, scenes)) Usage();
        } else if (arg == "--json") {
            json = value;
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

    BenchReport report;
    report.width = width;
    report.height = height;
    report.design = design;
    StartBenchmark(report, seconds);
    LoadDemo();
    report.fillBeforeMs = MeasureFillMs();
    for (int n : scenes) {
        g_abortFlag = false;  // a scene cut short must not end the next one
        RunStoryboard(n);
    }
    StopBenchmark();
    report.fillAfterMs = MeasureFillMs();
    g_abortFlag = false;
    FreeDemo();
    EndDemo();
    platform::QuitVideo();
    report.peakRssMb = PeakResidentMb();

    std::fputs(BenchTable(report).c_str(), stdout);
    if (!json.empty()) {
        FILE* f = std::fopen(json.c_str(), "w");
        if (!f || std::fputs(BenchJson(report).c_str(), f) < 0 || std::fclose(f) != 0) {
            std::fprintf(stderr, "mirelune-bench: cannot write %s\n", json.c_str());
            return 1;
        }
    }
    return 0;
}
