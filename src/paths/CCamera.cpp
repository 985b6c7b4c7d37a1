#include "paths/CCamera.h"

#include <algorithm>
#include <string>

#include "display/LoadingConsole.h"
#include "display/Messages.h"
#include "display/SceneClock.h"
#include "paths/TextTokens.h"
#include "platform/GL.h"

namespace {
constexpr const char* kAnimWhere = "CCamera::LoadCamAnim";
constexpr const char* kPathWhere = "CCamera::LoadCamPath";
}  // namespace

CCamera::CCamera() = default;

CCamera::~CCamera() = default;

void CCamera::Set(float eyeX, float eyeY, float eyeZ, float targetX, float targetY,
                  float targetZ, float upX, float upY, float upZ) {
    eye = CVector(eyeX, eyeY, eyeZ);
    target = CVector(targetX, targetY, targetZ);
    up = CVector(upX, upY, upZ);
}

void CCamera::ClearAnimation() {
    camPaths.clear();
    camPathCount = 0;
    segmentStart.clear();
    segmentPath.clear();
    segmentCount = 0;
}

bool CCamera::LoadCamPath(const char* path, CamPath& camPath) {
    ConsoleLog("*** Loading CamPath %s", path);
    camPath = CamPath();

    TextTokens in(path);
    if (!in.Opened()) {
        ReportError(kPathWhere, (std::string("CamPath file unfound : ") + path).c_str());
        return false;
    }
    int flag = 0;
    int count = 0;
    if (!in.Word("the header") || !in.Int("the ground mode flag", flag) ||
        !in.Float("the speed", camPath.speed) || !in.Count("the number of keys", count)) {
        ReportError(kPathWhere, in.Problem().c_str());
        return false;
    }
    camPath.groundMode = flag != 0 ? 1 : 0;
    // Keys are added as they are read: a count the file cannot back is
    // caught by the end of the file, not by a huge allocation.
    for (int i = 0; i < count; ++i) {
        const std::string what = "key " + std::to_string(i + 1) + " of " + std::to_string(count);
        float v[10];
        for (float& f : v) {
            if (!in.Float(what, f)) {
                ReportError(kPathWhere, in.Problem().c_str());
                return false;
            }
        }
        camPath.eyeKeys.emplace_back(v[0], v[1], v[2]);
        camPath.targetKeys.emplace_back(v[3], v[4], v[5]);
        camPath.upKeys.emplace_back(v[6], v[7], v[8]);
        camPath.keyTimes.push_back(v[9]);
        camPath.keyCount = i + 1;
    }
    return true;
}

bool CCamera::LoadCamAnim(const char* path) {
    ConsoleLog("*** Loading CamAnim %s", path);
    ClearAnimation();

    TextTokens in(path);
    if (!in.Opened()) {
        ReportError(kAnimWhere, (std::string("CamAnim file unfound : ") + path).c_str());
        return false;
    }
    // A CamAnim file that cannot be read whole is dropped: the camera is
    // left without animation and keeps its vectors.
    auto fail = [&]() {
        ReportError(kAnimWhere, in.Problem().c_str());
        ClearAnimation();
        return false;
    };

    bool whole = true;
    int pathCount = 0;
    if (!in.Word("the header") || !in.Count("the number of CamPaths", pathCount)) return fail();
    for (int p = 0; p < pathCount; ++p) {
        std::string file;
        if (!in.Word("CamPath file " + std::to_string(p + 1) + " of " + std::to_string(pathCount),
                     &file))
            return fail();
        camPaths.emplace_back();
        whole = LoadCamPath(file.c_str(), camPaths.back()) && whole;
    }
    camPathCount = static_cast<int>(camPaths.size());

    int rowCount = 0;
    if (!in.Word("the segments header") || !in.Count("the number of segments", rowCount))
        return fail();
    int ignored = 0;
    std::string firstIgnored;
    for (int s = 0; s < rowCount; ++s) {
        const std::string what =
            "segment " + std::to_string(s + 1) + " of " + std::to_string(rowCount);
        float start = 0.0f;
        int named = 0;
        if (!in.Float(what, start) || !in.Int(what, named)) return fail();
        // A row naming a CamPath the file does not have is left out of the
        // table: the segment before it plays on through its time.
        if (named < 0 || named >= camPathCount) {
            if (ignored++ == 0)
                firstIgnored = "segment " + std::to_string(s + 1) + " names CamPath " +
                               std::to_string(named);
            continue;
        }
        segmentStart.push_back(start);
        segmentPath.push_back(named);
    }
    float end = 0.0f;
    if (!in.Float("the end time", end)) return fail();
    segmentStart.push_back(end);
    segmentCount = static_cast<int>(segmentPath.size());

    if (ignored > 0) {
        const std::string problem = std::string(path) + " : " + firstIgnored + " of " +
                                    std::to_string(camPathCount) + "; " +
                                    std::to_string(ignored) + " segment(s) ignored";
        ReportError(kAnimWhere, problem.c_str());
        whole = false;
    }

    // Anchoring: the first row naming a CamPath sets its time offset so that
    // its local time is its second key's time when that row's segment starts
    // (at speed 1). Later rows naming the same path leave it alone, even when
    // the offset it got happens to be 0. Paths of fewer than two keys have
    // no second key and stay unanchored.
    for (int s = 0; s < segmentCount; ++s) {
        CamPath& c = camPaths[segmentPath[s]];
        if (c.anchored || c.keyCount < 2) continue;
        c.timeOffset = segmentStart[s] - c.keyTimes[1];
        c.anchored = true;
    }
    return whole;
}

// The local time t = (now - timeOffset) * speed selects the key segment k
// (k at most n - 3, so past keyTimes[n - 2] the last interpolated segment
// extrapolates with u > 1) until t reaches the last key's time, where the
// camera takes the last keys.
// Each spline needs keys k - 1 to k + 2. Where they do not exist (k = 0, for
// local times below keyTimes[1], and paths of fewer than four keys) the
// nearest key stands in: key 0 is its own predecessor and the last key its
// own successor. A single key holds the camera on it; two keys with the same
// time give the first of them.
void CCamera::Play(const CamPath& c, float now) {
    const int n = c.keyCount;
    const float t = (now - c.timeOffset) * c.speed;
    if (n == 1 || t >= c.keyTimes[n - 1]) {
        eye = c.eyeKeys[n - 1];
        target = c.targetKeys[n - 1];
        up = c.upKeys[n - 1];
        return;
    }
    int k = 0;
    while (t >= c.keyTimes[k + 1] && k + 2 < n - 1) ++k;
    const float span = c.keyTimes[k + 1] - c.keyTimes[k];
    const float u = span != 0.0f ? (t - c.keyTimes[k]) / span : 0.0f;
    const int k0 = std::max(k - 1, 0);
    const int k3 = std::min(k + 2, n - 1);
    eye = CatmullRomPoint(c.eyeKeys[k0], c.eyeKeys[k], c.eyeKeys[k + 1], c.eyeKeys[k3], u);
    target = CatmullRomPoint(c.targetKeys[k0], c.targetKeys[k], c.targetKeys[k + 1],
                             c.targetKeys[k3], u);
    up = CatmullRomPoint(c.upKeys[k0], c.upKeys[k], c.upKeys[k + 1], c.upKeys[k3], u);
}

// Segment selection: the first segment plays before the first boundary and
// the last one after the end time; a clock exactly on a boundary still plays
// the segment that ends there. A segment plays the CamPath its row names,
// the path that row anchored; in tables whose row s names path s this is the
// path at the row's own position.
void CCamera::Animate() {
    if (segmentCount <= 0) return;
    const float now = clock ? clock->elapsed : 0.0f;
    int i = 0;
    while (now > segmentStart[i + 1] && i + 1 < segmentCount) ++i;
    const CamPath& c = camPaths[segmentPath[i]];
    // A CamPath that could not be loaded has no keys and leaves the camera as
    // it is.
    if (c.keyCount <= 0) return;
    Play(c, now);
    groundMode = c.groundMode;
}

void CCamera::Look() const {
    gluLookAt(static_cast<double>(eye.x), static_cast<double>(eye.y), static_cast<double>(eye.z),
              static_cast<double>(target.x), static_cast<double>(target.y),
              static_cast<double>(target.z), static_cast<double>(up.x),
              static_cast<double>(up.y), static_cast<double>(up.z));
}
