/*
 * Keeps a list of requested pictures and, for each frame about to be presented, saves those whose
 * scene is playing and whose time has come. SetShowPosition supplies the scene and clock that
 * CaptureDueScreenshots matches against; until it is called, nothing is captured. Results stay in
 * shared state until ClearScreenshots.
 */
#include "display/Screenshots.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "display/GLWindow.h"
#include "display/SceneClock.h"
#include "platform/GL.h"
#include "platform/Platform.h"

namespace {

struct Shot {
    ScreenshotRequest request;
    bool taken = false;
};

std::vector<Shot> g_shots;
int g_scene = -1;
// Borrowed, not owned: a scene's clock must outlive its use here, until the next SetShowPosition
// or ClearScreenshots.
const SceneClock* g_clock = nullptr;
SceneClock g_ownClock;      // times parts of the show that have no clock of their own
bool g_useOwnClock = false;
bool g_failed = false;

bool WriteBackBuffer(const std::string& path) {
    int width = 0, height = 0;
    GetGLClientSize(width, height);
    if (width <= 0 || height <= 0) return false;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;  // opaque picture
    // A name ending in .jpg or .jpeg gets a JPEG (quality 90), any other a PNG.
    const size_t dot = path.rfind('.');
    std::string kind = dot == std::string::npos ? "" : path.substr(dot + 1);
    // The cast matters because tolower is undefined for negative char values.
    for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (kind == "jpg" || kind == "jpeg") return platform::SaveJpeg(path, width, height, pixels.data(), 90);
    return platform::SavePng(path, width, height, pixels.data());
}

}  // namespace

void ScheduleScreenshot(const ScreenshotRequest& request) { g_shots.push_back({request, false}); }

void SetShowPosition(int scene, const SceneClock* clock) {
    g_scene = scene;
    g_clock = clock;
    g_useOwnClock = clock == nullptr;
    if (g_useOwnClock) {
        g_ownClock.Start(1e30f);
        g_clock = &g_ownClock;
    }
}

void CaptureDueScreenshots() {
    if (!g_clock) return;
    // Nothing else advances this clock, so CurrentShowPosition reports its time as of the last
    // call here.
    if (g_useOwnClock) g_ownClock.Update();
    for (Shot& shot : g_shots) {
        // A request for 2.0 s with frames at 1.98 and 2.01 is met by the second.
        if (shot.taken || shot.request.scene != g_scene || g_clock->elapsed < shot.request.time)
            continue;
        // Marked before writing, so a failed write is not retried every frame and no longer counts
        // as pending.
        shot.taken = true;
        if (!WriteBackBuffer(shot.request.path)) {
            std::fprintf(stderr, "mirelune: cannot write screenshot %s\n",
                         shot.request.path.c_str());
            g_failed = true;
        }
    }
}

bool CurrentShowPosition(int& scene, float& time) {
    if (!g_clock) return false;
    scene = g_scene;
    time = g_clock->elapsed;
    return true;
}

int PendingScreenshots() {
    int n = 0;
    for (const Shot& shot : g_shots) n += shot.taken ? 0 : 1;
    return n;
}

bool ScreenshotsFailed() { return g_failed; }

// Also forgets failures, so ScreenshotsFailed must be read first.
void ClearScreenshots() {
    g_shots.clear();
    g_scene = -1;
    g_clock = nullptr;
    g_useOwnClock = false;
    g_failed = false;
}
