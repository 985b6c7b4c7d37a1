// Camera animations and paths: stand-in camera moves for every scene (slow
// orbits and flights around where the action is) and the paths the
// characters, the cameras and the title spark follow.
#include <algorithm>
#include <cmath>
#include <functional>

#include "content/ForestScene.h"
#include "content/ModelCharacters.h"
#include "content/ModelKit.h"
#include "content/ModelPaths.h"
#include "paths/PathWriters.h"

namespace content::models {

namespace {

CVector C(V3 v) { return CVector(v.x, v.y, v.z); }

// Where the camera is and looks at a time.
struct Shot {
    V3 eye, target;
};
using ShotFn = std::function<Shot(float)>;

// A CamPath sampled from a move over [start, end]: one key before the start
// (the start is the second key, where the path is anchored) and two after
// the end, so that the whole range is interpolated.
CamPathData Track(const std::string& name, float start, float end, float step, const ShotFn& f, int ground = 0) {
    CamPathData path;
    path.name = name;
    path.groundFlag = ground;
    path.speed = 1;
    int steps = std::max(2, static_cast<int>(std::ceil((end - start) / step - 1e-4f)));
    float dt = (end - start) / steps;
    for (int i = -1; i <= steps + 2; ++i) {
        float t = start + dt * i;
        Shot s = f(std::clamp(t, start - dt, end + 2 * dt));
        path.keys.push_back({C(s.eye), C(s.target), CVector(0, 1, 0), t});
    }
    return path;
}

struct Segment {
    float start;
    CamPathData path;
};

std::vector<PackFile> WriteAnim(const std::string& cam, const std::vector<Segment>& segments, float end) {
    ScratchFolder out;
    CamAnimData anim;
    for (size_t i = 0; i < segments.size(); ++i) {
        anim.paths.push_back(segments[i].path);
        // A clock exactly on the next segment's start still plays this path:
        // across a gap, lead it into the next shot's first keys.
        if (i + 1 < segments.size() && segments[i].path.keys.back().time < segments[i + 1].start) {
            const auto& next = segments[i + 1].path.keys;
            anim.paths.back().keys.insert(anim.paths.back().keys.end(), next.begin(), next.begin() + 4);
        }
        anim.segments.push_back({segments[i].start, static_cast<int>(i)});
    }
    anim.endTime = end;
    Require(WriteCamAnimFiles(out.Root(), cam, anim), cam);
    return out.Collect();
}

std::vector<PackFile> WritePath(const std::string& file, const std::vector<PathPoint>& points) {
    ScratchFolder out;
    Require(WritePathFile(out / file, points), file);
    return out.Collect();
}

V3 Orbit(V3 centre, float radius, float height, float angle) {
    return centre + V3{radius * std::sin(angle), height, radius * std::cos(angle)};
}

// ---------------------------------------------------------------- chapel

std::vector<PackFile> MakeDeathCam() {
    const std::vector<PathPoint> walk = ManWalkPath();
    auto man = [&walk](float t) {
        // Where the walking man is at scene time t (13 s to 29.5 s).
        float u = std::clamp((t - 13) / 1.7f, 0.0f, 9.7f);
        return PathAt(walk, u);
    };
    const V3 place{-218, 233, 96}, soul{-230, 250, 92};
    std::vector<Segment> s;
    s.push_back({0, Track("base/death/death_a.cmp", 0, 3.5f, 0.7f, [&](float t) {
                     // From the air over the nave, above the railing, drifting in.
                     return Shot{Lerp(V3{-110, 292, -70}, V3{-140, 282, -25}, t / 3.5f), place + V3{0, 16, 0}};
                 })});
    s.push_back({3.5f, Track("base/death/death_b.cmp", 3.5f, 7.5f, 0.8f, [&](float t) {
                     float k = (t - 3.5f) / 4;
                     return Shot{Lerp(V3{-160, 256, 60}, V3{-170, 252, 70}, k), Lerp(soul, place + V3{0, 16, 0}, 0.3f)};
                 })});
    s.push_back({7.5f, Track("base/death/death_c.cmp", 7.5f, 13, 1.1f, [&](float t) {
                     float k = (t - 7.5f) / 5.5f;
                     return Shot{Lerp(V3{-295, 268, 40}, V3{-285, 262, 60}, k), place + V3{0, 14, 0}};
                 })});
    s.push_back({13, Track("base/death/death_d.cmp", 13, 17, 0.8f, [&](float t) {
                     V3 m = man(t) + V3{0, 15, 0};
                     return Shot{V3{m.x + 70, 256, 55}, m};
                 })});
    s.push_back({17, Track("base/death/death_e.cmp", 17, 22, 1.0f, [&](float t) {
                     V3 m = man(t) + V3{0, 12, 0};
                     return Shot{V3{m.x - 80, 300, 150}, m};
                 })});
    s.push_back({22, Track("base/death/death_f.cmp", 22, 29.5f, 1.0f, [&](float t) {
                     V3 m = man(t) + V3{0, 14, 0};
                     return Shot{V3{m.x - 10, 276, 5}, m};  // over the railing
                 })});
    s.push_back({29.5f, Track("base/death/death_g.cmp", 29.5f, 33, 0.7f, [&](float t) {
                     V3 m = man(29.5f) + V3{12, 4, 0};
                     float k = (t - 29.5f) / 3.5f;
                     return Shot{Lerp(V3{m.x + 75, 268, 30}, V3{m.x + 55, 258, 45}, k), m};
                 })});
    return WriteAnim("base/death/death.cam", s, 33);
}

std::vector<PackFile> MakeManPaths() {
    std::vector<PackFile> files = WritePath("base/man/wman.pat", ManWalkPath());
    std::vector<PackFile> more = WritePath("base/man/dman.pat", ManCollapsePath());
    files.insert(files.end(), more.begin(), more.end());
    return files;
}

// ---------------------------------------------------------------- cave, face

// Four shots of one flight down the tunnel, each further along: gliding in
// along the middle, skimming the floor under the vault, drifting along one
// wall past a pillar, then rushing toward the lit chamber at the end.
std::vector<PackFile> MakeGrotCam() {
    struct Frame {
        V3 centre, ahead, side;
        float radius;
    };
    auto frame = [](float k) {
        V3 ahead = Norm(GrottoCentre(std::min(1.0f, k + 0.01f)) - GrottoCentre(std::max(0.0f, k - 0.01f)));
        return Frame{GrottoCentre(k), ahead, Norm(Cross(ahead, {0, 1, 0})), GrottoRadius(k)};
    };
    // Eye at k, `across` and `high` in tunnel radii; looking `lead` further on.
    auto shot = [frame](float k, float across, float high, float lead, float lookAcross, float lookHigh) {
        Frame f = frame(k), g = frame(std::min(1.0f, k + lead));
        V3 eye = f.centre + f.side * (across * f.radius) + V3{0, high * f.radius, 0};
        V3 target = g.centre + g.side * (lookAcross * g.radius) + V3{0, lookHigh * g.radius, 0};
        return Shot{eye, target};
    };
    std::vector<Segment> s;
    s.push_back({0, Track("base/grot/grot_a.cmp", 0, 5, 0.5f, [shot](float t) {
                     float k = 0.012f + 0.17f * t / 5;
                     return shot(k, 0.05f * std::sin(t * 0.6f), 0.06f + 0.05f * std::sin(t * 0.9f), 0.05f, 0, -0.05f);
                 })});
    s.push_back({5, Track("base/grot/grot_b.cmp", 5, 10, 0.5f, [shot](float t) {
                     float k = 0.25f + 0.15f * (t - 5) / 5;
                     return shot(k, -0.12f, -0.3f, 0.045f, 0.05f, 0.12f);
                 })});
    s.push_back({10, Track("base/grot/grot_c.cmp", 10, 15, 0.5f, [shot](float t) {
                     float k = 0.505f + 0.13f * (t - 10) / 5;
                     return shot(k, 0.2f, 0.1f, 0.065f, -0.12f, -0.05f);
                 })});
    s.push_back({15, Track("base/grot/grot_d.cmp", 15, 21, 0.5f, [shot](float t) {
                     float u = (t - 15) / 6;
                     float k = 0.7f + 0.17f * (0.6f * u + 0.4f * u * u);
                     return shot(k, 0.05f * std::sin(t), 0.05f, 0.045f, 0, 0);
                 })});
    // Every key must leave the eye well inside the rock.
    for (const Segment& seg : s)
        for (const auto& key : seg.path.keys) {
            V3 eye{key.eye.x, key.eye.y, key.eye.z};
            float best = 1e30f, bk = 0;
            for (int i = 0; i <= 2000; ++i) {
                float k = i / 2000.0f, d = Len(eye - GrottoCentre(k));
                if (d < best) best = d, bk = k;
            }
            Require(best < 0.45f * GrottoRadius(bk), "grotto camera leaves the tunnel");
        }
    return WriteAnim("base/grot/grot.cam", s, 21);
}

std::vector<PackFile> MakePleurCam() {
    const V3 face{-0.6f, -0.8f, 0.4f};
    std::vector<Segment> s;
    s.push_back({0, Track("base/pleur/pleur_a.cmp", 0, 2.5f, 0.5f, [face](float t) {
                     return Shot{V3{-0.5f + 0.1f * t, -0.6f, 5.2f - 0.3f * t}, face};
                 })});
    s.push_back({2.5f, Track("base/pleur/pleur_b.cmp", 2.5f, 5, 0.5f, [face](float t) {
                     float k = (t - 2.5f) / 2.5f;
                     // Three-quarter view from her right: the eye and the cheek the tears run down.
                     return Shot{V3{-2.5f + 0.25f * k, -0.7f + 0.1f * k, 4.5f - 0.3f * k}, face + V3{-0.15f, -0.25f, 0}};
                 })});
    s.push_back({5, Track("base/pleur/pleur_c.cmp", 5, 8, 0.6f, [face](float t) {
                     float k = (t - 5) / 3;
                     // From below on the other side, slowly nearer: the whole cheek and the drops.
                     return Shot{V3{0.9f - 0.2f * k, -1.9f + 0.1f * k, 4.6f - 0.4f * k}, face + V3{-0.05f, -0.35f - 0.1f * k, 0}};
                 })});
    return WriteAnim("base/pleur/pleur.cam", s, 8);
}

// ---------------------------------------------------------------- slow death

std::vector<PackFile> MakeSlowCam() {
    const V3 lovers{-185, 0, -110};
    std::vector<Segment> s;
    auto around = [lovers](float radius, float height, float a0, float a1, float t0, float t1, float look) {
        return [=](float t) {
            float k = (t - t0) / (t1 - t0);
            return Shot{Orbit(lovers, radius, height, a0 + (a1 - a0) * k), lovers + V3{0, look, 0}};
        };
    };
    s.push_back({0, Track("base/slow/slow_a.cmp", 0, 5, 1.0f, around(36, 17, 0.3f, 0.7f, 0, 5, 17))});
    s.push_back({5, Track("base/slow/slow_b.cmp", 5, 9, 1.0f, around(30, 8, 2.0f, 2.4f, 5, 9, 18))});
    s.push_back({9, Track("base/slow/slow_c.cmp", 9, 13, 1.0f, around(38, 34, 3.6f, 3.9f, 9, 13, 14))});
    s.push_back({13, Track("base/slow/slow_d.cmp", 13, 18, 1.0f, around(32, 22, 4.6f, 5.0f, 13, 18, 16))});
    s.push_back({18, Track("base/slow/slow_e.cmp", 18, 21, 1.0f, around(38, 48, 0.2f, 0.5f, 18, 21, 2))});
    // The reaper's flight: the head rides this path (warped time up to ~88 s).
    s.push_back({21, Track("base/slow/slow_chase.cmp", 21, 91, 2.5f, [](float t) {
                     float k = (t - 21) / 70;
                     V3 eye = SlowChase(k);
                     return Shot{eye, SlowChase(k + 0.02f)};
                 })});
    // The flight stays in the chapel (x -320..160, z -260..200, y 0..450):
    // clear of the walls, the pillars and the balcony's deck and railing.
    for (int i = 0; i <= 4000; ++i) {
        V3 p = SlowChase(i / 4000.0f);
        bool inside = p.x > -300 && p.x < 140 && p.z > -240 && p.z < 180 && p.y > 12 && p.y < 420;
        bool balcony = p.z > 20 && p.y > 205 && p.y < 275;
        bool pillar = false;
        for (float px : {-250.0f, -60.0f, 90.0f})
            pillar = pillar || (std::fabs(p.x - px) < 30 && ((p.z > -6 && p.z < 58) || p.z < -212));
        Require(inside && !balcony && !pillar, "the reaper's flight leaves the chapel");
    }
    return WriteAnim("base/slow/slow.cam", s, 91);
}

// ---------------------------------------------------------------- paradise

std::vector<PackFile> MakeParadiseCam() {
    const V3 man = kParadiseMan, light = kParadiseLight;
    std::vector<Segment> s;
    s.push_back({-0.2f, Track("base/paradi/paradi_fly.cmp", -0.2f, 13.4f, 1.0f, [](float t) {
                     return Shot{ParadiseFlight(t), ParadiseFlight(t + 1.5f) + V3{0, -30, 0}};
                 })});
    s.push_back({13.2f, Track("base/paradi/paradi_man.cmp", 13.2f, 26.6f, 1.0f, [man, light](float t) {
                     // Far out, low, slowly circling in: the man on the ground and
                     // the light above him in one frame; the view lifts with him.
                     float u = t - 13.2f;
                     float rise = std::max(0.0f, t - 22.2f) * 20;
                     // Seen across the line from the man to the light, so the light
                     // hangs over him.
                     V3 between = Lerp(man, light, 0.4f) + V3{0, 0.5f * rise, 0};
                     V3 eye = Orbit(V3{between.x, man.y, between.z}, 410 - 4 * u, 60 + 3 * u, 2.5f + 0.025f * u);
                     return Shot{eye, between};
                 })});
    return WriteAnim("base/paradi/paradi.cam", s, 26.6f);
}

// ---------------------------------------------------------------- world

std::vector<PackFile> MakeWorldCam() {
    const std::vector<PathPoint> end = WorldEndPath();
    std::vector<Segment> s;
    s.push_back({0, Track("base/world/world_end.cmp", 0, 14, 1.0f, [&end](float t) {
                     float u = 0.62f * t + 1;
                     V3 p = PathAt(end, u) + V3{0, -20, 0};
                     V3 ahead = Norm(PathAt(end, u + 0.5f) - PathAt(end, u - 0.5f));
                     V3 side{ahead.z, 0, -ahead.x};
                     float back = 90 + 6 * t, up = 35 + 6 * std::max(0.0f, t - 8);
                     V3 eye = p - ahead * back + side * (45 - 3 * t) + V3{0, up, 0};
                     return Shot{eye, p + V3{0, 14, 0} + ahead * 15};
                 })});
    return WriteAnim("base/world/world.cam", s, 14);
}

std::vector<PackFile> MakeWorldPaths() {
    std::vector<PackFile> files = WritePath("base/world/girl.pat", WorldGirlPath());
    std::vector<PackFile> more = WritePath("base/world/end.pat", WorldEndPath());
    files.insert(files.end(), more.begin(), more.end());
    return files;
}

std::vector<PackFile> MakeTitlePath() { return WritePath("base/title/title.pat", TitlePath()); }

}  // namespace

std::vector<ModelJob> CameraJobs() {
    return {{"base/foret/foret.cam", MakeForestCam},   {"base/foret/girl.pat", MakeForestGirlPath},
            {"base/death/death.cam", MakeDeathCam},    {"base/man/wman.pat", MakeManPaths},
            {"base/grot/grot.cam", MakeGrotCam},       {"base/pleur/pleur.cam", MakePleurCam},
            {"base/slow/slow.cam", MakeSlowCam},       {"base/paradi/paradi.cam", MakeParadiseCam},
            {"base/world/world.cam", MakeWorldCam},    {"base/world/girl.pat", MakeWorldPaths},
            {"base/title/title.pat", MakeTitlePath}};
}

}  // namespace content::models
