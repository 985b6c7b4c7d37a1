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
    // Indices start at the part's current vertex count, so several grids can be appended to one
    // part; MakeChapel puts six into "walls".
    int first = static_cast<int>(part.pos.size());
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= nu; ++i) {
            V3 p = o + eu * (static_cast<float>(i) / nu) + ev * (static_cast<float>(j) / nv);
            // Texture coordinates count world units, not cells: an edge 480 long with tile 80 runs
            // 0..6 however finely it is split. The normal is taken as passed, not derived from eu
            // and ev, and Bake lights the vertices with it.
            part.Add(p, n, Len(eu) * i / nu / tile, Len(ev) * j / nv / tile);
        }
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            // Vertices lie in rows of nu + 1, so the one above a is a + nu + 1.
            int a = first + j * (nu + 1) + i, b = a + 1, c = a + nu + 1, d = c + 1;
            part.Tri(a, b, c);
            part.Tri(b, d, c);
        }
}

// An axis-aligned box (outward faces), one quad a side.
void Box(Part& part, V3 lo, V3 hi, float tile) {
    // No bottom face is built: the chapel's boxes stand on the floor at y = 0, where it could not
    // be seen.
    V3 d = hi - lo;
    Grid(part, {lo.x, lo.y, hi.z}, {d.x, 0, 0}, {0, d.y, 0}, 1, 2, tile, {0, 0, 1});
    Grid(part, {hi.x, lo.y, lo.z}, {-d.x, 0, 0}, {0, d.y, 0}, 1, 2, tile, {0, 0, -1});
    Grid(part, {lo.x, lo.y, lo.z}, {0, 0, d.z}, {0, d.y, 0}, 1, 2, tile, {-1, 0, 0});
    Grid(part, {hi.x, lo.y, hi.z}, {0, 0, -d.z}, {0, d.y, 0}, 1, 2, tile, {1, 0, 0});
    Grid(part, {lo.x, hi.y, lo.z}, {d.x, 0, 0}, {0, 0, d.z}, 1, 1, tile, {0, 1, 0});
}

// Vertex levels and face pictures of one object.
// A glowing object (no pictures) takes `glowLevel` at every vertex when it
// is not negative.
LightMapObject Bake(const Part& part, const LightFn& light, float texel, bool pictures, float glowLevel = -1) {
    LightMapObject o;
    // A name starting with '@' marks an object that is lit at its vertices only; it returns below
    // before any face is recorded.
    o.vertexLitOnly = !part.name.empty() && part.name[0] == '@';
    // The light function may return more than 1, since it sums several lamps, so levels are
    // clamped here. With the default glowLevel of -1 a glowing object is lit like the rest.
    for (size_t k = 0; k < part.pos.size(); ++k)
        o.vertexLevels.push_back(!pictures && glowLevel >= 0 ? glowLevel
                                                             : std::clamp(light(part.pos[k], part.normal[k]), 0.0f, 1.0f));
    if (o.vertexLitOnly) return o;
    for (const auto& t : part.tris) {
        LightMapFace f;
        V3 a = part.pos[t[0]], b = part.pos[t[1]], c = part.pos[t[2]];
        V3 n = Norm(part.normal[t[0]] + part.normal[t[1]] + part.normal[t[2]]);
        // The longest edge sets the picture size, so a thin sliver is still sampled finely enough
        // along its length.
        float edge = std::max({Len(b - a), Len(c - a), Len(c - b)});
        int size = 0;
        // The size is the smallest power of two whose span covers the longest edge, at most 32.
        // With texel 4, an edge of 60 steps 2, 4, 8, 16 and stops, as 16 * 4 = 64. An edge of 200
        // ends at 32 with wider gaps between samples. An edge of 8 or less keeps size 0.
        if (pictures && edge > 2 * texel) {
            size = 2;
            while (size < 32 && size * texel < edge) size *= 2;
        }
        f.size = size;
        // The picture is a triangle: row l holds size - l texels running from the a-c edge to the
        // b-c edge, and the last row is the single corner c. Size 16 gives 136 texels. Size 0
        // skips the loop, so size - 1 is never zero here.
        for (int l = 0; l < size; ++l)
            for (int j = 0; j < size - l; ++j) {
                // The last row has one texel, and without the test its position would be 0 / 0.
                float fj = size - l - 1 > 0 ? static_cast<float>(j) / (size - l - 1) : 0;
                float fl = static_cast<float>(l) / (size - 1);
                V3 p = Lerp(Lerp(a, b, fj), c, fl);
                // Smooth shading across the face: the corners' normals blended.
                V3 np = Norm(part.normal[t[0]] * ((1 - fj) * (1 - fl)) + part.normal[t[1]] * (fj * (1 - fl)) +
                             part.normal[t[2]] * fl);
                // Where the corner normals blend to one that points away from the face's average
                // normal, that average is used, so such a texel is not lit from behind.
                float g = std::clamp(light(p, Dot(np, n) > 0 ? np : n), 0.0f, 1.0f);
                f.texels.push_back(static_cast<uint8_t>(std::lround(g * 255)));
            }
        // Faces without a picture are stored too, which keeps o.faces in step with part.tris,
        // index for index.
        o.faces.push_back(std::move(f));
    }
    return o;
}

// Builds the mesh and its light maps from the same parts in one pass, so object i of the model and
// entry i of the light maps describe the same part. Vertices go through ToShow for the model,
// while light is evaluated on the untransformed positions; lamps are therefore placed in the
// builders' own coordinates.
std::vector<PackFile> WriteSet(const std::string& model, const std::string& maps, const std::vector<Part>& parts,
                               const LightFn& light, float texel, float glowLevel = -1) {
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
        // Exactly one leading '%' followed by something else marks a glowing object, such as
        // "%flames" or "%lamps". It gets no face pictures, only vertex levels.
        const bool glow = p.name.size() > 1 && p.name[0] == '%' && p.name[1] != '%';
        lit.push_back(Bake(p, light, texel, !glow, glowLevel));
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

// A quarter of the power arrives whatever way the surface faces, so sides turned away are not
// black. The distance term halves the light at `reach`: a surface facing a lamp of power 0.6 from
// exactly that far receives 0.3. Nothing blocks this light; callers add any shade themselves.
float PointLight(V3 p, V3 n, V3 at, float power, float reach) {
    V3 d = at - p;
    float dist = Len(d);
    // The lower bound on the distance avoids dividing by zero for a point lying on the lamp.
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
            // Blocks are half a picture wide and a quarter high, 128 by 64 pixels.
            float col = u * 2 + (static_cast<int>(course) % 2 ? 0.5f : 0.0f);
            float fx = col - std::floor(col), fy = row - course;
            // fx and fy are fractions of a block, which is twice as wide as high, so the vertical
            // distance is halved to give joints of equal thickness. The mortar fades out at 0.03,
            // about 4 pixels, in both directions.
            float joint = std::min({fx, 1 - fx, fy * 0.5f, (1 - fy) * 0.5f});
            float mortar = Smoothstep(0.0f, 0.03f, joint);
            // The hash takes whole block coordinates, so the tone is constant inside a block and
            // changes from one block to the next.
            uint32_t id = Hash(static_cast<int>(std::floor(col)), static_cast<int>(course), 71);
            float tone = 0.85f + 0.2f * HashUnit(id) + 0.12f * Fbm(u * 8, v * 8, 73, 4, 8);
            Rgb stone = Rgb8(176, 160, 136) * tone;
            img.At(x, y) = Mix(Rgb8(70, 62, 54), stone, mortar);
        }
    return img;
}

std::vector<PackFile> MakeChapel() {
    // The room spans x0..x1 and z0..z1 with the ceiling at `top`. The balcony fills z from `edge`
    // to z1, its walking surface at height `deck`.
    const float x0 = -320, x1 = 160, z0 = -260, z1 = 200, top = 450, deck = 233, edge = 40;
    const std::string stone = "death/stone.jpg";
    std::vector<Part> parts;
    Part walls;
    walls.name = "walls";
    walls.material = stone;
    // The normals of the shell point into the room, because it is seen and lit from inside.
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
    // The front of the slab, 10 units high, joins the underside at deck - 10 to the walking
    // surface.
    Grid(balcony, {x0, deck - 10, edge}, {x1 - x0, 0, 0}, {0, 10, 0}, 8, 1, 80, {0, 0, -1});
    Grid(balcony, {x0, deck, edge}, {x1 - x0, 0, 0}, {0, 18, 0}, 8, 1, 80, {0, 0, -1});     // railing
    // The railing's inner face, 3 units behind the outer one, so that it also shows and is lit
    // from the balcony.
    Grid(balcony, {x1, deck, edge + 3}, {x0 - x1, 0, 0}, {0, 18, 0}, 8, 1, 80, {0, 0, 1});
    parts.push_back(std::move(balcony));
    Part pillars;
    pillars.name = "pillars";
    pillars.material = stone;
    for (float px : {-250.0f, -60.0f, 90.0f}) {
        // One row of pillars stands just in front of the balcony, z 14 to 38, and the other near
        // the south wall. Both reach from floor to ceiling.
        Box(pillars, {px - 12, 0, edge - 26}, {px + 12, top, edge - 2}, 80);
        Box(pillars, {px - 12, 0, z0 + 4}, {px + 12, top, z0 + 28}, 80);
    }
    parts.push_back(std::move(pillars));
    Part altar;
    // The leading '@' makes Bake light the altar by its vertices alone, without face pictures.
    altar.name = "@altar";
    altar.material = stone;
    Box(altar, {-70, 0, z0 + 30}, {-10, 40, z0 + 60}, 40);
    parts.push_back(std::move(altar));
    Part flames;
    flames.name = "%flames";
    flames.material = "texs/god.jpg";
    // Three flames rise from the altar's top at y = 40, in the middle of its depth and 22 units
    // apart. The candle light below sits at the same x and z as the middle one, up to the altar's
    // centre at x = -40.
    for (float fx : {-62.0f, -40.0f, -18.0f}) {
        int a = flames.Add({fx - 2, 40, z0 + 45}, {0, 0, 1}, 0.3f, 1);
        int b = flames.Add({fx + 2, 40, z0 + 45}, {0, 0, 1}, 0.7f, 1);
        int c = flames.Add({fx, 52, z0 + 45}, {0, 0, 1}, 0.5f, 0);
        flames.Tri(a, b, c);
    }
    parts.push_back(std::move(flames));

    auto light = [=](V3 p, V3 n) {
        // PointLight knows no shadows, so this stands in for the shade of the balcony. Points
        // below 228 and behind its front edge get 45 percent of the two lamps over the main floor.
        // The slab's underside at 223 is dimmed, its top at 233 is not. The lamp above the balcony
        // and the candles are not scaled.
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
    // Layered rock: bands of harder and softer stone around the tunnel (u
    // runs around it, so the strata lie level along the walls), broken by a
    // few cracks, with dark soft seams, grit and pale mineral streaks.
    const int size = 512;
    const int bands = 9;
    Image img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = (x + 0.5f) / size, v = (y + 0.5f) / size;
            // Strata: band index from a warped coordinate across the picture.
            float warp = 0.6f * Fbm(u * 2, v * 2, 301, 3, 2) + 0.15f * Fbm(u * 10, v * 10, 302, 2, 10);
            // The warp bends the band borders, so a band is not a straight stripe. It can also
            // push w below 0 or past the last band.
            float w = u * bands + warp;
            float band = std::floor(w), t = w - band;
            // Wraps the band index into 0..8, so the strata continue across the picture's left and
            // right edges: band 9 becomes 0. Adding `bands` before the second remainder handles
            // negatives, as -1 % 9 is -1 in C++ and must become 8.
            int id = ((static_cast<int>(band) % bands) + bands) % bands;
            // One hardness for the whole band; it steers the brightness, the ochre share, the lip
            // and the streaks, so these change together from layer to layer.
            float hard = HashUnit(Hash(id, 0, 303));
            // Soft dark layers at the band edges, a bright lip on the hard ones.
            float seam = Smoothstep(0.0f, 0.12f, t) * Smoothstep(1.0f, 0.88f, t);
            float lip = std::exp(-((t - 0.16f) * (t - 0.16f)) / 0.002f);
            // Grain inside each band, stretched along the strata.
            float grain = FbmXY(u * 48, v * 12, 304 + id, 4, 48, 12);
            float lumps = Fbm(u * 5, v * 5, 305, 4, 5);
            // Cracks: a few block edges and fine ridged fissures.
            CellSample cell = Worley(u * 3 + 0.4f * warp, v * 3, 306, 3);
            // The difference between the second nearest and the nearest cell distance is zero on
            // the border between two cells, so small values trace the cracks. The noise frays that
            // line.
            float edge = cell.second - cell.distance + 0.08f * Fbm(u * 16, v * 16, 309, 2, 16);
            // The second factor is a slow noise that switches the crack off in places, leaving
            // broken pieces instead of a closed net of cells.
            float crack = Smoothstep(0.035f, 0.005f, edge) * Smoothstep(0.1f, 0.4f, Fbm(u * 4, v * 4, 310, 2, 4) + 0.3f);
            float fissure = std::pow(RidgedFbm(u * 6, v * 6, 307, 4, 6), 8.0f);
            float blockTone = 0.9f + 0.2f * HashUnit(cell.id);
            Rgb dark = Rgb8(40, 34, 31), mid = Rgb8(122, 110, 96), ochre = Rgb8(176, 132, 84);
            Rgb c = Mix(dark, mid, Clamp01(0.45f + 0.3f * hard + 0.45f * lumps));
            c = Mix(c, ochre, Clamp01(0.5f * hard - 0.1f + 0.6f * lumps) * 0.8f);
            float mottle = Fbm(u * 3, v * 3, 311, 4, 3);
            c = c * (blockTone * (0.72f + 0.28f * seam) * (1 + 0.3f * grain) * (1 + 0.3f * lip * hard) * (1 + 0.35f * mottle));
            // Mineral streaks running down the rock.
            float streak = std::pow(Clamp01(0.5f + 0.5f * FbmXY(u * 40, v * 3, 308, 3, 40, 3)), 5.0f);
            c = Mix(c, Rgb8(200, 190, 170), 0.4f * streak * hard);
            // Taking the larger of crack and fissure, not their sum, keeps crossings from
            // darkening twice: at most 70 percent of the colour is removed.
            c = c * (1 - 0.7f * std::max(crack, Clamp01(fissure * 1.3f)));
            img.At(x, y) = c;
        }
    return img;
}

// A lamp's glow, added onto the frame: a white-hot core in a wide orange
// halo, black well before the edge.
Image PaintLamp() {
    const int size = 128;
    Image img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float dx = (x + 0.5f) / size * 2 - 1, dy = (y + 0.5f) / size * 2 - 1;
            float r = std::sqrt(dx * dx + dy * dy);
            float core = std::exp(-(r * r) / 0.03f);
            // The halo reaches zero at r = 1 / 1.1, about 0.91, before the nearest edge at r = 1.
            // As the picture is added to the frame, any light left at the border would show the
            // outline of the square.
            float halo = std::pow(Clamp01(1 - r * 1.1f), 2.4f);
            img.At(x, y) = Rgb8(255, 246, 214) * core + Rgb8(255, 140, 50) * (0.6f * halo);
        }
    return img;
}

// The tunnel's frame at k: along it, across it (level) and up.
struct TunnelFrame {
    V3 centre, ahead, side, up;
    float radius;
};

TunnelFrame FrameAt(float k) {
    TunnelFrame f;
    f.centre = GrottoCentre(k);
    // The direction comes from two points 0.01 either side of k. At the ends the clamp makes it
    // one-sided, so k = 0 and k = 1 still get a valid direction.
    f.ahead = Norm(GrottoCentre(std::min(1.0f, k + 0.01f)) - GrottoCentre(std::max(0.0f, k - 0.01f)));
    // Crossing with the world's up keeps `side` level. This needs a tunnel that never runs
    // straight up or down, where the product would vanish.
    f.side = Norm(Cross(f.ahead, {0, 1, 0}));
    f.up = Cross(f.side, f.ahead);
    f.radius = GrottoRadius(k);
    return f;
}

// Where points sit in the tunnel: the centre line sampled densely, and how
// far out a point lies relative to the nominal wall (or floor) in its
// direction: 1 on it, more in a recess, less inside the tunnel.
class TunnelLine {
public:
    static constexpr int kSamples = 1200;
    TunnelLine() {
        // Sample i stands for k = i / 1199, so both ends of the tunnel are included.
        for (int i = 0; i < kSamples; ++i) frames_.push_back(FrameAt(static_cast<float>(i) / (kSamples - 1)));
    }
    int Nearest(V3 p, int from, int to) const {
        // Callers may pass a range that runs past either end; it is cut to valid samples here.
        from = std::clamp(from, 0, kSamples - 1);
        to = std::clamp(to, 0, kSamples - 1);
        int best = from;
        float bestD = 1e30f;
        for (int i = from; i <= to; ++i) {
            V3 d = p - frames_[i].centre;
            float dd = Dot(d, d);
            if (dd < bestD) {
                bestD = dd;
                best = i;
            }
        }
        return best;
    }
    int Nearest(V3 p) const {
        int coarse = 0;
        float bestD = 1e30f;
        // Two stages instead of 1200 tests: every 8th sample first, 150 in all, then at most 25
        // around the best. The margin of 12 exceeds the step of 8, so the samples on both sides of
        // the coarse winner are covered, and from 1192 it still reaches the last one, 1199.
        for (int i = 0; i < kSamples; i += 8) {
            V3 d = p - frames_[i].centre;
            float dd = Dot(d, d);
            if (dd < bestD) {
                bestD = dd;
                coarse = i;
            }
        }
        return Nearest(p, coarse - 12, coarse + 12);
    }
    float Outward(V3 p, int i) const {
        const TunnelFrame& f = frames_[i];
        V3 d = p - f.centre;
        // Offsets are scaled by the ellipse's half axes, so e is 1 on the nominal wall in any
        // direction. The offset along the tunnel is ignored; i should therefore be the sample
        // nearest to p.
        float s = Dot(d, f.side) / (1.25f * f.radius), u = Dot(d, f.up) / f.radius;
        float e = std::sqrt(s * s + u * u);
        // A point on the centre line has no direction to measure along, so it counts as fully
        // inside.
        if (e < 1e-4f) return 0;
        float wall = 1;
        // Below the centre the floor at u = -0.5 may come before the ellipse. Straight down at u =
        // -0.25, e is 0.25 and the wall lies at 0.5, giving 0.5; at u = -0.5 the result is 1, on
        // the floor.
        if (u < 0) wall = std::min(wall, 0.5f * e / -u);  // the floor cuts the ellipse
        return e / wall;
    }

private:
    std::vector<TunnelFrame> frames_;
};

// A rock that can shade a light: a capsule from a to b.
struct Rod {
    V3 a, b;
    float radius;
};

float SegmentDistance(V3 p, V3 a, V3 b) {
    V3 ab = b - a;
    // Clamping t to the segment gives the rod round ends. The lower bound on the squared length
    // guards against a and b being the same point.
    float t = std::clamp(Dot(p - a, ab) / std::max(Dot(ab, ab), 1e-6f), 0.0f, 1.0f);
    return Len(p - (a + ab * t));
}

// Normals from the surface itself (area-weighted face normals), kept on
// the side the builder's normals point to.
void SurfaceNormals(Part& part, size_t first) {
    // Sums are kept for the whole part, but only vertices from `first` on are rewritten, so spires
    // added earlier keep their normals.
    std::vector<V3> sum(part.pos.size());
    for (const auto& t : part.tris) {
        // The product's length is twice the triangle's area, and leaving it unnormalised is what
        // gives larger faces more weight.
        V3 n = Cross(part.pos[t[1]] - part.pos[t[0]], part.pos[t[2]] - part.pos[t[0]]);
        for (uint16_t k : t) sum[k] = sum[k] + n;
    }
    for (size_t k = first; k < part.pos.size(); ++k) {
        V3 n = Norm(sum[k]);
        // Only the side is taken from the old normal, so it must already point the right way when
        // this runs.
        part.normal[k] = Dot(n, part.normal[k]) < 0 ? -n : n;
    }
}

// A rock spire along `from`..`to` with the radius profile `radius(s)`;
// texture u follows the length (the strata ring it), v runs around.
void AddSpire(Part& part, V3 from, V3 to, int rings, int sides, uint32_t seed,
              const std::function<float(float)>& radius) {
    V3 axis = Norm(to - from);
    // For a nearly vertical axis, as the pillars and spires have, the product with the world's up
    // would be close to zero, so x is used instead.
    V3 front = Norm(Cross(axis, std::fabs(axis.y) > 0.9f ? V3{1, 0, 0} : V3{0, 1, 0}));
    V3 across = Cross(axis, front);
    Loft loft;
    const float length = Len(to - from);
    for (int i = 0; i < rings; ++i) {
        // Rings sit at the middle of their slices and leave both ends free for the poles at `from`
        // and `to`: with 5 rings, s runs 0.1, 0.3 up to 0.9.
        float s = (i + 0.5f) / rings;
        V3 c = Lerp(from, to, s);
        std::vector<V3> ring(sides);
        for (int k = 0; k < sides; ++k) {
            float a = 2 * kPi * k / sides;
            float bump = 1 + 0.2f * GradientNoiseXY(s * 4, k * 4.0f / sides, seed, 1000, 4);
            ring[k] = c + (across * std::sin(a) + front * std::cos(a)) * (radius(s) * bump);
        }
        loft.rings.push_back(ring);
        loft.centres.push_back(c);
        // 72 units of rock take one repeat of the texture; `around` below uses the same measure on
        // the girth at half length.
        loft.v.push_back(s * length / 72);
    }
    loft.capStart = loft.capEnd = true;
    loft.startPole = from;
    loft.endPole = to;
    const size_t first = part.pos.size();
    const float around = 2 * kPi * radius(0.5f) / 72;
    AddLoft(part, loft, {0, 0, around, 1}, [](int, int, V3) { return Skin{}; });
    // Only the vertices just added are swapped, so `first` has to be read before AddLoft. A second
    // swap on older ones would undo theirs.
    for (size_t k = first; k < part.pos.size(); ++k) std::swap(part.uv[k].u, part.uv[k].v);
    SurfaceNormals(part, first);
}

// A glowing lamp: three crossed squares of a warm spark.
void AddGlow(Part& part, V3 at, float size) {
    // The squares lie in the three coordinate planes, so the glow shows some area from whatever
    // direction it is seen. `size` is half a square's side.
    const V3 axes[3][2] = {{{1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 1}}};
    for (const auto& ax : axes) {
        V3 e1 = ax[0] * size, e2 = ax[1] * size, n = Cross(ax[0], ax[1]);
        int a = part.Add(at - e1 - e2, n, 0, 1), b = part.Add(at + e1 - e2, n, 1, 1);
        int c = part.Add(at + e1 + e2, n, 1, 0), d = part.Add(at - e1 + e2, n, 0, 0);
        part.Tri(a, b, c);
        part.Tri(a, c, d);
    }
}

struct Lamp {
    V3 at;
    float power, reach;
    // Lets the shadow test estimate which stretch of the tunnel a point between surface and lamp
    // belongs to.
    int index;  // on the tunnel line
};

std::vector<PackFile> MakeCave() {
    const TunnelLine line;
    Part tunnel;
    tunnel.name = "cave";
    tunnel.material = "grot/rock.jpg";
    const int rings = 150, sides = 20;
    Loft loft;
    for (int i = 0; i < rings; ++i) {
        float k = static_cast<float>(i) / (rings - 1);
        TunnelFrame f = FrameAt(k);
        const float r = f.radius;
        std::vector<V3> ring(sides);
        for (int s = 0; s < sides; ++s) {
            float a = 2 * kPi * s / sides;
            float y = static_cast<float>(s) / sides;
            float bump = 1 + 0.13f * GradientNoiseXY(k * 46, y * 6, 91, 1000, 6) +
                         0.06f * GradientNoiseXY(k * 130, y * 14, 92, 1000, 14);
            // The vault hangs lower and rougher in places.
            float c = std::cos(a);
            // Angle 0 is the top of the ring, so c > 0 is the upper half. The square makes the
            // extra roughness fade to nothing at mid height, without a step.
            if (c > 0) bump += 0.1f * c * c * GradientNoiseXY(k * 70, y * 10, 93, 1000, 10);
            V3 p = f.centre + (f.side * (std::sin(a) * 1.25f) + f.up * c) * (r * bump);
            float floor = f.centre.y - 0.5f * r + 2.5f * GradientNoiseXY(k * 90, y * 8, 94, 1000, 8);
            // Lifting points to the floor height flattens the bottom of the ring; its vertices
            // keep their count and order, which the loft needs.
            p.y = std::max(p.y, floor);
            ring[s] = p;
        }
        loft.rings.push_back(ring);
        loft.centres.push_back(f.centre);
        loft.v.push_back(k * 22);
    }
    // The far end closes in a rounded chamber wall, a few rings narrowing
    // toward a small pole, so that its texture is not pinched into streaks.
    {
        const TunnelFrame f = FrameAt(1);
        // A copy, not a reference: the push_back below can move the rings in memory.
        const std::vector<V3> last = loft.rings.back();
        const float depth = 0.9f * f.radius;
        for (int j = 1; j <= 5; ++j) {
            // The angle grows in steps of 15 degrees from 15 to 75. Rings shrink with its cosine
            // while they advance with its sine, tracing a quarter ellipse that the pole at 0.9
            // radius completes at 90 degrees.
            float a = 0.5f * kPi * j / 6;
            V3 c = f.centre + f.ahead * (depth * std::sin(a));
            std::vector<V3> ring(sides);
            for (int s = 0; s < sides; ++s) ring[s] = c + (last[s] - f.centre) * std::cos(a);
            loft.rings.push_back(ring);
            loft.centres.push_back(f.centre);
            loft.v.push_back(22 + depth * std::sin(a) / 77);
        }
    }
    loft.capStart = loft.capEnd = true;
    loft.startPole = GrottoCentre(0) - FrameAt(0).ahead * 70;
    loft.endPole = GrottoCentre(1) + FrameAt(1).ahead * (0.9f * GrottoRadius(1));
    AddLoft(tunnel, loft, {0, 0, 6, 1}, [](int, int, V3) { return Skin{}; });
    {
        // The end wall takes its texture straight on, not pinched around
        // the pole: blended in over the first two narrowing rings.
        const TunnelFrame f = FrameAt(1);
        // The lofted mesh is read as 21 vertices per ring, so the first narrowing ring starts at
        // 150 * 21 = 3150. A change to `rings` or `sides` carries through, but the number of
        // narrowing rings is repeated here as 5.
        for (size_t k = static_cast<size_t>(rings) * (sides + 1); k < tunnel.pos.size(); ++k) {
            // Beyond the rings only the very last vertex is remapped, which relies on AddLoft
            // writing the end pole last.
            if (k >= static_cast<size_t>(rings + 5) * (sides + 1) && k + 1 != tunnel.pos.size()) continue;
            const int j = static_cast<int>(k / (sides + 1)) - rings;  // 0 on the first narrowing ring
            const float w = j == 0 ? 0.3f : (j == 1 ? 0.7f : 1.0f);
            V3 d = tunnel.pos[k] - f.centre;
            MeshTexCoord flat{3 + Dot(d, f.side) / 72, 22.5f + Dot(d, f.up) / 72};
            tunnel.uv[k] = {tunnel.uv[k].u + (flat.u - tunnel.uv[k].u) * w, tunnel.uv[k].v + (flat.v - tunnel.uv[k].v) * w};
        }
    }
    // This has to come before SurfaceNormals, which keeps the side these normals point to;
    // otherwise the walls would be lit as if seen from outside.
    for (V3& n : tunnel.normal) n = -n;  // seen from inside
    SurfaceNormals(tunnel, 0);

    // Pillars where the tunnel widens, spires hanging from the vault and
    // rising from the floor along the walls.
    Part rocks;
    rocks.name = "rocks";
    rocks.material = "grot/rock.jpg";
    std::vector<Rod> rods;
    int n = 0;
    for (float k : {0.135f, 0.305f, 0.47f, 0.555f, 0.715f, 0.86f}) {
        TunnelFrame f = FrameAt(k);
        // Pillars alternate between left and right, 62 percent of the way to the wall, which
        // leaves the middle of the tunnel open.
        const float r = f.radius, side = (n++ % 2 ? 1.0f : -1.0f) * 0.62f * 1.25f * r;
        V3 base = f.centre + f.side * side;
        // Both ends are sunk into the rock: the foot 6 units below the nominal floor, the head at
        // 0.95 radius, where the nominal vault at this offset is only about 0.78 high.
        V3 from{base.x, f.centre.y - 0.5f * r - 6, base.z}, to{base.x, f.centre.y + 0.95f * r, base.z};
        const float r0 = 0.13f * r;
        AddSpire(rocks, from, to, 12, 12, 400 + n, [r0](float s) {
            // e is 0 at mid height and 1 at both ends, so the pillar flares from r0 to 2.6 r0
            // where it meets floor and vault.
            float e = std::fabs(2 * s - 1);
            return r0 * (1 + 1.6f * e * e * e);
        });
        rods.push_back({from, to, r0 * 1.1f});
    }
    // A fixed seed gives the same spires on every run. Both loops draw from this one sequence, so
    // adding, removing or moving a draw rearranges whatever comes after it, including the floor
    // spires.
    Rng rng(411);
    for (int j = 0; j < 46; ++j) {
        float k = rng.Range(0.03f, 0.97f);
        TunnelFrame f = FrameAt(k);
        const float r = f.radius;
        float a = rng.Range(-0.75f, 0.75f);
        V3 root = f.centre + (f.side * (std::sin(a) * 1.25f) + f.up * std::cos(a)) * (r * 0.97f);
        float length = r * rng.Range(0.15f, 0.4f);
        // Keeps tips at least 0.3 radius above the centre line, clear of the flight. In a level
        // stretch the longest spire, 0.4 radius, just fits even at the outermost angle; the limit
        // bites where the tunnel slopes.
        length = std::min(length, root.y - (f.centre.y + 0.3f * r));
        if (length < 6) continue;
        const float r0 = length * rng.Range(0.14f, 0.22f);
        // The root starts 8 units up inside the rock, so no gap shows where the rough vault
        // recedes.
        V3 top = root + V3{0, 8, 0}, tip = root - V3{0, length, 0};
        // The radius falls from 1.26 r0 at the root to 0.04 r0 at the tip.
        AddSpire(rocks, top, tip, 5, 8, 500 + j, [r0](float s) { return r0 * (1.05f - s) * (0.8f + 0.4f * (1 - s)); });
        rods.push_back({top, tip, r0 * 0.5f});
    }
    for (int j = 0; j < 18; ++j) {
        float k = rng.Range(0.04f, 0.96f);
        TunnelFrame f = FrameAt(k);
        const float r = f.radius;
        float across = (rng.Unit() < 0.5f ? -1.0f : 1.0f) * rng.Range(0.55f, 0.8f) * 1.25f * r;
        V3 foot = f.centre + f.side * across;
        foot.y = f.centre.y - 0.5f * r - 4;
        float height = r * rng.Range(0.15f, 0.38f);
        const float r0 = height * rng.Range(0.22f, 0.32f);
        // The foot is sunk 4 units below the nominal floor, and the added 4 makes `height` count
        // from the floor itself.
        V3 tip = foot + V3{0, height + 4, 0};
        AddSpire(rocks, foot, tip, 5, 8, 600 + j, [r0](float s) { return r0 * (1.05f - s) * (0.8f + 0.4f * (1 - s)); });
        rods.push_back({foot, tip, r0 * 0.5f});
    }

    // Warm lamps along the walls, some high, some low like braziers, and a
    // bright chamber at the far end; each shows as a glow.
    Part glows;
    glows.name = "%lamps";
    glows.material = "grot/lamp.jpg";
    std::vector<Lamp> lamps;
    n = 0;
    for (float k : {0.03f, 0.105f, 0.18f, 0.255f, 0.33f, 0.405f, 0.48f, 0.55f, 0.625f, 0.7f, 0.775f, 0.85f, 0.925f}) {
        TunnelFrame f = FrameAt(k);
        const float r = f.radius;
        const bool low = n % 3 == 2;
        // Angles count from the top of the vault: 1.35 is a little above mid height, 2.2 well
        // below it. Every third lamp is low, and the sides alternate.
        const float a = (n % 2 ? 1.0f : -1.0f) * (low ? 2.2f : 1.35f);
        ++n;
        V3 at = f.centre + (f.side * (std::sin(a) * 1.25f) + f.up * std::cos(a)) * (r * 0.78f);
        // Holds a low lamp at least 8 units over the nominal floor. With a radius of 100 in a
        // level stretch it would hang 46 below the centre and is raised to 42 below.
        if (low) at.y = std::max(at.y, f.centre.y - 0.5f * r + 8);
        lamps.push_back({at, 1.05f, r + 24, line.Nearest(at)});
        AddGlow(glows, at, 9);
    }
    {
        V3 at = GrottoCentre(0.985f) + V3{0, 10, 0};
        lamps.push_back({at, 1.2f, 130, line.Nearest(at)});
        AddGlow(glows, at, 22);
    }

    // Walks from the surface point to the lamp in 17 inner steps and multiplies the visibility
    // down wherever the line leaves the tunnel or passes a rod. It returns 1 for a free view and
    // stops early once almost nothing is left.
    auto shadow = [&](V3 p, float out, int ip, const Lamp& lamp) {
        const int steps = 18;
        float vis = 1;
        // The tunnel bends, so the true nearest sample can differ from the linear guess; the
        // window widens with the distance between point and lamp along the line.
        const int window = std::abs(lamp.index - ip) / 2 + 30;
        for (int j = 1; j < steps && vis > 0.01f; ++j) {
            float s = static_cast<float>(j) / steps;
            V3 q = Lerp(p, lamp.at, s);
            int guess = ip + static_cast<int>((lamp.index - ip) * s);
            float e = line.Outward(q, line.Nearest(q, guess - window, guess + window));
            // A point in a recess lies outside the nominal wall and would shade itself. The
            // allowance starts near its own depth and shrinks toward the lamp: for `out` = 1.2 it
            // goes from about 1.30 down to 1.04.
            float allow = 1.04f + std::max(0.0f, out - 1.0f) * (1 - s) * 1.3f;
            // Visibility falls from 1 to 0 over 0.08 beyond the allowance instead of at once,
            // which softens the shadow's edge.
            vis *= Clamp01((allow + 0.08f - e) / 0.08f);
            for (const Rod& rod : rods) {
                float d = SegmentDistance(q, rod.a, rod.b);
                // A rod blocks fully within 0.8 of its radius and not at all from 1.4 on; at 1.1
                // half the light passes.
                if (d < rod.radius * 1.4f) vis *= Clamp01((d - rod.radius * 0.8f) / (rod.radius * 0.6f));
            }
        }
        return vis;
    };
    auto light = [&](V3 p, V3 nrm) {
        const int ip = line.Nearest(p);
        const float out = line.Outward(p, ip);
        float l = 0.05f;
        for (const Lamp& lamp : lamps) {
            V3 d = lamp.at - p;
            float dist = Len(d);
            if (dist > 3.2f * lamp.reach) continue;
            float facing = Dot(nrm, d * (1 / std::max(dist, 1e-3f)));
            if (facing <= 0) continue;
            // The second factor is 1 up to a fifth of the cut-off distance and then sinks evenly
            // to 0 at 3.2 reaches, so the `continue` above leaves no visible rim.
            float fall = lamp.power / (1 + (dist / lamp.reach) * (dist / lamp.reach)) *
                         Clamp01(1.25f - dist / (3.2f * lamp.reach) * 1.25f);
            float add = fall * (0.1f + 0.9f * facing);
            // Contributions below about one step of an 8-bit level are dropped before the costly
            // shadow walk.
            if (add < 0.004f) continue;
            l += add * shadow(p, out, ip, lamp);
        }
        // Recesses stay dark, ledges catch the light.
        float recess = std::clamp(1 - 2.2f * (out - 1), 0.35f, 1.15f);
        // A point 10 percent outside the nominal wall keeps 0.78 of its light; one 10 percent
        // inside hits the upper limit of 1.15.
        return l * recess * (0.9f + 0.2f * ValueNoise(p.x * 0.06f + p.z * 0.04f, p.y * 0.06f, 97));
    };
    std::vector<PackFile> files =
        WriteSet("base/grot/grot.3ds", "base/grot/grot8.zub", {tunnel, rocks, glows}, light, 4.0f, 0.85f);
    files.push_back(Picture("base/grot/rock.jpg", PaintRock()));
    files.push_back(Picture("base/grot/lamp.jpg", PaintLamp()));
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
    // Takes the part by value, so the body stays as built. Moving and evenly scaling a mesh leaves
    // directions alone, which is why the normals need no change. The point `centre` lands on `to`.
    auto place = [&](Part p, const std::string& name, const std::string& material) {
        p.name = name;
        p.material = material;
        for (V3& v : p.pos) v = (v - centre) * scale + to;
        return p;
    };
    std::vector<Part> parts = {place(girl.parts[1], "head", "girl/girl.jpg"),
                               place(girl.parts[2], "locks", "girl/hair")};
    auto light = [](V3 p, V3 n) {
        // Both lamps stand on the +z side, in the coordinates after `place`, a strong one in front
        // and a weak one to fill the other side.
        float l = 0.22f + PointLight(p, n, {1.8f, 1.5f, 4.0f}, 0.85f, 6) + PointLight(p, n, {-4, -1, 2}, 0.25f, 6);
        (void)p;
        return l;
    };
    // The head is only a few units across, so the texel is 0.1 here against 4 in the large sets;
    // an edge of 0.5 gets a picture of size 8.
    return WriteSet("base/pleur/pleur.3ds", "base/pleur/pleur8.zub", parts, light, 0.1f);
}

}  // namespace

std::vector<ModelJob> SetJobs() {
    // The path names only the model; the builder run for it also returns the light maps and, for
    // the chapel and the cave, the pictures.
    return {{"base/death/death.3ds", MakeChapel}, {"base/grot/grot.3ds", MakeCave}, {"base/pleur/pleur.3ds", MakeFace}};
}

}  // namespace content::models
