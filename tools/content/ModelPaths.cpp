/*
 * Computes motion curves: timed keys for walks and for the title's pen stroke, and functions that
 * give a position or radius from a fraction or a time. Walks either set their keys by formula or
 * send waypoints through Dense and then Resample, with ArcLength fixing which key falls on a
 * chosen waypoint. PathAt reads a key list back at a given time and needs the keys in rising time
 * order. ManCollapsePath uses it to start from the man's walk, so a change to ManWalkPath moves
 * the collapse too.
 */
#include "content/ModelPaths.h"

#include <algorithm>
#include <cmath>

namespace content::models {

namespace {

V3 FromC(const CVector& c) { return {c.x, c.y, c.z}; }

// A smooth curve through the waypoints, sampled densely.
std::vector<V3> Dense(const std::vector<V3>& way, int steps) {
    // Each segment is sampled from 0 up to but not including 1, so a joint appears once and the
    // last waypoint is added by hand: six waypoints at 40 steps give 5 * 40 + 1 = 201 points. End
    // waypoints stand in for their missing neighbours. The list must not be empty.
    std::vector<V3> out;
    for (size_t i = 0; i + 1 < way.size(); ++i) {
        V3 p0 = way[i > 0 ? i - 1 : 0], p1 = way[i], p2 = way[i + 1], p3 = way[std::min(i + 2, way.size() - 1)];
        for (int s = 0; s < steps; ++s)
            out.push_back(FromC(CatmullRomPoint(ToShow(p0), ToShow(p1), ToShow(p2), ToShow(p3),
                                                static_cast<double>(s) / steps)));
    }
    out.push_back(way.back());
    return out;
}

// Points `spacing` apart along the curve, counted back from `endAt` (the
// arc length where parameter `endParam` falls) for parameters first..last.
std::vector<PathPoint> Resample(const std::vector<V3>& curve, float spacing, float endAt, float endParam, float first,
                                float last) {
    std::vector<float> length(curve.size(), 0.0f);
    for (size_t i = 1; i < curve.size(); ++i) length[i] = length[i - 1] + Len(curve[i] - curve[i - 1]);
    // Maps an arc length to a point. Lengths beyond the curve are held at its ends, and clamping i
    // to at least 1 and at most the last sample keeps both neighbours valid when s is the full
    // length. The curve needs two samples or more.
    auto at = [&](float s) {
        s = std::clamp(s, 0.0f, length.back());
        size_t i = static_cast<size_t>(std::upper_bound(length.begin(), length.end(), s) - length.begin());
        i = std::clamp<size_t>(i, 1, curve.size() - 1);
        float span = length[i] - length[i - 1];
        float t = span > 0 ? (s - length[i - 1]) / span : 0;
        return Lerp(curve[i - 1], curve[i], t);
    };
    std::vector<PathPoint> points;
    for (float u = first; u <= last + 1e-3f; u += 1.0f) {
        PathPoint p;
        p.point = ToShow(at(endAt + (u - endParam) * spacing));
        p.time = u;
        points.push_back(p);
    }
    return points;
}

// Returns the arc length at the sample nearest to the given point, the first one on a tie, without
// projecting between samples. The callers pass a waypoint, which Dense places among its samples.
float ArcLength(const std::vector<V3>& curve, V3 near) {
    float best = 1e30f, at = 0, s = 0;
    for (size_t i = 0; i < curve.size(); ++i) {
        if (i > 0) s += Len(curve[i] - curve[i - 1]);
        float d = Len(curve[i] - near);
        if (d < best) {
            best = d;
            at = s;
        }
    }
    return at;
}

}  // namespace

V3 PathAt(const std::vector<PathPoint>& points, float u) {
    const int n = static_cast<int>(points.size());
    if (n == 0) return {};
    if (n == 1) return FromC(points[0].point);
    int i = 0;
    while (points[i + 1].time <= u && i < n - 2) ++i;
    float span = points[i + 1].time - points[i].time;
    // At 9.7 on the man's walk, i is the key with time 9 and t is 0.7. t is not clamped, so times
    // outside the keys run on along the first or last segment. Equal key times give 0 instead of a
    // division by zero.
    float t = span != 0 ? (u - points[i].time) / span : 0;
    CVector before = points[i > 0 ? i - 1 : 0].point;
    CVector after = i + 2 < n ? points[i + 2].point : CVector();
    return FromC(CatmullRomPoint(before, points[i].point, points[i + 1].point, after, t));
}

std::vector<PathPoint> ManWalkPath() {
    std::vector<PathPoint> points;
    // 28 units per parameter (1.7 s): a slow walk toward +x along the gallery.
    for (int i = -1; i <= 12; ++i) {
        float u = static_cast<float>(i);
        points.push_back({CVector(-218 + 28 * u, 233, 96 + 7 * std::sin(u * 0.55f)), u});
    }
    return points;
}

std::vector<PathPoint> ManCollapsePath() {
    const std::vector<PathPoint> walk = ManWalkPath();
    V3 end = PathAt(walk, 9.7f);
    std::vector<PathPoint> points;
    for (int i = -1; i <= 10; ++i) {
        // Key 0 stands at the x the walk reaches at 9.7. Ease adds 4 units over the first four
        // steps, so key 4 lies at end.x + 16 and key 10 at end.x + 34.
        float s = static_cast<float>(i);
        // A few staggering steps, still drifting so the heading stays defined.
        float x = end.x + 3.0f * s + 4 * Ease(s / 4);
        points.push_back({CVector(x, 233, end.z + 30), s});
    }
    return points;
}

std::vector<PathPoint> WorldGirlPath() {
    const float y = kMeeting.y + 20;
    std::vector<V3> way = {{7040, y, 4120}, {7200, y, 4200}, {7330, y, 4190}, {7440, y, 4236},
                           {kMeeting.x - 10, y, kMeeting.z}, {kMeeting.x + 20, y, kMeeting.z + 4}};
    std::vector<V3> curve = Dense(way, 40);
    // Parameter 14 falls on the fifth waypoint, and key 2 aims 12 * 37 = 444 units before it. Keys
    // 15 and 16 aim past it, and Resample holds them at the last waypoint if the curve runs out.
    float end = ArcLength(curve, {kMeeting.x - 10, y, kMeeting.z});
    // Two parameters a second, about 74 units a second.
    return Resample(curve, 37, end, 14.0f, 2, 16);
}

std::vector<PathPoint> WorldEndPath() {
    const float y = kMeeting.y + 20;
    std::vector<V3> way = {{kMeeting.x - 40, y, kMeeting.z - 60}, {kMeeting.x, y, kMeeting.z},
                           {kMeeting.x + 60, y, kMeeting.z + 90},
                           {kMeeting.x + 90, y, kMeeting.z + 200}, {kMeeting.x + 170, y, kMeeting.z + 290},
                           {kMeeting.x + 230, y, kMeeting.z + 400}};
    // The first waypoint leaves room for key -1, 25 units before the meeting place. Key 13 is 325
    // units after it, still short of the last waypoint.
    std::vector<V3> curve = Dense(way, 40);
    // 0.62 parameters a second, about 16 units a second, from the meeting place.
    return Resample(curve, 25, ArcLength(curve, {kMeeting.x, y, kMeeting.z}), 0, -1, 13);
}

std::vector<PathPoint> TitlePath() {
    // "Mirelune" in one pen stroke (x advances, baseline 0, x-height 1),
    // then the dot of the i.
    std::vector<V3> word = {
        {-0.3f, -0.1f, 0}, {0, 0, 0},       {0.1f, 1.2f, 0},   {0.18f, 2.0f, 0}, {0.35f, 1.3f, 0},
        {0.55f, 0.6f, 0},  {0.75f, 1.3f, 0}, {0.95f, 2.0f, 0},  {1.02f, 1.0f, 0}, {1.1f, 0.05f, 0},
        {1.3f, 0.5f, 0},   {1.38f, 1.0f, 0}, {1.4f, 0.3f, 0},   {1.6f, 0.02f, 0}, {1.78f, 0.6f, 0},
        {1.85f, 1.0f, 0},  {2.02f, 0.86f, 0}, {2.15f, 1.0f, 0}, {2.2f, 0.3f, 0},  {2.3f, 0.06f, 0},
        {2.65f, 0.45f, 0}, {2.62f, 0.95f, 0}, {2.42f, 0.8f, 0}, {2.45f, 0.2f, 0}, {2.8f, 0.02f, 0},
        {3.1f, 0.9f, 0},   {3.3f, 1.8f, 0},  {3.2f, 2.1f, 0},   {3.05f, 1.6f, 0}, {3.1f, 0.4f, 0},
        {3.4f, 0.02f, 0},  {3.55f, 0.95f, 0}, {3.56f, 0.3f, 0}, {3.8f, 0.04f, 0}, {4.0f, 0.4f, 0},
        {4.1f, 1.0f, 0},   {4.1f, 0.2f, 0},  {4.32f, 0.02f, 0}, {4.45f, 0.9f, 0}, {4.5f, 0.05f, 0},
        {4.62f, 0.7f, 0},  {4.85f, 1.0f, 0}, {5.0f, 0.6f, 0},   {5.0f, 0.1f, 0},  {5.2f, 0.02f, 0},
        {5.65f, 0.45f, 0}, {5.6f, 0.95f, 0}, {5.36f, 0.8f, 0},  {5.42f, 0.2f, 0}, {5.8f, 0.04f, 0},
        {6.1f, 0.35f, 0}};
    // Centres the word on (2.9, 0.9) and enlarges it 13 times: (0, 0) lands at x = -37.7, y =
    // -7.7.
    auto toEye = [](V3 p, float wiggle) {
        return CVector((p.x - 2.9f) * 13.0f, (p.y - 0.9f) * 13.0f + 4, -100 + wiggle);
    };
    std::vector<V3> curve = Dense(word, 24);
    std::vector<float> length(curve.size(), 0.0f);
    for (size_t i = 1; i < curve.size(); ++i) length[i] = length[i - 1] + Len(curve[i] - curve[i - 1]);
    // The stroke from time 0.4 to 23.6, keys 0.08 apart; then the dot.
    std::vector<PathPoint> points;
    const float t0 = 0.4f, t1 = 23.6f, dt = 0.08f;
    const int keys = static_cast<int>((t1 - t0) / dt);
    size_t j = 0;
    for (int k = 0; k <= keys; ++k) {
        // Equal steps of arc length give an even pen speed whatever the waypoint spacing. s only
        // grows, so j moves forward and never has to restart.
        float s = length.back() * k / keys;
        while (j + 1 < curve.size() && length[j + 1] < s) ++j;
        size_t n = std::min(j + 1, curve.size() - 1);
        float span = length[n] - length[j];
        V3 p = Lerp(curve[j], curve[n], span > 0 ? (s - length[j]) / span : 0);
        points.push_back({toEye(p, 3 * std::sin(k * 0.05f)), t0 + dt * k});
    }
    // The pen lifts (a jump of 0.8) and dots the i with a small circle.
    const float dot0 = points.back().time + 0.8f;
    for (int k = 0; k <= 12; ++k) {
        float a = 2 * kPi * k / 12;
        V3 p{1.42f + 0.06f * std::cos(a), 1.55f + 0.06f * std::sin(a), 0};
        points.push_back({toEye(p, 0), dot0 + dt * k});
    }
    return points;
}

V3 GrottoCentre(float k) {
    static const std::vector<V3> way = {{0, 0, 60},       {0, 0, 0},         {150, 20, -200},  {100, 60, -450},
                                        {-100, 40, -650}, {-150, -20, -900}, {50, -40, -1100}, {250, 0, -1250},
                                        {300, 10, -1350}};
    // With nine waypoints f runs from 1 to 7, so the first and last only shape the ends of the
    // curve. k = 0.5 gives f = 4 and lands on {-100, 40, -650}. Capping i at 6 lets k = 1 finish
    // on waypoint 7 with a fraction of 1, without reading past the list.
    float f = std::clamp(k, 0.0f, 1.0f) * (way.size() - 3) + 1;
    size_t i = std::min(static_cast<size_t>(f), way.size() - 3);
    return FromC(CatmullRomPoint(ToShow(way[i - 1]), ToShow(way[i]), ToShow(way[i + 1]), ToShow(way[i + 2]), f - i));
}

float GrottoRadius(float k) {
    // The sine terms add up to at most 28, so the radius stays within 32..88.
    k = std::clamp(k, 0.0f, 1.0f);
    // Narrow passes between wider chambers.
    return 60 + 22 * std::sin(k * 17) * std::sin(k * 5 + 1) + 6 * std::sin(k * 41 + 2);
}

V3 SlowChase(float k) {
    // Out from the lovers, round the nave, up in front of the balcony and
    // over it, down the west side and back round the nave to the lovers;
    // never through the balcony (z > 40, y 223..251) nor a pillar.
    static const std::vector<V3> way = {{-185, 20, -60},  {-185, 24, -100}, {-110, 70, -190}, {30, 120, -180},
                                        {100, 170, -60},  {35, 290, -15},   {0, 305, 120},    {-190, 310, 140},
                                        {-155, 295, -10}, {-270, 160, -150}, {-120, 95, -215}, {30, 120, -120},
                                        {55, 165, -10},   {-110, 150, -30}, {-185, 40, -100}, {-185, 40, -100}};
    // The 13 legs get equal shares of k whatever their length, so longer legs are flown faster and
    // an added waypoint shifts the timing of the others.
    float f = std::clamp(k, 0.0f, 1.0f) * (way.size() - 3) + 1;
    size_t i = std::min(static_cast<size_t>(f), way.size() - 3);
    return FromC(CatmullRomPoint(ToShow(way[i - 1]), ToShow(way[i]), ToShow(way[i + 1]), ToShow(way[i + 2]), f - i));
}

V3 ParadiseFlight(float t) {
    // k is 0 at t = -0.2, 1 at 14.8 and stops at 1.2 from 17.8 on, so the flight passes the line's
    // end point b by a fifth before it holds still.
    float k = std::clamp((t + 0.2f) / 15.0f, 0.0f, 1.2f);
    V3 a{6500, kParadiseGround + 320, 5900}, b{8120, kParadiseGround + 150, 7180};
    V3 p = Lerp(a, b, k);
    p.x += 120 * std::sin(k * 5.0f);
    p.z += 80 * std::sin(k * 3.0f + 1);
    // Even with this bob the height stays about 150 or more above kParadiseGround, lowest at k =
    // 1.2; a larger swing or a lower b would cut into that.
    p.y += 40 * std::sin(k * 7.0f);
    return p;
}

}  // namespace content::models
