/*
 * Turns axes and profiles into skinned, textured surfaces, lights their vertices and gathers the
 * written files. Capsule builds its cross-sections with Ring and returns a Loft, which AddLoft
 * appends to a Part through Add and Tri. VertexAreas and BakeLight come after that, on positions
 * and normals joined in part order, so vertices added later would put those arrays out of step.
 * Failed checks go through Require, which throws.
 */
#include "content/ModelKit.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace content::models {

float Ease(float t) {
    // Outside 0..1 the cubic would turn back, so t is clamped first. The slope is zero at both
    // ends; t = 0.25 gives 0.0625 * 2.5 = 0.156.
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Matrices act on column vectors: a positive angle turns +y toward +z here, +z toward +x in RotY
// and +x toward +y in RotZ. In a product the right-hand factor acts first.
Mat3 Mat3::RotX(float degrees) {
    float c = std::cos(Rad(degrees)), s = std::sin(Rad(degrees));
    Mat3 r;
    r.m[1][1] = c;
    r.m[1][2] = -s;
    r.m[2][1] = s;
    r.m[2][2] = c;
    return r;
}

Mat3 Mat3::RotY(float degrees) {
    float c = std::cos(Rad(degrees)), s = std::sin(Rad(degrees));
    Mat3 r;
    r.m[0][0] = c;
    r.m[0][2] = s;
    r.m[2][0] = -s;
    r.m[2][2] = c;
    return r;
}

Mat3 Mat3::RotZ(float degrees) {
    float c = std::cos(Rad(degrees)), s = std::sin(Rad(degrees));
    Mat3 r;
    r.m[0][0] = c;
    r.m[0][1] = -s;
    r.m[1][0] = s;
    r.m[1][1] = c;
    return r;
}

Mat3 operator*(const Mat3& a, const Mat3& b) {
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return r;
}

V3 operator*(const Mat3& a, V3 v) {
    return {a.m[0][0] * v.x + a.m[0][1] * v.y + a.m[0][2] * v.z,
            a.m[1][0] * v.x + a.m[1][1] * v.y + a.m[1][2] * v.z,
            a.m[2][0] * v.x + a.m[2][1] * v.y + a.m[2][2] * v.z};
}

int Part::Add(V3 p, V3 n, float u, float v, Skin s) {
    pos.push_back(p);
    normal.push_back(n);
    uv.push_back({u, v});
    skin.push_back(s);
    // Keeps returned indices at or below 65534, so Tri can narrow them to 16 bits without loss.
    // Tri does not check, so pass it indices that came from Add.
    Require(pos.size() <= 65535, "too many vertices in " + name);
    return static_cast<int>(pos.size()) - 1;
}

void Part::Tri(int a, int b, int c) {
    tris.push_back({static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(c)});
}

namespace {

// Works on the absolute value and puts the sign back, since std::pow of a negative base with a
// fractional exponent gives NaN.
float SuperPower(float v, float exponent) {
    float a = std::pow(std::fabs(v), exponent);
    return v < 0 ? -a : a;
}

}  // namespace

std::vector<V3> Ring(V3 c, V3 side, V3 front, float a, float b, int sides, float power) {
    std::vector<V3> ring;
    ring.reserve(sides);
    // Power 2 gives e = 1, a plain ellipse; power 4 gives e = 0.5, which lifts sin 45 degrees from
    // 0.71 to 0.84 and squares the corners.
    const float e = 2.0f / power;
    for (int k = 0; k < sides; ++k) {
        float th = 2 * kPi * static_cast<float>(k) / static_cast<float>(sides);
        ring.push_back(c + side * (a * SuperPower(std::sin(th), e)) + front * (b * SuperPower(std::cos(th), e)));
    }
    return ring;
}

void AddLoft(Part& part, const Loft& loft, UvRect rect, const std::function<Skin(int, int, V3)>& skin) {
    const int rings = static_cast<int>(loft.rings.size());
    if (rings == 0) return;
    // Ring 0 sets the side count for the whole loft, so the other rings need at least as many
    // points.
    const int sides = static_cast<int>(loft.rings[0].size());
    const float uMid = (rect.u0 + rect.u1) / 2;
    auto V = [&](float f) { return rect.v0 + (rect.v1 - rect.v0) * f; };
    std::vector<int> first(rings);
    for (int i = 0; i < rings; ++i) {
        first[i] = static_cast<int>(part.pos.size());
        // One column more than there are sides: the first and last share a position but carry u0
        // and u1, so the texture does not run backwards across the seam. With 8 sides, k = 0 and k
        // = 8 read point 4, and k = 4 reads point 0, the front.
        for (int k = 0; k <= sides; ++k) {
            // Column 0 is the back; the front sits in the middle of the region.
            int index = (k + sides / 2) % sides;
            V3 p = loft.rings[i][index];
            V3 n = Norm(p - loft.centres[i]);
            float u = rect.u0 + (rect.u1 - rect.u0) * static_cast<float>(k) / static_cast<float>(sides);
            part.Add(p, n, u, V(loft.v[i]), skin(i, index, p));
        }
    }
    for (int i = 0; i + 1 < rings; ++i)
        for (int k = 0; k < sides; ++k) {
            int a = first[i] + k, b = a + 1, c = first[i + 1] + k, d = c + 1;
            part.Tri(a, c, b);
            part.Tri(b, c, d);
        }
    if (loft.capStart) {
        V3 n = Norm(loft.startPole - loft.centres[0]);
        int pole = part.Add(loft.startPole, n, uMid, V(0), skin(-1, 0, loft.startPole));
        for (int k = 0; k < sides; ++k) part.Tri(pole, first[0] + k + 1, first[0] + k);
    }
    if (loft.capEnd) {
        V3 n = Norm(loft.endPole - loft.centres[rings - 1]);
        int pole = part.Add(loft.endPole, n, uMid, V(1), skin(rings, 0, loft.endPole));
        for (int k = 0; k < sides; ++k) part.Tri(pole, first[rings - 1] + k, first[rings - 1] + k + 1);
    }
}

Loft Capsule(V3 from, V3 to, V3 front, int rings, int sides,
             const std::function<std::array<float, 2>(float)>& profile, float power) {
    Loft loft;
    V3 axis = Norm(to - from);
    // Removes the part of front that lies along the axis. If the two are parallel nothing is left
    // and Norm falls back to +y, so pass a front that clearly differs from the axis.
    V3 f = Norm(front - axis * Dot(front, axis));
    V3 side = Cross(axis, f);
    for (int i = 0; i < rings; ++i) {
        // Rings lie strictly between the poles: three rings sit at 0.25, 0.5 and 0.75, so profile
        // is not asked for 0 or 1. At least one ring is required, because the first and last
        // centres are changed below.
        float s = static_cast<float>(i + 1) / static_cast<float>(rings + 1);
        V3 c = Lerp(from, to, s);
        std::array<float, 2> r = profile(s);
        loft.rings.push_back(Ring(c, side, f, r[0], r[1], sides, power));
        loft.centres.push_back(c);
        loft.v.push_back(s);
    }
    loft.capStart = loft.capEnd = true;
    loft.startPole = from;
    loft.endPole = to;
    // Normals of the poles and the end rings point away from the axis ends.
    loft.centres.front() = Lerp(from, to, 0.5f / (rings + 1));
    loft.centres.back() = Lerp(from, to, 1 - 0.5f / (rings + 1));
    return loft;
}

std::vector<float> VertexAreas(const std::vector<Part>& parts, const std::vector<V3>& positions) {
    std::vector<float> areas(positions.size(), 0.0f);
    size_t base = 0;
    for (const Part& part : parts) {
        for (const auto& t : part.tris) {
            V3 a = positions[base + t[0]], b = positions[base + t[1]], c = positions[base + t[2]];
            float area = Len(Cross(b - a, c - a)) * 0.5f / 3.0f;
            for (int k = 0; k < 3; ++k) areas[base + t[k]] += area;
        }
        // Triangle indices start at 0 in each part, so base moves on to the next part's slice of
        // positions.
        base += part.pos.size();
    }
    return areas;
}

std::vector<MeshColour> BakeLight(const std::vector<V3>& positions, const std::vector<V3>& normals,
                                  const std::vector<float>& areas, float ambient, MeshColour tint,
                                  float occlusionRadius) {
    const size_t n = positions.size();
    std::vector<MeshColour> colours(n);
    const V3 key = Norm({0.4f, 0.55f, 0.75f});
    const float r2max = occlusionRadius * occlusionRadius;
    for (size_t i = 0; i < n; ++i) {
        const V3 p = positions[i], nr = normals[i];
        float occ = 0;
        for (size_t j = 0; j < n; ++j) {
            V3 w = positions[j] - p;
            float d2 = Dot(w, w);
            // The lower bound skips the vertex itself and its copies on a texture seam, where w
            // has no usable direction.
            if (d2 < 1e-6f || d2 > r2max) continue;
            float d = std::sqrt(d2);
            float facing = Dot(nr, w) / d;
            if (facing <= 0.05f) continue;
            // Elements facing away from the receiver shade it too (the inside
            // of a neighbouring limb); fade them out only at grazing angles.
            float emitter = std::clamp(0.5f - Dot(normals[j], w) / d, 0.2f, 1.0f);
            // The emitter weight is 1 for an element facing the receiver, 0.5 side-on and 0.2 when
            // turned away. Having the area in the divisor too keeps the term below 1 however close
            // the element is.
            occ += areas[j] * facing * emitter / (kPi * d2 + areas[j]);
        }
        float ao = 1.0f - std::min(0.7f, occ * 0.9f);
        float sky = 0.5f + 0.5f * nr.y;
        float light = 0.78f * std::pow(sky, 1.3f) + 0.22f * std::max(0.0f, Dot(nr, key));
        float level = (ambient + (1 - ambient) * light) * ao;
        colours[i] = {std::min(1.0f, level * tint.r), std::min(1.0f, level * tint.g),
                      std::min(1.0f, level * tint.b)};
    }
    return colours;
}

ScratchFolder::ScratchFolder() {
    static std::atomic<unsigned> counter{0};
    // The process id separates running generators and the counter separates folders within one.
    // Clearing the path first drops leftovers from an earlier process that had the same id.
    root_ = std::filesystem::temp_directory_path() /
            ("mirelune-models-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    std::filesystem::create_directories(root_, ec);
    Require(!ec, "cannot create " + root_.string());
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

std::vector<PackFile> ScratchFolder::Collect() const {
    std::vector<PackFile> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        PackFile f;
        f.path = std::filesystem::relative(entry.path(), root_).generic_string();
        f.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        files.push_back(std::move(f));
    }
    // Directory iteration order is unspecified; sorting by path makes the list repeatable.
    std::sort(files.begin(), files.end(), [](const PackFile& a, const PackFile& b) { return a.path < b.path; });
    return files;
}

void Require(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error("model generator: " + what);
}

}  // namespace content::models
