// The light-mapped scene sets: the chapel (balcony and main floor), the
// cave with its flyable tunnel and the weeping face, each with its .zub
// light maps baked from a few lights of its own.
#include <algorithm>
#include <cmath>
#include <functional>

#include "content/ModelBody.h"
#include "content/ModelCharacters.h"
#include "content/ModelPaths.h"
#include "content/Noise.h"
#include "meshes/MeshLightingWriter.h"
#include "textures/JpegWriter.h"

namespace content::models {

namespace {

using LightFn = std::function<float(V3 p, V3 n)>;

// A grid of quads from `o` along edges eu and ev, facing n.
void Grid(Part& part, V3 o, V3 eu, V3 ev, int nu, int nv, float tile, V3 n) {
    int first = static_cast<int>(part.pos.size());
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= nu; ++i) {
            V3 p = o + eu * (static_cast<float>(i) / nu) + ev * (static_cast<float>(j) / nv);
            part.Add(p, n, Len(eu) * i / nu / tile, Len(ev) * j / nv / tile);
        }
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            int a = first + j * (nu + 1) + i, b = a + 1, c = a + nu + 1, d = c + 1;
            part.Tri(a, b, c);
            part.Tri(b, d, c);
        }
}

// An axis-aligned box (outward faces), one quad a side.
void Box(Part& part, V3 lo, V3 hi, float tile) {
    V3 d = hi - lo;
    Grid(part, {lo.x, lo.y, hi.z}, {d.x, 0, 0}, {0, d.y, 0}, 1, 2, tile, {0, 0, 1});
    Grid(part, {hi.x, lo.y, lo.z}, {-d.x, 0, 0}, {0, d.y, 0}, 1, 2, tile, {0, 0, -1});
    Grid(part, {lo.x, lo.y, lo.z}, {0, 0, d.z}, {0, d.y, 0}, 1, 2, tile, {-1, 0, 0});
    Grid(part, {hi.x, lo.y, hi.z}, {0, 0, -d.z}, {0, d.y, 0}, 1, 2, tile, {1, 0, 0});
    Grid(part, {lo.x, hi.y, lo.z}, {d.x, 0, 0}, {0, 0, d.z}, 1, 1, tile, {0, 1, 0});
}

// Vertex levels and face pictures of one object.
LightMapObject Bake(const Part& part, const LightFn& light, float texel, bool pictures) {
    LightMapObject o;
    o.vertexLitOnly = !part.name.empty() && part.name[0] == '@';
    for (size_t k = 0; k < part.pos.size(); ++k)
        o.vertexLevels.push_back(std::clamp(light(part.pos[k], part.normal[k]), 0.0f, 1.0f));
    if (o.vertexLitOnly) return o;
    for (const auto& t : part.tris) {
        LightMapFace f;
        V3 a = part.pos[t[0]], b = part.pos[t[1]], c = part.pos[t[2]];
        V3 n = Norm(part.normal[t[0]] + part.normal[t[1]] + part.normal[t[2]]);
        float edge = std::max({Len(b - a), Len(c - a), Len(c - b)});
        int size = 0;
        if (pictures && edge > 2 * texel) {
            size = 2;
            while (size < 32 && size * texel < edge) size *= 2;
        }
        f.size = size;
        for (int l = 0; l < size; ++l)
            for (int j = 0; j < size - l; ++j) {
                float fj = size - l - 1 > 0 ? static_cast<float>(j) / (size - l - 1) : 0;
                float fl = static_cast<float>(l) / (size - 1);
                V3 p = Lerp(Lerp(a, b, fj), c, fl);
                // Smooth shading across the face: the corners' normals blended.
                V3 np = Norm(part.normal[t[0]] * ((1 - fj) * (1 - fl)) + part.normal[t[1]] * (fj * (1 - fl)) +
                             part.normal[t[2]] * fl);
                float g = std::clamp(light(p, Dot(np, n) > 0 ? np : n), 0.0f, 1.0f);
                f.texels.push_back(static_cast<uint8_t>(std::lround(g * 255)));
            }
        o.faces.push_back(std::move(f));
    }
    return o;
}

std::vector<PackFile> WriteSet(const std::string& model, const std::string& maps, const std::vector<Part>& parts,
                               const LightFn& light, float texel) {
    ThreeDsModel m;
    std::vector<LightMapObject> lit;
    for (const Part& p : parts) {
        ThreeDsObject o;
        o.name = p.name;
        o.material = p.material;
        for (const V3& v : p.pos) o.vertices.push_back(ToShow(v));
        for (const auto& t : p.tris) o.faces.push_back({t[0], t[1], t[2], 7});
        o.texCoords = p.uv;
        m.objects.push_back(std::move(o));
        const bool glow = p.name.size() > 1 && p.name[0] == '%' && p.name[1] != '%';
        lit.push_back(Bake(p, light, texel, !glow));
    }
    std::vector<PackFile> files(2);
    files[0].path = model;
    Require(Encode3ds(m, files[0].bytes), model);
    files[1].path = maps;
    Require(EncodeLightMapFile(lit, files[1].bytes), maps);
    return files;
}

PackFile Picture(const std::string& path, const Image& img) {
    std::vector<uint8_t> rgb = img.ToRgb8();
    return {path, EncodeJpeg(img.Width(), img.Height(), 3, rgb.data(), 90)};
}

float PointLight(V3 p, V3 n, V3 at, float power, float reach) {
    V3 d = at - p;
    float dist = Len(d);
    float facing = std::max(0.0f, Dot(n, d * (1 / std::max(dist, 1e-3f))));
    return power * (0.25f + 0.75f * facing) / (1 + (dist / reach) * (dist / reach));
}

// ---------------------------------------------------------------- chapel

Image PaintStone() {
    const int size = 256;
    Image img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = (x + 0.5f) / size, v = (y + 0.5f) / size;
            // Courses of blocks, every other course shifted by half a block.
            float row = v * 4, course = std::floor(row);
            float col = u * 2 + (static_cast<int>(course) % 2 ? 0.5f : 0.0f);
            float fx = col - std::floor(col), fy = row - course;
            float joint = std::min({fx, 1 - fx, fy * 0.5f, (1 - fy) * 0.5f});
            float mortar = Smoothstep(0.0f, 0.03f, joint);
            uint32_t id = Hash(static_cast<int>(std::floor(col)), static_cast<int>(course), 71);
            float tone = 0.85f + 0.2f * HashUnit(id) + 0.12f * Fbm(u * 8, v * 8, 73, 4, 8);
            Rgb stone = Rgb8(176, 160, 136) * tone;
            img.At(x, y) = Mix(Rgb8(70, 62, 54), stone, mortar);
        }
    return img;
}

std::vector<PackFile> MakeChapel() {
    const float x0 = -320, x1 = 160, z0 = -260, z1 = 200, top = 450, deck = 233, edge = 40;
    const std::string stone = "death/stone.jpg";
    std::vector<Part> parts;
    Part walls;
    walls.name = "walls";
    walls.material = stone;
    Grid(walls, {x0, 0, z0}, {x1 - x0, 0, 0}, {0, 0, z1 - z0}, 8, 8, 80, {0, 1, 0});      // floor
    Grid(walls, {x0, top, z1}, {x1 - x0, 0, 0}, {0, 0, z0 - z1}, 6, 6, 80, {0, -1, 0});   // ceiling
    Grid(walls, {x0, 0, z1}, {0, 0, z0 - z1}, {0, top, 0}, 8, 7, 80, {1, 0, 0});          // west
    Grid(walls, {x1, 0, z0}, {0, 0, z1 - z0}, {0, top, 0}, 8, 7, 80, {-1, 0, 0});         // east
    Grid(walls, {x1, 0, z0}, {x0 - x1, 0, 0}, {0, top, 0}, 8, 7, 80, {0, 0, 1});          // south
    Grid(walls, {x0, 0, z1}, {x1 - x0, 0, 0}, {0, top, 0}, 8, 7, 80, {0, 0, -1});         // north
    parts.push_back(std::move(walls));
    Part balcony;
    balcony.name = "balcony";
    balcony.material = stone;
    Grid(balcony, {x0, deck, edge}, {x1 - x0, 0, 0}, {0, 0, z1 - edge}, 8, 3, 80, {0, 1, 0});
    Grid(balcony, {x0, deck - 10, z1}, {x1 - x0, 0, 0}, {0, 0, edge - z1}, 8, 3, 80, {0, -1, 0});
    Grid(balcony, {x0, deck - 10, edge}, {x1 - x0, 0, 0}, {0, 10, 0}, 8, 1, 80, {0, 0, -1});
    Grid(balcony, {x0, deck, edge}, {x1 - x0, 0, 0}, {0, 18, 0}, 8, 1, 80, {0, 0, -1});     // railing
    Grid(balcony, {x1, deck, edge + 3}, {x0 - x1, 0, 0}, {0, 18, 0}, 8, 1, 80, {0, 0, 1});
    parts.push_back(std::move(balcony));
    Part pillars;
    pillars.name = "pillars";
    pillars.material = stone;
    for (float px : {-250.0f, -60.0f, 90.0f}) {
        Box(pillars, {px - 12, 0, edge - 26}, {px + 12, top, edge - 2}, 80);
        Box(pillars, {px - 12, 0, z0 + 4}, {px + 12, top, z0 + 28}, 80);
    }
    parts.push_back(std::move(pillars));
    Part altar;
    altar.name = "@altar";
    altar.material = stone;
    Box(altar, {-70, 0, z0 + 30}, {-10, 40, z0 + 60}, 40);
    parts.push_back(std::move(altar));
    Part flames;
    flames.name = "%flames";
    flames.material = "texs/god.jpg";
    for (float fx : {-62.0f, -40.0f, -18.0f}) {
        int a = flames.Add({fx - 2, 40, z0 + 45}, {0, 0, 1}, 0.3f, 1);
        int b = flames.Add({fx + 2, 40, z0 + 45}, {0, 0, 1}, 0.7f, 1);
        int c = flames.Add({fx, 52, z0 + 45}, {0, 0, 1}, 0.5f, 0);
        flames.Tri(a, b, c);
    }
    parts.push_back(std::move(flames));

    auto light = [=](V3 p, V3 n) {
        float under = (p.y < deck - 5 && p.z > edge) ? 0.45f : 1.0f;
        float l = 0.16f;
        l += PointLight(p, n, {-218, 330, 70}, 0.55f, 180);
        l += under * PointLight(p, n, {-185, 170, -110}, 0.6f, 190);
        l += under * PointLight(p, n, {60, 320, -120}, 0.45f, 220);
        l += PointLight(p, n, {-40, 60, z0 + 45}, 0.35f, 90);  // the candles
        return l;
    };
    std::vector<PackFile> files = WriteSet("base/death/death.3ds", "base/death/death8.zub", parts, light, 4.0f);
    files.push_back(Picture("base/death/stone.jpg", PaintStone()));
    return files;
}

// ---------------------------------------------------------------- cave

Image PaintRock() {
    const int size = 256;
    Image img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = (x + 0.5f) / size, v = (y + 0.5f) / size;
            float n = Fbm(u * 6, v * 6, 81, 5, 6);
            float ridge = RidgedFbm(u * 4, v * 4, 83, 4, 4);
            Rgb c = Mix(Rgb8(92, 78, 64), Rgb8(150, 132, 108), 0.5f + 0.5f * n);
            img.At(x, y) = c * (0.75f + 0.4f * ridge);
        }
    return img;
}

std::vector<PackFile> MakeCave() {
    Part tunnel;
    tunnel.name = "cave";
    tunnel.material = "grot/rock.jpg";
    const int rings = 56, sides = 12;
    Loft loft;
    for (int i = 0; i < rings; ++i) {
        float k = static_cast<float>(i) / (rings - 1);
        V3 c = GrottoCentre(k);
        V3 ahead = Norm(GrottoCentre(std::min(1.0f, k + 0.01f)) - GrottoCentre(std::max(0.0f, k - 0.01f)));
        V3 side = Norm(Cross(ahead, {0, 1, 0}));
        V3 up = Cross(side, ahead);
        float r = 62 + 30 * std::sin(k * 17) * std::sin(k * 5 + 1);
        std::vector<V3> ring(sides);
        for (int s = 0; s < sides; ++s) {
            float a = 2 * kPi * s / sides;
            float bump = 1 + 0.22f * GradientNoise(k * 40, s * 0.7f, 91, sides);
            V3 p = c + (side * std::sin(a) * 1.25f + up * std::cos(a)) * (r * bump);
            p.y = std::max(p.y, c.y - 0.55f * r);  // a rough floor
            ring[s] = p;
        }
        loft.rings.push_back(ring);
        loft.centres.push_back(c);
        loft.v.push_back(k * 22);
    }
    loft.capStart = loft.capEnd = true;
    loft.startPole = GrottoCentre(0) - Norm(GrottoCentre(0.02f) - GrottoCentre(0)) * 80;
    loft.endPole = GrottoCentre(1) + Norm(GrottoCentre(1) - GrottoCentre(0.98f)) * 80;
    AddLoft(tunnel, loft, {0, 0, 3, 1}, [](int, int, V3) { return Skin{}; });
    for (V3& n : tunnel.normal) n = -n;  // seen from inside
    auto light = [](V3 p, V3 n) {
        float l = 0.1f;
        for (float k : {0.05f, 0.22f, 0.4f, 0.58f, 0.76f, 0.94f})
            l += PointLight(p, n, GrottoCentre(k) + V3{0, 25, 0}, 0.75f, 110);
        return l * (0.85f + 0.3f * ValueNoise(p.x * 0.05f + p.z * 0.03f, p.y * 0.05f, 97));
    };
    std::vector<PackFile> files = WriteSet("base/grot/grot.3ds", "base/grot/grot8.zub", {tunnel}, light, 6.0f);
    files.push_back(Picture("base/grot/rock.jpg", PaintRock()));
    return files;
}

// ---------------------------------------------------------------- face

// The girl's head, large and close: in raw units the face spans about
// x -2.2..1 and y -2.8..1.3, its front toward +z (the tears run over it).
std::vector<PackFile> MakeFace() {
    Body girl = BuildBody(Figure::Girl, "girl_", "girl/girl.jpg");
    const V3 centre{0, 0.936f * girl.height, 0};
    const float scale = 1.3f;
    const V3 to{-0.6f, -0.75f, -0.3f};
    auto place = [&](Part p, const std::string& name, const std::string& material) {
        p.name = name;
        p.material = material;
        for (V3& v : p.pos) v = (v - centre) * scale + to;
        return p;
    };
    std::vector<Part> parts = {place(girl.parts[1], "head", "girl/girl.jpg"),
                               place(girl.parts[2], "locks", "girl/hair")};
    auto light = [](V3 p, V3 n) {
        float l = 0.22f + PointLight(p, n, {1.8f, 1.5f, 4.0f}, 0.85f, 6) + PointLight(p, n, {-4, -1, 2}, 0.25f, 6);
        (void)p;
        return l;
    };
    return WriteSet("base/pleur/pleur.3ds", "base/pleur/pleur8.zub", parts, light, 0.1f);
}

}  // namespace

std::vector<ModelJob> SetJobs() {
    return {{"base/death/death.3ds", MakeChapel}, {"base/grot/grot.3ds", MakeCave}, {"base/pleur/pleur.3ds", MakeFace}};
}

}  // namespace content::models
