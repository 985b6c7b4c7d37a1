#include "launcher/Benchmark.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "display/GLWindow.h"
#include "display/OffscreenPasses.h"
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
    r->scenes.push_back({scene, {}, {}});
}

void OnFrame(int scene, const SceneClock& clock) {
    BenchReport* r = g_recording.report;
    if (!r) return;
    glFinish();
    const Clock::time_point now = Clock::now();
    if (r->scenes.empty() || g_recording.scene != scene) OnSceneStart(scene);
    r->scenes.back().frames.push_back(MillisBetween(g_recording.last, now));
    r->scenes.back().times.push_back(clock.elapsed);
    g_recording.last = now;
    const float onScreen = clock.elapsed - StoryboardScene(scene).clockStart;
    if (g_recording.stopAfter > 0.0f && onScreen >= g_recording.stopAfter) g_abortFlag = true;
}

std::vector<double> Sorted(const std::vector<double>& v) {
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s;
}

double MedianOf(const std::vector<double>& v) {
    if (v.empty()) return 0.0;
    const std::vector<double> s = Sorted(v);
    const size_t n = s.size();
    return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2.0;
}

// The fill measurement's picture: 256 x 256 RGB, a pattern worked out from
// the texel's place (the show's random numbers must not move).
constexpr int kFillTextureSize = 256;

std::vector<uint8_t> FillTexels() {
    std::vector<uint8_t> texels(static_cast<size_t>(kFillTextureSize) * kFillTextureSize * 3);
    size_t i = 0;
    for (int y = 0; y < kFillTextureSize; ++y)
        for (int x = 0; x < kFillTextureSize; ++x) {
            texels[i++] = static_cast<uint8_t>(x);
            texels[i++] = static_cast<uint8_t>(y);
            texels[i++] = static_cast<uint8_t>(x ^ y);
        }
    return texels;
}

void DrawFillQuad() {
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(-1.0f, -1.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(1.0f, -1.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(1.0f, 1.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
}

// The fixed-function state the fill quad is drawn in, from whatever the show
// left: only texture unit 0, nothing but texturing and blending per
// fragment, identity matrices, the whole drawable. The caller has pushed
// the attributes; the matrices are pushed here, popped by PopFillMatrices.
void SetFillState(int width, int height) {
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    if (ext::glActiveTextureARB) {
        for (int u = units - 1; u >= 0; --u) {
            ext::glActiveTextureARB(GL_TEXTURE0_ARB + u);
            glDisable(GL_TEXTURE_1D);
            glDisable(GL_TEXTURE_2D);
        }
    }
    // Unit 0 is active from here on, so its texture matrix is the one set.
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    for (GLenum cap : {GL_LIGHTING, GL_FOG, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_ALPHA_TEST,
                       GL_CULL_FACE, GL_SCISSOR_TEST, GL_POLYGON_STIPPLE, GL_COLOR_LOGIC_OP,
                       GL_DITHER, GL_COLOR_MATERIAL, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T,
                       GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q})
        glDisable(cap);
    GLint planes = 0;
    glGetIntegerv(GL_MAX_CLIP_PLANES, &planes);
    for (int p = 0; p < planes; ++p) glDisable(GL_CLIP_PLANE0 + p);
    if (ext::glBindProgramARB) glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    glViewport(0, 0, width, height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

void PopFillMatrices() {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
}

}  // namespace

double BenchReport::FillMs() const {
    if (fillBeforeMs > 0.0 && fillAfterMs > 0.0) return (fillBeforeMs + fillAfterMs) / 2.0;
    return std::max(fillBeforeMs, fillAfterMs);
}

double BenchReport::InFillUnits(double ms) const {
    const double fill = FillMs();
    return fill > 0.0 ? ms / fill : 0.0;
}

double BenchSceneFigures::Median() const { return MedianOf(frames); }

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

double BenchSceneFigures::WorstAt() const {
    if (frames.empty() || times.size() != frames.size()) return -1.0;
    return times[static_cast<size_t>(std::max_element(frames.begin(), frames.end()) - frames.begin())];
}

double BenchSceneFigures::Seconds() const {
    double total = 0.0;
    for (double f : frames) total += f;
    return total / 1000.0;
}

namespace {

// Returns once what was drawn is done. A browser's WebGL finish() does not
// wait for the drawing; reading a pixel back does.
void WaitForDraws() {
#ifdef __EMSCRIPTEN__
    uint8_t pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
#else
    glFinish();
#endif
}

}  // namespace

double MeasureFillMs(int draws) {
    int width = 0, height = 0;
    GetGLClientSize(width, height);
    if (width <= 0 || height <= 0 || draws <= 0) return 0.0;

    glFinish();  // what the show had queued is not the fill's
    DrawIntoWindow();  // a supersampled frame's target is not the screen
    // Everything set below goes back as the show left it, texture unit by
    // unit (enables, bindings, environments), with the pixel store modes.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    SetFillState(width, height);

    // The back buffer as the show left it: screenshots and recordings read
    // it, and a scene may start from what the frame before left in it.
    std::vector<uint8_t> picture(static_cast<size_t>(width) * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    const std::vector<uint8_t> texels = FillTexels();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kFillTextureSize, kFillTextureSize, 0, GL_RGB,
                 GL_UNSIGNED_BYTE, texels.data());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, 0.5f);

    // The first draw is not counted: it uploads the texture and has the
    // renderer build its code for this state.
    DrawFillQuad();
    WaitForDraws();
    std::vector<double> times;
    times.reserve(static_cast<size_t>(draws));
    for (int i = 0; i < draws; ++i) {
        const Clock::time_point start = Clock::now();
        DrawFillQuad();
        WaitForDraws();
        times.push_back(MillisBetween(start, Clock::now()));
    }

    // The picture back, written as it was read: no texturing, no blending.
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glRasterPos2f(-1.0f, -1.0f);  // the drawable's lower left corner
    glDrawPixels(width, height, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());

    PopFillMatrices();
    glPopClientAttrib();
    glPopAttrib();
    DrawIntoFrame();
    // Deleted once the show's own binding is back, so none of its bindings
    // falls back to texture 0.
    glDeleteTextures(1, &texture);
    return MedianOf(times);
}

double PeakResidentMb() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0.0;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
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

namespace {

// A figure in fill units for the table ("-" without a fill time).
std::string FillUnitsCell(const BenchReport& r, double ms, int width) {
    char cell[32];
    if (r.FillMs() > 0.0) std::snprintf(cell, sizeof cell, "%*.2f", width, r.InFillUnits(ms));
    else std::snprintf(cell, sizeof cell, "%*s", width, "-");
    return cell;
}

// The same for JSON (null without a fill time).
std::string FillUnitsJson(const BenchReport& r, double ms) {
    if (r.FillMs() <= 0.0) return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", r.InFillUnits(ms));
    return text;
}

}  // namespace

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
    std::snprintf(line, sizeof line,
                  "fill: before %.3f ms, after %.3f ms, mean %.3f ms (a full-screen textured, "
                  "blended quad)\n",
                  r.fillBeforeMs, r.fillAfterMs, r.FillMs());
    out += line;
    if (!r.gl.empty()) out += "GL: " + r.gl + "\n";
    std::snprintf(line, sizeof line, "scenes at %dx%d, design %s, wall clock:\n", r.width, r.height,
                  r.design ? "on" : "off");
    out += line;
    out += "  scene  frames  seconds   median ms   95th ms   worst ms  median fill  95th fill\n";
    for (const BenchSceneFigures& s : r.scenes) {
        const double median = s.Median(), p95 = s.Percentile(95.0);
        std::snprintf(line, sizeof line, "  %5d  %6zu  %7.1f  %10.2f  %8.2f  %9.2f  %s  %s\n", s.scene,
                      s.frames.size(), s.Seconds(), median, p95, s.Worst(),
                      FillUnitsCell(r, median, 11).c_str(), FillUnitsCell(r, p95, 9).c_str());
        out += line;
    }
    std::snprintf(line, sizeof line, "peak resident set: %.1f MB\n", r.peakRssMb);
    out += line;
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
    std::snprintf(text, sizeof text,
                  "  \"fill_before_ms\": %.3f,\n  \"fill_after_ms\": %.3f,\n  \"fill_ms\": %.3f,\n"
                  "  \"peak_rss_mb\": %.1f,\n",
                  r.fillBeforeMs, r.fillAfterMs, r.FillMs(), r.peakRssMb);
    out += text;
    // The version string as a JSON string: quotes and backslashes escaped,
    // control characters left out.
    std::string gl;
    for (char c : r.gl) {
        if (c == '"' || c == '\\') gl += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) gl += c;
    }
    out += "  \"gl\": \"" + gl + "\",\n";
    out += "  \"scenes\": [";
    for (size_t i = 0; i < r.scenes.size(); ++i) {
        const BenchSceneFigures& s = r.scenes[i];
        const double median = s.Median(), p95 = s.Percentile(95.0);
        std::snprintf(text, sizeof text,
                      "%s\n    {\"scene\": %d, \"frames\": %zu, \"seconds\": %.3f, \"median_ms\": %.3f, "
                      "\"p95_ms\": %.3f, \"worst_ms\": %.3f, \"worst_at_s\": %.3f, \"median_fill\": %s, "
                      "\"p95_fill\": %s}",
                      i ? "," : "", s.scene, s.frames.size(), s.Seconds(), median, p95, s.Worst(), s.WorstAt(),
                      FillUnitsJson(r, median).c_str(), FillUnitsJson(r, p95).c_str());
        out += text;
    }
    out += r.scenes.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}
