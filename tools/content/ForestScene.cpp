// The forest run, as the cameras and the girl path tell it.
//
// The scene reads the girl path at u = (t - 8.8) / 1.05: the girl runs at
// parameter u + 0.6, 20 units under the path. Between 20 and 46 s the
// camera follows her from four set-ups that the scene computes from the
// path itself, so the route is shaped for them:
//   20..28 s   u 10.1..19.3  behind her, looking along the path;
//   28..32.5 s u 17.8..23.2  behind her, looking toward the sun (the +x
//                            horizon): she runs east along a straight;
//   32.5..42 s u 22.6..32.2  from 100 above and 200 to the south (+z): she
//                            turns south-east, then south;
//   42..46 s   u 31.6..36.4  from beside her (+x, -z): she runs south (-z)
//                            and falls facing -z at u = 36.
// The camera animation covers the rest: the flight over the trees to where
// she starts (0..20 s), the shots of her fallen (46..49 s) and the title's
// shot past her lying in the clearing (200..214 s).
#include "content/ForestScene.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "content/ModelKit.h"
#include "content/ModelPaths.h"
#include "paths/PathWriters.h"

namespace content::models {

namespace {

// The path's spacing: 79 units a parameter, 1.05 s a parameter, a run of
// about 75 units (a little over five metres) a second.
constexpr float kSpacing = 79.0f;
constexpr float kFallParameter = 36.0f;
constexpr float kPathHeight = 20.0f;  // above the ground

// The height of the ground she runs on at parameter u (the forest lays its
// floor 20 units under the path). Level where she falls; between 16.5 and
// 23.5 she runs up a long rise toward the low sun, so that the camera behind
// her, which looks up at the sun, still has her in the lower part of the
// picture; down again by 31.
float GroundAt(float u) {
    constexpr float kRise = 110.0f;
    const float up = Ease((u - 16.0f) / 8.0f);
    const float down = Ease((u - 23.5f) / 8.0f);
    return kForestFall.y + kRise * (up - down);
}

V3 FromC(const CVector& c) { return {c.x, c.y, c.z}; }

// The route on the ground, west to east then south to the fall (x, z).
const std::vector<V3>& Route() {
    static const std::vector<V3> route = {
        {10330, 0, 8300},  {10320, 0, 8600},  {10280, 0, 8900},  {10230, 0, 9170},
        {10260, 0, 9380},  {10370, 0, 9470},  {10720, 0, 9490},  {10950, 0, 9450},
        {11130, 0, 9340},  {11210, 0, 9150},  {11215, 0, 8990},  {kForestFall.x, 0, kForestFall.z},
        {11150, 0, 8650},  {11140, 0, 8450},
    };
    return route;
}

// A smooth curve through the route, densely sampled.
std::vector<V3> RouteCurve() {
    const std::vector<V3>& way = Route();
    constexpr int kSteps = 40;
    std::vector<V3> out;
    for (size_t i = 0; i + 1 < way.size(); ++i) {
        const V3 p0 = way[i > 0 ? i - 1 : 0], p1 = way[i], p2 = way[i + 1];
        const V3 p3 = way[std::min(i + 2, way.size() - 1)];
        for (int s = 0; s < kSteps; ++s)
            out.push_back(FromC(CatmullRomPoint(ToShow(p0), ToShow(p1), ToShow(p2), ToShow(p3),
                                                static_cast<double>(s) / kSteps)));
    }
    out.push_back(way.back());
    return out;
}

// Points kSpacing apart along the curve for parameters first..last, the
// fall at kFallParameter, each 20 units above the ground.
std::vector<PathPoint> Resample(const std::vector<V3>& curve, float first, float last) {
    std::vector<float> length(curve.size(), 0.0f);
    for (size_t i = 1; i < curve.size(); ++i) length[i] = length[i - 1] + Len(curve[i] - curve[i - 1]);
    auto at = [&](float s) {
        s = std::clamp(s, 0.0f, length.back());
        size_t i = static_cast<size_t>(std::upper_bound(length.begin(), length.end(), s) - length.begin());
        i = std::clamp<size_t>(i, 1, curve.size() - 1);
        const float span = length[i] - length[i - 1];
        return Lerp(curve[i - 1], curve[i], span > 0 ? (s - length[i - 1]) / span : 0.0f);
    };
    float fallAt = 0, best = 1e30f;
    for (size_t i = 0; i < curve.size(); ++i) {
        const float d = Len(curve[i] - V3{kForestFall.x, 0, kForestFall.z});
        if (d < best) {
            best = d;
            fallAt = length[i];
        }
    }
    std::vector<PathPoint> points;
    for (float u = first; u <= last + 1e-3f; u += 1.0f) {
        V3 p = at(fallAt + (u - kFallParameter) * kSpacing);
        p.y = GroundAt(u) + kPathHeight;
        points.push_back({ToShow(p), u});
    }
    return points;
}

// ---- camera animation -------------------------------------------------------

struct Shot {
    V3 eye, target;
};
using ShotFn = std::function<Shot(float)>;

// A CamPath sampled from a move over [start, end]: one key before the start
// (the start is the second key, where the path is anchored) and two after
// the end, so the whole range is interpolated.
CamPathData Track(const std::string& name, float start, float end, float step, const ShotFn& f) {
    CamPathData path;
    path.name = name;
    path.groundFlag = 0;
    path.speed = 1;
    const int steps = std::max(2, static_cast<int>(std::ceil((end - start) / step - 1e-4f)));
    const float dt = (end - start) / static_cast<float>(steps);
    for (int i = -1; i <= steps + 2; ++i) {
        const float t = start + dt * static_cast<float>(i);
        const Shot s = f(t);
        path.keys.push_back({ToShow(s.eye), ToShow(s.target), CVector(0, 1, 0), t});
    }
    return path;
}

struct Segment {
    float start;
    CamPathData path;
};

// The segments in order. A clock exactly on a segment's start still plays
// the one before it, so each path is led into the next one's first keys.
std::vector<PackFile> WriteAnim(const std::string& cam, const std::vector<Segment>& segments, float end) {
    ScratchFolder out;
    CamAnimData anim;
    for (size_t i = 0; i < segments.size(); ++i) {
        anim.paths.push_back(segments[i].path);
        if (i + 1 < segments.size()) {
            const auto& next = segments[i + 1].path.keys;
            anim.paths.back().keys.insert(anim.paths.back().keys.end(), next.begin(), next.begin() + 4);
        }
        anim.segments.push_back({segments[i].start, static_cast<int>(i)});
    }
    anim.endTime = end;
    Require(WriteCamAnimFiles(out.Root(), cam, anim), cam);
    return out.Collect();
}

V3 Bezier(V3 a, V3 b, V3 c, V3 d, float k) {
    const float m = 1 - k;
    return a * (m * m * m) + b * (3 * m * m * k) + c * (3 * m * k * k) + d * (k * k * k);
}

V3 Orbit(V3 centre, float radius, float height, float angle) {
    return centre + V3{radius * std::sin(angle), height, radius * std::cos(angle)};
}

}  // namespace

std::vector<PathPoint> ForestGirlPath() { return Resample(RouteCurve(), 6, 40); }

std::vector<PackFile> MakeForestGirlPath() {
    ScratchFolder out;
    Require(WritePathFile(out / "base/foret/girl.pat", ForestGirlPath()), "base/foret/girl.pat");
    return out.Collect();
}

std::vector<PackFile> MakeForestCam() {
    const std::vector<PathPoint> path = ForestGirlPath();
    const V3 fall = kForestFall;
    const V3 lying = kForestLying;
    std::vector<Segment> s;

    // The flight: from high over the forest to the south-east, first looking
    // down on the trees (the banner), then, lower, over them toward the
    // hills, and down onto the path just behind where she starts running.
    const V3 start{10760, 470, 7480};
    const V3 land = PathAt(path, 9.4f) + V3{0, 26, 0};
    const V3 along = Norm(PathAt(path, 10.4f) - PathAt(path, 8.4f));
    const V3 look = PathAt(path, 11.6f) + V3{0, -8, 0};
    s.push_back({0, Track("base/foret/foret_fly.cmp", 0, 20, 1.0f, [=](float t) {
                     const float k = std::clamp(t / 20, -0.1f, 1.1f);
                     const V3 eye = Bezier(start, start + V3{-60, -60, 480},
                                           land - along * 360 + V3{0, 110, 0}, land, k);
                     // The heading turns from north-west to the path's; the
                     // view rises from steeply down to a little below level.
                     const float pitch = Rad(-50 + 38 * Ease(t / 13));
                     const V3 heading = Norm(Lerp(V3{-0.35f, 0, 1}, along, Ease(t / 16)));
                     const V3 ahead = heading * std::cos(pitch) + V3{0, std::sin(pitch), 0};
                     const V3 target = Lerp(eye + ahead * 300, look, Ease((k - 0.6f) / 0.4f));
                     return Shot{eye, target};
                 })});
    // She lies fallen: the camera low beside her head, slowly rising.
    s.push_back({46, Track("base/foret/foret_fall.cmp", 46, 49, 0.75f, [fall](float t) {
                     const float k = (t - 46) / 3;
                     const V3 centre = fall + V3{0, 4, -10};
                     return Shot{Orbit(centre, 55 + 10 * k, 22 + 14 * k, 2.4f + 0.15f * (t - 46)), centre};
                 })});
    // The title: down over the girl lying in the clearing, then up to the sky.
    s.push_back({200, Track("base/foret/foret_title.cmp", 200, 214, 1.0f, [lying](float t) {
                     const float k = (t - 200) / 14;
                     const V3 eye = Lerp(V3{lying.x - 140, lying.y + 150, lying.z + 160},
                                         V3{lying.x + 90, lying.y + 45, lying.z - 70}, Ease(k));
                     const V3 target = Lerp(lying + V3{0, 0, -8}, lying + V3{280, 240, -320},
                                            Ease((k - 0.35f) / 0.65f));
                     return Shot{eye, target};
                 })});
    return WriteAnim("base/foret/foret.cam", s, 214);
}

}  // namespace content::models
