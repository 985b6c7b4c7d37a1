/*
 * Writes a made-up landscape to disk, with its pictures, meshes, height and texture grids,
 * placements, map file and a looping camera flight, and hands the two entry paths and the flight
 * length back in `world`. Pictures come from tiling noise or round spots, and meshes are put
 * together from a few shape helpers that append to one object. The height grid is worked out in
 * memory first, because it also decides the ground textures and where objects may stand. Random
 * numbers start from fixed seeds, so equal options lead to the same world. Paths are relative to
 * the current folder.
 */
#include "SyntheticWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <vector>

#include "meshes/MeshWriter.h"
#include "paths/PathWriters.h"
#include "textures/JpegWriter.h"
#include "world/WorldWriters.h"

namespace {

constexpr float kPi = 3.14159265f;

// Smooth value noise on a lattice of `cell` pixels, wrapping every `period`.
class Noise {
public:
    // Fills the lattice with values from 0 to 0.9999. The standard fixes the mt19937 sequence, so
    // a seed stands for the same pattern everywhere.
    explicit Noise(uint32_t seed) {
        std::mt19937 random(seed);
        for (float& v : lattice_) v = static_cast<float>(random() % 10000) / 10000.0f;
    }
    // Takes x and y in lattice cells, not pixels, and blends the four surrounding lattice values,
    // first along x and then along y. The result stays within the lattice's own range of 0 to 1.
    float At(float x, float y, int period) const {
        const int x0 = static_cast<int>(std::floor(x));
        const int y0 = static_cast<int>(std::floor(y));
        const float fx = Smooth(x - x0);
        const float fy = Smooth(y - y0);
        auto v = [&](int i, int j) {
            // In C++ the remainder keeps the sign, so the period is added and the remainder taken
            // again: for period 4, -1 gives -1, then 3. Column -1 is thus column 3, and column 4
            // is column 0.
            i = ((i % period) + period) % period;
            j = ((j % period) + period) % period;
            // The mask folds the cell number into the 4096 entries of `lattice_`, so the two sizes
            // must change together and stay a power of two.
            return lattice_[static_cast<size_t>((j * 131 + i * 17) & 4095)];
        };
        const float a = v(x0, y0) + (v(x0 + 1, y0) - v(x0, y0)) * fx;
        const float b = v(x0, y0 + 1) + (v(x0 + 1, y0 + 1) - v(x0, y0 + 1)) * fx;
        return a + (b - a) * fy;
    }
    // Four octaves, 0..1, tiling over `size` pixels.
    float Fractal(int x, int y, int size) const {
        float sum = 0.0f;
        float weight = 0.5f;
        int period = 4;
        for (int octave = 0; octave < 4; ++octave) {
            // The octaves have 4, 8, 16 and 32 cells across the picture. At size 128 the first has
            // cells of 32 pixels, and pixel 128 would land on cell 4, which wraps to 0; that is
            // why the edges meet.
            const float scale = static_cast<float>(period) / size;
            sum += weight * At(x * scale, y * scale, period);
            weight *= 0.5f;
            period *= 2;
        }
        // The weights 0.5 + 0.25 + 0.125 + 0.0625 add up to 0.9375, so this stretches the sum back
        // to 0..1.
        return sum / 0.9375f;
    }

private:
    // Runs from 0 to 1 with a flat slope at both ends, so no creases show along the lattice lines.
    static float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }
    float lattice_[4096];
};

// Fills a square picture with colours between `low` and `high`. One noise value per pixel moves
// the three channels together, so 0 gives `low`, 1 gives `high`, and no other hues appear.
bool Picture(const std::string& path, int size, uint32_t seed, const float low[3], const float high[3]) {
    const Noise noise(seed);
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 3);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float n = noise.Fractal(x, y, size);
            for (int k = 0; k < 3; ++k)
                pixels[(static_cast<size_t>(y) * size + x) * 3 + k] =
                    static_cast<uint8_t>(std::clamp(low[k] + (high[k] - low[k]) * n, 0.0f, 255.0f));
        }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return WriteJpeg(path, size, size, 3, pixels.data(), 85);
}

// A soft round spot: bright centre fading to black at the rim.
bool Spot(const std::string& path, int size, float r, float g, float b) {
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 3);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Pixel centres map to -1..1, so the spot is symmetric: at size 64 the first column
            // lies at -0.984 and the last at 0.984.
            const float dx = (x + 0.5f) / size * 2 - 1;
            const float dy = (y + 0.5f) / size * 2 - 1;
            // Beyond radius 1 the value is held at 0, which keeps the corners black. Squaring it
            // softens the fall: halfway out, 0.5 gives a level of 63.75, not 127.5. The colour
            // factors must stay within 0..1 for the bytes to fit.
            const float f = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            const float level = f * f * 255.0f;
            const size_t at = (static_cast<size_t>(y) * size + x) * 3;
            pixels[at] = static_cast<uint8_t>(level * r);
            pixels[at + 1] = static_cast<uint8_t>(level * g);
            pixels[at + 2] = static_cast<uint8_t>(level * b);
        }
    return WriteJpeg(path, size, size, 3, pixels.data(), 90);
}

// Appends an upright tube without caps, as one bottom and one top vertex per side; 8 sides make 16
// vertices and 16 triangles. Indices count from `first`, so several shapes can share one object as
// long as its vertices fit 16-bit indices.
void AddPrism(ThreeDsObject& o, const CVector& base, float radius, float height, int sides) {
    const uint16_t first = static_cast<uint16_t>(o.vertices.size());
    for (int k = 0; k < sides; ++k) {
        const float a = 2 * kPi * k / sides;
        const CVector rim(std::cos(a) * radius, 0, std::sin(a) * radius);
        o.vertices.push_back(base + rim);
        o.vertices.push_back(base + rim + CVector(0, height, 0));
        o.texCoords.push_back({static_cast<float>(k) / sides, 0});
        o.texCoords.push_back({static_cast<float>(k) / sides, 1});
    }
    for (int k = 0; k < sides; ++k) {
        const uint16_t a = static_cast<uint16_t>(first + 2 * k);
        const uint16_t b = static_cast<uint16_t>(first + 2 * ((k + 1) % sides));
        o.faces.push_back({a, b, static_cast<uint16_t>(a + 1)});
        o.faces.push_back({static_cast<uint16_t>(a + 1), b, static_cast<uint16_t>(b + 1)});
    }
}

// Appends the tip, then the rim, then for each side one sloping face and one base face.
void AddCone(ThreeDsObject& o, const CVector& base, float radius, float height, int sides) {
    const uint16_t tip = static_cast<uint16_t>(o.vertices.size());
    o.vertices.push_back(base + CVector(0, height, 0));
    o.texCoords.push_back({0.5f, 1.0f});
    for (int k = 0; k < sides; ++k) {
        const float a = 2 * kPi * k / sides;
        o.vertices.push_back(base + CVector(std::cos(a) * radius, 0, std::sin(a) * radius));
        o.texCoords.push_back({0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (int k = 0; k < sides; ++k) {
        const uint16_t a = static_cast<uint16_t>(tip + 1 + k);
        const uint16_t b = static_cast<uint16_t>(tip + 1 + (k + 1) % sides);
        o.faces.push_back({tip, a, b});
        // The base has no centre vertex. Its triangles join a rim edge to the rim point opposite,
        // such as 0, 1 and 6 of 12. With an even number of sides the line from 0 to 6 crosses the
        // centre, so the triangles together close the disc.
        o.faces.push_back({a, b, static_cast<uint16_t>(tip + 1 + (k + sides / 2) % sides)});
    }
}

// Crossed vertical cards of foliage.
void AddCards(ThreeDsObject& o, float y, float half, float height, int cards) {
    for (int k = 0; k < cards; ++k) {
        // Half a turn is enough, since a card reaches out to both sides of the axis: four cards
        // stand at 0, 45, 90 and 135 degrees.
        const float a = kPi * k / cards;
        const CVector side(std::cos(a) * half, 0, std::sin(a) * half);
        const uint16_t first = static_cast<uint16_t>(o.vertices.size());
        o.vertices.push_back(CVector(0, y, 0) - side);
        o.vertices.push_back(CVector(0, y, 0) + side);
        o.vertices.push_back(CVector(0, y + height, 0) + side);
        o.vertices.push_back(CVector(0, y + height, 0) - side);
        o.texCoords.insert(o.texCoords.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        o.faces.push_back({first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2)});
        o.faces.push_back({first, static_cast<uint16_t>(first + 2), static_cast<uint16_t>(first + 3)});
    }
}

// A sphere-like grid of points, `rings` + 1 rows from the top pole down and
// `sides` columns around (one more with `seam`: the first column again, at
// texture u = 1), mapped by azimuth and elevation. `point` gives the point
// of row `r` at polar angle `polar` and azimuth `a`.
void AddGlobe(ThreeDsObject& o, int rings, int sides, bool seam,
              const std::function<CVector(float polar, float a, int r)>& point) {
    const int columns = seam ? sides + 1 : sides;
    const uint16_t first = static_cast<uint16_t>(o.vertices.size());
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s < columns; ++s) {
            const float polar = kPi * r / rings;
            const float a = 2 * kPi * s / sides;
            o.vertices.push_back(point(polar, a, r));
            o.texCoords.push_back({static_cast<float>(s) / sides, static_cast<float>(r) / rings});
        }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < sides; ++s) {
            const uint16_t a = static_cast<uint16_t>(first + r * columns + s);
            // Without a seam the last column joins back to column 0. With one, s + 1 reaches at
            // most `sides`, which is the repeated column itself, so the remainder changes nothing.
            const uint16_t b = static_cast<uint16_t>(first + r * columns + (s + 1) % columns);
            o.faces.push_back({a, b, static_cast<uint16_t>(a + columns)});
            o.faces.push_back({b, static_cast<uint16_t>(b + columns), static_cast<uint16_t>(a + columns)});
        }
}

// An object of a model with its name and material (none for the sky
// meshes, drawn with the map's own pictures).
ThreeDsObject Part(const char* name, const char* material = "") {
    ThreeDsObject o;
    o.name = name;
    o.material = material;
    return o;
}

ThreeDsModel Tree() {
    ThreeDsModel tree;
    ThreeDsObject trunk = Part("trunk", "bench/bark.jpg");
    AddPrism(trunk, CVector(), 2.5f, 30.0f, 8);
    tree.objects.push_back(trunk);
    ThreeDsObject crown = Part("crown", "bench/needles.jpg");
    AddCone(crown, CVector(0, 14, 0), 14.0f, 26.0f, 12);
    AddCone(crown, CVector(0, 26, 0), 10.0f, 22.0f, 12);
    tree.objects.push_back(crown);
    ThreeDsObject leaves = Part("%%leaves", "bench/leaf.jpg");
    // Going up, the cards narrow from a half width of 16 to 8.5. Levels are 9 apart but 14 high,
    // so neighbours overlap by 5 and leave no gap.
    for (int level = 0; level < 4; ++level) AddCards(leaves, 10.0f + 9.0f * level, 16.0f - 2.5f * level, 14.0f, 4);
    tree.objects.push_back(leaves);
    return tree;
}

ThreeDsModel Rock() {
    ThreeDsModel rock;
    ThreeDsObject o = Part("rock", "bench/rock.jpg");
    // A squashed, lumpy sphere.
    AddGlobe(o, 5, 8, false, [](float polar, float a, int r) {
        // Swells the radius between 0.8 and 1.2, three times around. The whole number of waves
        // makes the surface meet itself after a full turn, and adding `r` twists the lumps from
        // row to row.
        const float bump = 1.0f + 0.2f * std::sin(3.0f * a + r);
        // The height runs from -2 to 8, so the rock sits slightly sunk in the ground at its
        // origin.
        return CVector(std::sin(polar) * std::cos(a) * 9 * bump, std::cos(polar) * 5 + 3,
                       std::sin(polar) * std::sin(a) * 7 * bump);
    });
    rock.objects.push_back(o);
    return rock;
}

ThreeDsModel Lamp() {
    ThreeDsModel lamp;
    ThreeDsObject post = Part("post", "bench/bark.jpg");
    AddPrism(post, CVector(), 1.0f, 24.0f, 6);
    lamp.objects.push_back(post);
    ThreeDsObject glow = Part("%glow", "bench/glow.jpg");
    AddCards(glow, 20.0f, 4.0f, 8.0f, 2);
    lamp.objects.push_back(glow);
    const float colours[2][3] = {{1.0f, 0.7f, 0.3f}, {0.4f, 0.6f, 1.0f}};
    for (int k = 0; k < 2; ++k) {
        ThreeDsObject light;
        light.name = k == 0 ? "warm" : "cold";
        light.isLight = true;
        light.light.position = CVector(k == 0 ? 3.0f : -3.0f, 26, 0);
        for (int c = 0; c < 3; ++c) light.light.colour[c] = colours[k][c];
        light.light.spot = true;
        light.light.target = light.light.position - CVector(0, 80, 0);
        light.light.hotspot = 30;
        light.light.falloff = 50;
        lamp.objects.push_back(light);
    }
    return lamp;
}

// A sphere of radius 80 around the eye, mapped by azimuth and elevation.
ThreeDsModel Dome() {
    ThreeDsModel sky;
    ThreeDsObject o = Part("dome");
    // The seam column carries u = 1. Without it the last strip would run from 23/24 back to 0 and
    // squeeze nearly the whole picture into it, mirrored.
    AddGlobe(o, 12, 24, true, [](float polar, float a, int) {
        return CVector(std::sin(polar) * std::cos(a) * 80, std::cos(polar) * 80, std::sin(polar) * std::sin(a) * 80);
    });
    sky.objects.push_back(o);
    return sky;
}

ThreeDsModel CloudSheet() {
    ThreeDsModel clouds;
    ThreeDsObject o = Part("clouds");
    const float h = 150.0f;
    o.vertices = {CVector(-h, 25, -h), CVector(h, 25, -h), CVector(h, 25, h), CVector(-h, 25, h)};
    // Coordinates up to 4 lay the picture four times along each side, once per 75 units; the noise
    // tiles, so the repeats join.
    o.texCoords = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    o.faces = {{0, 1, 2}, {0, 2, 3}};
    clouds.objects.push_back(o);
    return clouds;
}

}  // namespace

bool WriteSyntheticWorld(const SyntheticWorldOptions& options, SyntheticWorld& world) {
    namespace fs = std::filesystem;
    const int n = options.gridSize;
    fs::create_directories("base/bench");
    fs::create_directories("base/meshes");
    // Results are gathered with &=, which doesn't short-circuit: after a failed write the
    // remaining files are still attempted, and the function returns false at the end.
    bool ok = true;

    // Pictures.
    const float white[3] = {255, 255, 255};
    const struct {
        const char* path;
        float low[3], high[3];
    } pictures[] = {
        {"base/bench/grass.jpg", {40, 70, 20}, {110, 150, 60}},
        {"base/bench/moss.jpg", {30, 60, 30}, {80, 120, 60}},
        {"base/bench/earth.jpg", {70, 50, 30}, {140, 110, 70}},
        {"base/bench/stone.jpg", {90, 90, 90}, {170, 165, 160}},
        {"base/bench/sand.jpg", {150, 130, 90}, {220, 200, 150}},
        {"base/bench/mud.jpg", {40, 35, 30}, {90, 80, 60}},
        {"base/bench/dome.jpg", {60, 90, 150}, {160, 190, 230}},
        {"base/bench/cloud.jpg", {0, 0, 0}, {120, 120, 120}},
        {"base/bench/water.jpg", {10, 40, 70}, {50, 90, 120}},
        {"base/bench/bark.jpg", {50, 35, 20}, {100, 75, 50}},
        {"base/bench/needles.jpg", {20, 50, 25}, {60, 100, 50}},
        {"base/bench/leaf.jpg", {40, 90, 30}, {120, 180, 70}},
        {"base/bench/rock.jpg", {80, 80, 75}, {160, 155, 150}},
    };
    uint32_t seed = 11;
    // Seeds run from 11 to 23 in table order, so inserting a picture changes the pattern of those
    // after it.
    for (const auto& p : pictures) ok &= Picture(p.path, 128, seed++, p.low, p.high);
    // The leaves' cut-out mask: dark (opaque) blobs on white.
    {
        const float dark[3] = {0, 0, 0};
        ok &= Picture("base/bench/@eaf.jpg", 128, 99, dark, white);
    }
    ok &= Spot("base/bench/sun.jpg", 64, 1.0f, 0.95f, 0.8f);
    ok &= Spot("base/bench/ring1.jpg", 64, 0.3f, 0.2f, 0.1f);
    ok &= Spot("base/bench/ring2.jpg", 64, 0.1f, 0.3f, 0.2f);
    ok &= Spot("base/bench/ring3.jpg", 64, 0.2f, 0.1f, 0.3f);
    ok &= Spot("base/bench/ring4.jpg", 64, 0.3f, 0.3f, 0.1f);
    ok &= Spot("base/bench/glow.jpg", 128, 0.9f, 0.8f, 0.5f);

    // Meshes.
    ok &= Write3dsFile("base/meshes/sky.3ds", Dome());
    ok &= Write3dsFile("base/meshes/cloud.3ds", CloudSheet());
    ok &= Write3dsFile("base/bench/tree.3ds", Tree());
    ok &= Write3dsFile("base/bench/rock.3ds", Rock());
    ok &= Write3dsFile("base/bench/lamp.3ds", Lamp());

    // Grids: rolling hills with a lake in one corner.
    const float heightScale = 0.6f;
    std::vector<uint8_t> heights(static_cast<size_t>(n) * n);
    std::vector<uint8_t> indices(heights.size());
    const Noise noise(7);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const float x = static_cast<float>(i), z = static_cast<float>(j);
            // The waves and the noise add at most 50, 25 and 15 either way, so the hills stay
            // between 20 and 200 before the lake is cut in.
            float h = 110.0f + 50.0f * std::sin(x * 0.021f) * std::cos(z * 0.017f) +
                      25.0f * std::sin(x * 0.053f + 1.0f) * std::sin(z * 0.047f) +
                      30.0f * (noise.At(x / 12.0f, z / 12.0f, 4096) - 0.5f);
            const float dx = x - n * 0.75f, dz = z - n * 0.25f;
            const float lake = std::sqrt(dx * dx + dz * dz) / (n * 0.15f);
            // `lake` is 0 at the middle and 1 at the shore. There the factor is 1, so the bank
            // meets the hills without a step; at the middle it is 0.1, turning 110 into 11.
            if (lake < 1.0f) h *= 0.1f + 0.9f * lake * lake;
            const uint8_t byte = static_cast<uint8_t>(std::clamp(h, 0.0f, 255.0f));
            heights[static_cast<size_t>(j) * n + i] = byte;
            // The numbers index `m.textures` below: sand under 25, stone over 150, and grass or
            // moss by noise between them. Low moss then turns to mud and some grass to earth. A
            // height of 40 with noise 0.3 gives 1, then 5.
            int t = byte < 25 ? 4 : (byte > 150 ? 3 : (noise.At(x / 9.0f, z / 9.0f, 4096) > 0.5f ? 0 : 1));
            if (t == 1 && byte < 60) t = 5;
            if (t == 0 && noise.At(x / 5.0f + 100, z / 5.0f, 4096) > 0.8f) t = 2;
            indices[static_cast<size_t>(j) * n + i] = static_cast<uint8_t>(t);
        }
    ok &= WriteRawGrid("base/bench/bench.raw", n, heights);
    ok &= WriteRawGrid("base/bench/bench_idx.raw", n, indices);

    // Placements: trees and rocks on the hills, lamps among them.
    std::mt19937 random(2024);
    std::vector<PlacementEntry> placements;
    for (int k = 0; k < options.objects; ++k) {
        int i = 0, j = 0;
        do {
            // Stays at least 3 nodes from the edge, so the grid must be larger than 6. Draws
            // repeat until the ground is 30 or higher, which keeps objects out of the lake but
            // needs such a node to exist.
            i = 3 + static_cast<int>(random() % static_cast<uint32_t>(n - 6));
            j = 3 + static_cast<int>(random() % static_cast<uint32_t>(n - 6));
        } while (heights[static_cast<size_t>(j) * n + i] < 30);
        // The first `lamps` objects are lamps; of the rest about a quarter are rocks and the
        // others trees, numbered as in `m.meshFiles`. Lamps skip the extra draw, so changing their
        // count also moves the objects that follow.
        const int mesh = k < options.lamps ? 2 : (random() % 4 == 0 ? 1 : 0);
        // Uses the same scale as the map, so a height byte of 100 puts the object at 60, level
        // with the ground at that node.
        const float y = heights[static_cast<size_t>(j) * n + i] * heightScale;
        placements.push_back({mesh, CVector(i * 32.0f + 5, y, j * 32.0f + 7)});
    }
    ok &= WritePlacementFile("base/bench/bench.obj", placements, 3);

    MapFileData m;
    m.cloudPicture = "base/bench/cloud.jpg";
    m.domePicture = "base/bench/dome.jpg";
    const char* sprites[6] = {"base/bench/sun.jpg",   "base/bench/ring1.jpg", "base/bench/ring2.jpg",
                              "base/bench/ring3.jpg", "base/bench/ring4.jpg", "base/bench/glow.jpg"};
    for (int k = 0; k < 6; ++k) m.spritePictures[k] = sprites[k];
    m.gridSize = n;
    m.heightFile = "base/bench/bench.raw";
    m.indexFile = "base/bench/bench_idx.raw";
    m.heightScale = heightScale;
    m.shadowMode = options.shadowMode;
    m.shadeFile = "base/bench/bench.shd";
    m.sunAngle = 0.5f;
    m.viewHalfAngle = options.viewHalfAngle;
    m.viewDistance = options.viewDistance;
    m.viewBackOffset = options.viewBackOffset;
    m.water = options.water;
    m.waterPicture = "base/bench/water.jpg";
    m.fog = options.fog;
    m.fogColour[0] = 0.6f;
    m.fogColour[1] = 0.65f;
    m.fogColour[2] = 0.7f;
    m.fogHeight = 40.0f;
    m.textures = {{"base/bench/grass.jpg", false, false}, {"base/bench/moss.jpg", true, true},
                  {"base/bench/earth.jpg", false, false}, {"base/bench/stone.jpg", false, false},
                  {"base/bench/sand.jpg", false, true},   {"base/bench/mud.jpg", true, true}};
    m.placementFile = "base/bench/bench.obj";
    m.meshFiles = {"base/bench/tree.3ds", "base/bench/rock.3ds", "base/bench/lamp.3ds"};
    world.mapPath = "base/bench/bench.map";
    ok &= WriteMapFile(world.mapPath, m);

    // The camera: a loop over the hills, 20 above the ground (ground mode 1).
    CamAnimData anim;
    CamPathData path;
    path.name = "base/bench/loop.path";
    path.groundFlag = 1;
    // Nine steps of 40 degrees close the circle, and three more keys run on past it. Key 0 stands
    // at -40 degrees and key 9 at 320, the same point, reached at 9 * step = `flightSeconds`; keys
    // 10 and 11 repeat 1 and 2 after the end.
    const int keys = 12;
    const float centre = n * 32.0f / 2;
    const float radius = n * 32.0f * 0.3f;
    const float step = options.flightSeconds / (keys - 3);
    for (int k = 0; k < keys; ++k) {
        const float a = 2 * kPi * (k - 1) / (keys - 3);
        CamKey key;
        key.eye = CVector(centre + std::cos(a) * radius, 100, centre + std::sin(a) * radius);
        // (-sin a, cos a) is the direction of travel on the circle, so the camera looks 100 ahead
        // along its path and 10 down.
        key.target = key.eye + CVector(-std::sin(a) * 100, -10, std::cos(a) * 100);
        key.up = CVector(0, 1, 0);
        key.time = k * step;
        path.keys.push_back(key);
    }
    anim.paths.push_back(path);
    anim.segments.push_back({0.0f, 0});
    anim.endTime = options.flightSeconds;
    world.camPath = "base/bench/bench.cam";
    ok &= WriteCamAnimFiles(".", world.camPath, anim);
    world.flightSeconds = options.flightSeconds;
    return ok;
}
