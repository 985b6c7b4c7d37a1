// The shared meshes: the tear-drop ball, the twisting mesh of the credits,
// the sky dome and the cloud layer of the terrain worlds.
#include <cmath>

#include "content/ModelCharacters.h"
#include "content/ModelKit.h"

namespace content::models {

namespace {

ThreeDsObject ToObject(const Part& p) {
    ThreeDsObject o;
    o.name = p.name;
    o.material = p.material;
    for (const V3& v : p.pos) o.vertices.push_back(ToShow(v));
    for (const auto& t : p.tris) o.faces.push_back({t[0], t[1], t[2], 7});
    o.texCoords = p.uv;
    return o;
}

std::vector<PackFile> Single(const std::string& path, const std::vector<Part>& parts) {
    ThreeDsModel model;
    for (const Part& p : parts) model.objects.push_back(ToObject(p));
    std::vector<uint8_t> bytes;
    Require(Encode3ds(model, bytes), path);
    return {{path, std::move(bytes)}};
}

Part Sphere(const std::string& name, const std::string& material, float r, int rings, int sides) {
    Part p;
    p.name = name;
    p.material = material;
    Loft loft = Capsule({0, -r, 0}, {0, r, 0}, {0, 0, 1}, rings, sides, [r](float s) {
        float k = std::sin(kPi * s) * r;
        return std::array<float, 2>{k, k};
    });
    AddLoft(p, loft, {0, 0, 1, 1}, [](int, int, V3) { return Skin{}; });
    return p;
}

// A ring of radius R and tube radius r about `axis`, through the origin.
Part Torus(const std::string& name, const std::string& material, float R, float r, V3 axis, int segments,
           int sides, float wobble) {
    Part p;
    p.name = name;
    p.material = material;
    V3 a = Norm(axis);
    V3 e1 = Norm(Cross(a, std::fabs(a.y) > 0.9f ? V3{1, 0, 0} : V3{0, 1, 0}));
    V3 e2 = Cross(a, e1);
    Loft loft;
    for (int i = 0; i <= segments; ++i) {
        float th = 2 * kPi * i / segments;
        V3 radial = e1 * std::cos(th) + e2 * std::sin(th);
        V3 c = radial * (R + wobble * std::sin(5 * th));
        float rr = r * (1 + 0.35f * std::sin(3 * th));
        loft.rings.push_back(Ring(c, a, radial, rr, rr, sides));
        loft.centres.push_back(c);
        loft.v.push_back(static_cast<float>(i) / segments * 4);
    }
    AddLoft(p, loft, {0, 0, 2, 1}, [](int, int, V3) { return Skin{}; });
    return p;
}

// A long flat bar through the origin along `axis`, its broad side facing `face`.
Part Bar(const std::string& name, const std::string& material, float length, float width, float thick, V3 axis,
         V3 face, int segments) {
    Part p;
    p.name = name;
    p.material = material;
    V3 a = Norm(axis);
    V3 f = Norm(face - a * Dot(face, a));
    V3 s = Cross(a, f);
    Loft loft;
    for (int i = 0; i <= segments; ++i) {
        float t = static_cast<float>(i) / segments;
        V3 c = a * ((t - 0.5f) * length);
        float taper = 0.55f + 0.45f * std::sin(kPi * t);
        loft.rings.push_back(Ring(c, s, f, width * taper, thick, 8, 6.0f));
        loft.centres.push_back(c);
        loft.v.push_back(t * 3);
    }
    loft.capStart = loft.capEnd = true;
    loft.startPole = a * (-0.5f * length);
    loft.endPole = a * (0.5f * length);
    AddLoft(p, loft, {0, 0, 1, 1}, [](int, int, V3) { return Skin{}; });
    return p;
}

// Tear drops: a small ball (the drops are drawn from its faces at a 40th
// of its size; the paradise light blows it up 25 times).
std::vector<PackFile> MakeBall() {
    return Single("base/meshes/ball.3ds", {Sphere("ball", "texs/metaball.jpg", 1.5f, 6, 8)});
}

// The twisting mesh: a rigid core and rings and blades around it, within
// 50 units of the origin (the scene looks at it from 150 units).
std::vector<PackFile> MakeDeform() {
    std::vector<Part> parts;
    parts.push_back(Sphere("core", "texs/metaball.jpg", 13, 12, 18));
    parts.push_back(Torus("ring1", "texs/tunnel2.jpg", 24, 2.6f, {0, 1, 0.2f}, 48, 8, 1.5f));
    parts.push_back(Torus("ring2", "texs/tunnel2.jpg", 32, 2.2f, {1, 0.3f, 0}, 56, 8, 2.0f));
    parts.push_back(Bar("blade1", "texs/chose.jpg", 92, 6, 1.2f, {1, 0, 0.3f}, {0, 1, 0}, 24));
    parts.push_back(Bar("blade2", "texs/chose.jpg", 86, 5, 1.2f, {0, 1, 0.25f}, {0, 0, 1}, 24));
    parts.push_back(Torus("ring3", "texs/tunnel2.jpg", 41, 1.8f, {0.3f, 0.2f, 1}, 64, 8, 2.5f));
    parts.push_back(Bar("blade3", "texs/chose.jpg", 100, 4, 1.0f, {0.2f, 0.4f, 1}, {1, 0, 0}, 28));
    return Single("base/meshes/deform.3ds", parts);
}

// The sky dome around the eye: u runs once around (azimuth), v from the
// zenith (0) to the horizon (the picture's last row) and stays there on the
// wide band below it, which fills whatever the terrain leaves open when the
// eye looks down from high up. The dome's picture is bound by the sky box,
// so the object names no texture.
std::vector<PackFile> MakeSky() {
    Part dome;
    dome.name = "dome";
    const float R = 900;
    const int rings = 12, sides = 32;
    for (int i = 0; i <= rings; ++i) {
        float polar = (static_cast<float>(i) / rings) * (kPi / 2 + 0.6f);
        // Just inside the picture's last row: at exactly 1 the repeating
        // texture would blend in its first row, the zenith.
        float v = std::min(0.99f, polar / (kPi / 2));
        for (int k = 0; k <= sides; ++k) {
            float az = 2 * kPi * k / sides;
            V3 d{std::sin(polar) * std::cos(az), std::cos(polar), std::sin(polar) * std::sin(az)};
            dome.Add(d * R, -d, static_cast<float>(k) / sides, i == 0 ? 0.0f : v);
        }
    }
    for (int i = 0; i < rings; ++i)
        for (int k = 0; k < sides; ++k) {
            int a = i * (sides + 1) + k, b = a + 1, c = a + sides + 1, d = c + 1;
            if (i > 0) dome.Tri(a, b, c);
            dome.Tri(b, d, c);
        }
    return Single("base/meshes/sky.3ds", {dome});
}

// The cloud layer: a wide shallow cap over the eye, mapped flat from above
// (the clouds are drawn at half this scale, drifting). Its rim lies well
// below the horizon, so its edge never shows as a line across the sky.
std::vector<PackFile> MakeCloud() {
    Part cap;
    cap.name = "clouds";
    const float R = 880;
    const int rings = 10, sides = 28;
    for (int i = 0; i <= rings; ++i) {
        float r = R * static_cast<float>(i) / rings;
        for (int k = 0; k <= sides; ++k) {
            float az = 2 * kPi * k / sides;
            V3 p{r * std::cos(az), 300 - 500 * (r / R) * (r / R), r * std::sin(az)};
            cap.Add(p, {0, -1, 0}, p.x / 450 + 2, p.z / 450 + 2);
        }
    }
    for (int i = 0; i < rings; ++i)
        for (int k = 0; k < sides; ++k) {
            int a = i * (sides + 1) + k, b = a + 1, c = a + sides + 1, d = c + 1;
            if (i > 0) cap.Tri(a, b, c);
            cap.Tri(b, d, c);
        }
    return Single("base/meshes/cloud.3ds", {cap});
}

}  // namespace

std::vector<ModelJob> PropJobs() {
    return {{"base/meshes/ball.3ds", MakeBall},
            {"base/meshes/deform.3ds", MakeDeform},
            {"base/meshes/sky.3ds", MakeSky},
            {"base/meshes/cloud.3ds", MakeCloud}};
}

}  // namespace content::models
