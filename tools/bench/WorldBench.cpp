// world-bench: how long a terrain world takes to load and to draw.
//
//   world-bench [--data DIR | --map FILE.map [--cam FILE.cam] [--seconds S]]
//               [--size N] [--objects K] [--mode 0|1|2] [--frames F]
//               [--width W] [--height H] [--distance D] [--no-water]
//               [--no-fog] [--console] [--profile] [--keep] [--shot T:FILE]...
//
// With --data it measures the show's three worlds in a data set (such as
// build/data), one after the other. With --map the paths are taken from the
// current folder. With neither it writes a synthetic world (N x N points, K
// objects) into a fresh folder under /tmp and measures that. The window is SDL's offscreen one on the GL
// software renderer, as in the tests. Frames are spread evenly over the
// camera's flight; each is timed from clear to swap, with glFinish. With
// --profile the flight is drawn again in layers (sky; terrain and flare;
// objects; water) to show what each costs. Each --shot writes the frame at
// flight time T as a PNG picture after the timing (with --data, into a file
// named after the world; relative paths are taken from DIR). With --console
// the loading console is up while the world loads, as in the show, so the
// load's time includes the progress frames it presents.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "SyntheticWorld.h"
#include "display/GLWindow.h"
#include "display/LoadingConsole.h"
#include "display/SceneClock.h"
#include "launcher/DemoSettings.h"
#include "launcher/EngineDefaults.h"
#include "platform/Platform.h"
#include "text/Fonts.h"
#include "world/CMap.h"

namespace {

using Clock = std::chrono::steady_clock;

// CPU time of the whole process (all of the renderer's threads), in seconds.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

void Usage() {
    std::fprintf(stderr,
                 "usage: world-bench [--data DIR | --map FILE.map [--cam FILE.cam] [--seconds S]]\n"
                 "                   [--size N] [--objects K] [--mode 0|1|2] [--frames F] [--width W]\n"
                 "                   [--height H] [--distance D] [--no-water] [--no-fog]\n"
                 "                   [--console] [--profile] [--keep] [--shot T:FILE]...\n");
}

struct Shot {
    float time;
    std::string path;
};

// What every measured world shares.
struct BenchRun {
    int frames = 300;
    int width = 800, height = 600;
    bool keep = false;
    bool profile = false;
    bool console = false;
    std::vector<Shot> shots;
};

// Loads one world and draws its flight; false when a picture could not be
// written.
bool MeasureWorld(const BenchRun& run, const std::string& mapPath, const std::string& camPath, float seconds) {
    double loadSeconds = 0.0;
    const auto start = Clock::now();
    CMap map(mapPath.c_str());
    loadSeconds = Seconds(start, Clock::now());
    if (!camPath.empty()) map.camera->LoadCamAnim(camPath.c_str());
    if (seconds <= 0.0f && map.camera->segmentCount > 0)
        seconds = map.camera->segmentStart[static_cast<size_t>(map.camera->segmentCount)];
    std::printf("load: %.3f s (map, pictures, meshes and shade)\n", loadSeconds);

    // The shadow precalculation once more on its own (the load above
    // includes it when the map's shadow mode is 2).
    {
        const auto start2 = Clock::now();
        map.PrecalculateLighting();
        std::printf("shadow precalculation: %.3f s (%d x %d points, %d placements, %d lights)%s\n",
                    Seconds(start2, Clock::now()), map.gridSize, map.gridSize, map.objects->objectCount,
                    map.objects->worldLightCount,
                    map.shadowMode == 2 ? ", part of the load" : ", not part of this map's load");
    }

    SceneClock clock;
    clock.duration = seconds;
    map.clock = &clock;
    map.camera->clock = &clock;
    std::vector<double> times;
    std::vector<double> cpu;
    double visible = 0.0;
    for (int f = 0; f < run.frames; ++f) {
        clock.elapsed = run.frames > 1 ? seconds * f / (run.frames - 1) : 0.0f;
        const auto start = Clock::now();
        const double cpuStart = ProcessCpuSeconds();
        ClearFrame();
        map.camera->Animate();
        map.Draw();
        glFinish();
        PresentFrame();
        times.push_back(Seconds(start, Clock::now()) * 1000.0);
        cpu.push_back((ProcessCpuSeconds() - cpuStart) * 1000.0);
        visible += map.visibleCount;
    }
    std::sort(cpu.begin(), cpu.end());
    if (run.profile) {
        // The same flight drawn in layers, each timed on its own.
        auto layered = [&](int layers) {
            std::vector<double> t;
            const bool water = map.waterEnabled;
            for (int f = 0; f < run.frames; ++f) {
                clock.elapsed = run.frames > 1 ? seconds * f / (run.frames - 1) : 0.0f;
                const double start = ProcessCpuSeconds();
                ClearFrame();
                map.camera->Animate();
                if (map.camera->groundMode == 1) map.FollowGround(); else map.KeepAboveGround();
                glLoadIdentity();
                map.camera->Look();
                map.frustum.Update();
                map.CullObjects();
                const CVector eye = map.camera->eye;
                glTranslatef(eye.x, eye.y, eye.z);
                if (layers >= 0) map.skyBox->Draw();
                glTranslatef(-eye.x, -eye.y, -eye.z);
                if (layers >= 1) {
                    if (map.skyBox->sunShadowEachFrame) map.UpdateSunShadow();
                    if (layers < 2) map.visibleCount = 0;
                    map.waterEnabled = water && layers >= 3;
                    map.DrawTerrain();
                    map.waterEnabled = water;
                }
                glFinish();
                PresentFrame();
                t.push_back((ProcessCpuSeconds() - start) * 1000.0);
            }
            std::sort(t.begin(), t.end());
            return t[t.size() / 2];
        };
        std::printf("median CPU time by layer: clear and swap %.2f ms, + sky %.2f ms, + terrain and flare "
                    "%.2f ms, + objects %.2f ms, + water %.2f ms\n",
                    layered(-1), layered(0), layered(1), layered(2), layered(3));
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0.0;
    for (double t : times) sum += t;
    const auto over = std::count_if(times.begin(), times.end(), [](double t) { return t > 1000.0 / 30.0; });
    std::printf("frames: %d over %.1f s of flight, %.0f objects visible on average\n", run.frames, seconds,
                visible / run.frames);
    std::printf("frame time: median %.2f ms, mean %.2f ms, 95th percentile %.2f ms, worst %.2f ms\n",
                sorted[sorted.size() / 2], sum / run.frames, sorted[sorted.size() * 95 / 100],
                sorted.back());
    std::printf("frames over 33.3 ms: %ld of %d\n", static_cast<long>(over), run.frames);
    std::printf("CPU time per frame (all threads): median %.2f ms, worst %.2f ms\n", cpu[cpu.size() / 2],
                cpu.back());
    for (const Shot& shot : run.shots) {
        clock.elapsed = shot.time;
        ClearFrame();
        map.camera->Animate();
        map.Draw();
        std::vector<uint8_t> pixels(static_cast<size_t>(run.width) * run.height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, run.width, run.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        for (size_t k = 3; k < pixels.size(); k += 4) pixels[k] = 255;  // as the screen shows it
        PresentFrame();
        if (!platform::SavePng(shot.path, run.width, run.height, pixels.data())) {
            std::fprintf(stderr, "world-bench: could not write %s\n", shot.path.c_str());
            return false;
        }
        std::printf("picture at %.1f s: %s\n", shot.time, shot.path.c_str());
    }
    if (map.shadowMode == 2 && !run.keep) map.shadowMode = -1;  // nothing to keep: skip the cache
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mapPath, camPath, dataDir;
    float seconds = 0.0f;
    BenchRun run;
    SyntheticWorldOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool more = i + 1 < argc;
        if (arg == "--data" && more) dataDir = argv[++i];
        else if (arg == "--map" && more) mapPath = argv[++i];
        else if (arg == "--cam" && more) camPath = argv[++i];
        else if (arg == "--seconds" && more) seconds = std::strtof(argv[++i], nullptr);
        else if (arg == "--size" && more) options.gridSize = std::atoi(argv[++i]);
        else if (arg == "--objects" && more) options.objects = std::atoi(argv[++i]);
        else if (arg == "--mode" && more) options.shadowMode = std::atoi(argv[++i]);
        else if (arg == "--frames" && more) run.frames = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--width" && more) run.width = std::atoi(argv[++i]);
        else if (arg == "--height" && more) run.height = std::atoi(argv[++i]);
        else if (arg == "--keep") run.keep = true;
        else if (arg == "--profile") run.profile = true;
        else if (arg == "--console") run.console = true;
        else if (arg == "--shot" && more) {
            const std::string value = argv[++i];
            const size_t colon = value.find(':');
            if (colon == std::string::npos || colon + 1 == value.size()) {
                Usage();
                return 2;
            }
            run.shots.push_back({std::strtof(value.substr(0, colon).c_str(), nullptr), value.substr(colon + 1)});
        }
        else if (arg == "--no-water") options.water = false;
        else if (arg == "--no-fog") options.fog = false;
        else if (arg == "--distance" && more) options.viewDistance = std::strtof(argv[++i], nullptr);
        else {
            Usage();
            return 2;
        }
    }

    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    platform::SetInteractiveMessages(false);
    if (!platform::InitVideo(true)) {
        std::fprintf(stderr, "world-bench: no video\n");
        return 1;
    }
    DemoSettings = DemoSettingsRecord{};
    DemoSettings.width = run.width;
    DemoSettings.height = run.height;
    DemoSettings.colorBits = 32;
    DemoSettings.fullscreen = false;
    if (!CreateGLWindow("Demo", run.width, run.height, false)) {
        std::fprintf(stderr, "world-bench: no GL window\n");
        return 1;
    }
    InitGL();
    InitEngineDefaults();
    if (run.console) {
        BuildFonts();
        CreateLoadingConsole();
    }
    std::printf("renderer: %s, %d x %d\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)), run.width,
                run.height);

    std::filesystem::path folder;
    if (mapPath.empty() && dataDir.empty()) {
        folder = std::filesystem::temp_directory_path() / ("world-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
        SyntheticWorld world;
        const auto start = Clock::now();
        if (!WriteSyntheticWorld(options, world)) {
            std::fprintf(stderr, "world-bench: could not write the synthetic world in %s\n", folder.c_str());
            return 1;
        }
        std::printf("synthetic world: %d x %d points, %d objects, shadow mode %d, written in %.2f s (%s)\n",
                    options.gridSize, options.gridSize, options.objects, options.shadowMode,
                    Seconds(start, Clock::now()), folder.c_str());
        mapPath = world.mapPath;
        camPath = world.camPath;
        seconds = world.flightSeconds;
    }

    bool pictures = true;
    if (!dataDir.empty()) {
        // The show's three worlds, each along its own camera.
        if (chdir(dataDir.c_str()) != 0) {
            std::fprintf(stderr, "world-bench: cannot enter %s\n", dataDir.c_str());
            return 1;
        }
        for (const char* world : {"foret", "paradi", "world"}) {
            const std::string base = std::string("base/") + world + "/" + world;
            std::printf("\n== %s.map\n", base.c_str());
            // Each world's pictures carry its name: DIR/x.png becomes DIR/foret-x.png.
            BenchRun named = run;
            for (Shot& shot : named.shots) {
                const std::filesystem::path path(shot.path);
                shot.path = (path.parent_path() / (std::string(world) + "-" + path.filename().string())).string();
            }
            pictures = MeasureWorld(named, base + ".map", base + ".cam", 0.0f) && pictures;
        }
    } else {
        pictures = MeasureWorld(run, mapPath, camPath, seconds);
    }
    DestroyGLWindow();
    if (!folder.empty() && !run.keep) {
        std::filesystem::current_path("/");
        std::filesystem::remove_all(folder);
    }
    return pictures ? 0 : 4;
}
