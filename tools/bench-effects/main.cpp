// metaball-bench: how long one Metaballs::Update takes in the show's two
// configurations, the soul (grid 20, four balls) and the credits panel
// (grid 25, three balls), over 600 frames at 30 a second (T = 600 t as the
// scenes pass it). Prints the median, 99th percentile and worst microseconds
// per update and the triangle counts met.
//
//   metaball-bench [--frames N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "effects/Metaballs.h"

namespace {

struct Setup {
    const char* name;
    int grid;
    std::span<const MetaBall> balls;
};

constexpr MetaBall kSoulBalls[] = {{0.3f, 0.5f, 0.0f, 0.0f}, {0.22f}, {0.25f}, {0.22f}};
constexpr MetaBall kCreditBalls[] = {{0.35f}, {0.4f}, {0.3f}};

void Run(const Setup& setup, int frames) {
    using Clock = std::chrono::steady_clock;
    Metaballs::Configure(setup.grid, setup.balls);
    std::vector<double> micros;
    micros.reserve(static_cast<size_t>(frames));
    int fewest = MetaballRecord::kTriangleCap;
    int most = 0;
    long total = 0;
    for (int frame = 0; frame < frames; ++frame) {
        const float t = static_cast<float>(frame) / 30.0f;
        const Clock::time_point start = Clock::now();
        Metaballs::Update(600.0f * t);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        fewest = std::min(fewest, MetaballField.triangleCount);
        most = std::max(most, MetaballField.triangleCount);
        total += MetaballField.triangleCount;
    }
    std::vector<double> sorted = micros;
    std::sort(sorted.begin(), sorted.end());
    // The 99th percentile next to the worst: on a shared machine the worst
    // single update is usually the scheduler's, not the surface's.
    std::printf("%-8s grid %d, %d balls, %d updates: median %.1f us, p99 %.1f us, worst %.1f us; "
                "triangles %d..%d (mean %.0f)\n",
                setup.name, setup.grid, MetaballField.ballCount, frames, sorted[sorted.size() / 2],
                sorted[sorted.size() * 99 / 100], sorted.back(), fewest, most,
                static_cast<double>(total) / frames);
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 600;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: metaball-bench [--frames N]\n");
            return 2;
        }
    }
    const Setup setups[] = {{"soul", 20, kSoulBalls}, {"credits", 25, kCreditBalls}};
    for (const Setup& s : setups) Run(s, frames);
    return 0;
}
