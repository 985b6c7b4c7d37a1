/*
 * Builds the 3D models scattered over a terrain world, from trees and undergrowth to rocks, glows
 * and lamps, each with the soft spheres that block the sun for it. A maker fills one or more
 * ObjectBuilders with tubes, lumps and textured cards around a local origin at ground level, then
 * Finish gathers them into an ObjectKind. Variation comes from the seed alone, so the same
 * arguments rebuild the same shape. Where an Rng is used its draws are consumed in sequence, so
 * adding or removing one changes everything drawn after it.
 */
#include "content/WorldObjects.h"

#include <algorithm>
#include <cmath>

#include "content/Noise.h"

namespace content::worlds {

using models::Cross;
using models::Norm;
using models::UvRect;

models::UvRect Uv(int quarter) {
    const QuarterUv q = Quarter(quarter);
    return {q.u0, q.v0, q.u1, q.v1};
}

namespace {

// Takes the objects out of the builders in the order given and skips empty ones, so the parts must
// be complete by now and are spent afterwards. Casters stay relative to the model's origin, as
// PlacedCasters later moves them.
ObjectKind Finish(const std::string& file, std::vector<ObjectBuilder*> parts, std::vector<Caster> casters) {
    ObjectKind kind;
    kind.file = file;
    for (ObjectBuilder* p : parts)
        if (!p->Empty()) kind.model.objects.push_back(p->Take());
    kind.casters = std::move(casters);
    return kind;
}

// Unit vector in the ground plane, turning from +x at angle 0 to +z at a quarter turn.
V3 Around(float angle) { return {std::cos(angle), 0, std::sin(angle)}; }

// A card hanging from `base` out to `tip`, `halfWidth` to each side of the
// line at the base and `tipWidth` times that at the tip, turned about it by
// `roll`; the picture's left edge at the base.
void Branch(ObjectBuilder& b, V3 base, V3 tip, float halfWidth, float roll, UvRect uv, float tipWidth = 1.0f) {
    // The line must have length and must not be vertical: the cross product with the up axis would
    // vanish and leave no side direction.
    const V3 along = Norm(tip - base);
    V3 side = Norm(Cross({0, 1, 0}, along));
    const V3 up = Cross(along, side);
    // Both vectors are perpendicular to the line, so this turns the card about its own axis
    // without moving either end.
    side = side * std::cos(roll) + up * std::sin(roll);
    const float w1 = halfWidth * tipWidth;
    b.Quad(base - side * halfWidth, tip - side * w1, tip + side * w1, base + side * halfWidth, uv);
}

}  // namespace

ObjectKind MakeConifer(const std::string& file, uint32_t seed, float height, float radius, const TreeMaterials& m,
                       int frond) {
    Rng rng(seed);
    ObjectBuilder trunk("trunk", m.bark);
    // The foot starts 4 units below the origin so that no gap shows where the ground dips. The
    // bark uses only the left half of its picture.
    trunk.Tube({0, -4, 0}, {0, height * 0.97f, 0}, height * 0.028f, height * 0.004f, 6, 3, height / 70, {0, 0, 0.5f, 1});
    ObjectBuilder leaves("%%needles", m.foliage);
    const UvRect uv = Uv(frond);
    const int tiers = 7 + rng.Below(2);
    for (int t = 0; t < tiers; ++t) {
        // Runs from 0 at the lowest tier to exactly 1 at the highest; the 7 in the tier count
        // keeps the divisor above zero.
        const float f = static_cast<float>(t) / (tiers - 1);
        const float y = height * (0.17f + 0.78f * f);
        // The power term shrinks to 0 at the top tier, where the added 5% of the height still
        // leaves a short frond. That also keeps the tip outside the base, which sits at 1% of the
        // height, so Branch gets a line that is not vertical.
        const float reach = radius * std::pow(1 - f, 0.8f) * (0.85f + 0.3f * rng.Unit()) + height * 0.05f;
        // Upper tiers are small and need fewer cards. With 7 tiers, f is 0.67 at the fifth and
        // 0.83 at the sixth, so five tiers get 4 cards and two get 3: 26 in all.
        const int cards = f > 0.7f ? 3 : 4;
        const float offset = rng.Unit() * 2 * kPi;
        for (int k = 0; k < cards; ++k) {
            const float phi = offset + 2 * kPi * k / cards + (rng.Unit() - 0.5f) * 0.5f;
            const V3 base = V3{0, y, 0} + Around(phi) * (height * 0.01f);
            // The tip droops by 0.3 to 0.5 of the reach, so long lower fronds hang further than
            // short upper ones.
            const V3 tip = V3{0, y, 0} + Around(phi) * reach - V3{0, reach * (0.3f + 0.2f * rng.Unit()), 0};
            Branch(leaves, base, tip, reach * 0.6f, (rng.Unit() - 0.5f) * 0.8f, uv, 0.35f);
        }
    }
    // The leader at the top: two crossed upright fronds.
    const float top = height * 1.02f, spike = height * 0.14f;
    // The quads span 0.88 to 1.02 of the height, covering the trunk's end at 0.97. As in Branch,
    // the picture's left edge is at the bottom.
    for (int k = 0; k < 2; ++k) {
        const V3 side = Around(k * kPi / 2 + 0.4f) * (height * 0.05f);
        const V3 a{0, top - spike, 0}, b{0, top, 0};
        leaves.Quad(a - side, b - side, b + side, a + side, uv);
    }
    // Three shrinking spheres stacked up the trunk approximate the cone's shadow.
    std::vector<Caster> casters = {{{0, height * 0.35f, 0}, radius * 0.85f, 0.8f},
                                   {{0, height * 0.6f, 0}, radius * 0.6f, 0.8f},
                                   {{0, height * 0.84f, 0}, radius * 0.35f, 0.7f}};
    return Finish(file, {&trunk, &leaves}, casters);
}

ObjectKind MakeBroadleaf(const std::string& file, uint32_t seed, float height, float crown, const TreeMaterials& m,
                         int lit, int shaded) {
    Rng rng(seed);
    ObjectBuilder wood("trunk", m.bark);
    const float lean = (rng.Unit() - 0.5f) * height * 0.08f;
    // The crown's centre below repeats this sideways offset, so the crown stays above the fork
    // when the trunk leans.
    const V3 fork{lean, height * 0.45f, lean * 0.5f};
    wood.Tube({0, -4, 0}, fork, height * 0.045f, height * 0.03f, 7, 3, height / 60, {0, 0, 1, 1});
    const V3 centre{lean, height * 0.66f, lean * 0.5f};
    const float ry = height * 0.33f;
    // Boughs from the fork into the crown.
    const int boughs = 4;
    const float turn = rng.Unit() * 2 * kPi;
    for (int k = 0; k < boughs; ++k) {
        const float a = turn + 2 * kPi * k / boughs + (rng.Unit() - 0.5f) * 0.6f;
        const V3 end = centre + Around(a) * (crown * (0.55f + 0.2f * rng.Unit())) + V3{0, ry * (0.1f + 0.4f * rng.Unit()), 0};
        // Boughs start a little below the fork, inside the thicker trunk, which hides their open
        // joints.
        wood.Tube(fork - V3{0, height * 0.04f, 0}, end, height * 0.02f, height * 0.006f, 5, 2, 1.5f, {0, 0, 1, 1});
    }
    ObjectBuilder leaves("%%leaves", m.foliage);
    const int clusters = 13 + rng.Below(3);
    for (int k = 0; k < clusters; ++k) {
        // A direction over the crown's shell, a little more of them on top.
        const float a = rng.Unit() * 2 * kPi;
        // Draws run from -0.8 to 1.2 before clamping, so about 60% land above the middle and the
        // top tenth all become 1, straight above the centre. The underside below -0.8 stays bare.
        const float y = std::clamp(rng.Unit() * 2 - 0.8f, -1.0f, 1.0f);
        // The horizontal share that makes (flat, y) a unit direction; the max keeps rounding from
        // handing sqrt a negative number.
        const float flat = std::sqrt(std::max(0.0f, 1 - y * y));
        const float shell = 0.55f + 0.4f * rng.Unit();
        const V3 c = centre + V3{std::cos(a) * flat * crown * shell, y * ry * shell, std::sin(a) * flat * crown * shell};
        const float s = crown * (0.5f + 0.2f * rng.Unit());
        // Clusters low on the crown take the shaded picture, the rest the lit one.
        const UvRect uv = Uv(y > -0.2f ? lit : shaded);
        const float yaw = rng.Unit() * kPi;
        leaves.Card(c, Around(yaw) * s, {0, s, 0}, uv);
        // A card lying over the top of the cluster.
        const V3 r = Around(yaw + 0.7f) * s;
        // Perpendicular to r in the ground plane; the 0.3 s of rise added below tilts the card by
        // about 17 degrees. It gives the cluster a surface when seen from above, where the upright
        // card is edge-on.
        const V3 f = Around(yaw + 0.7f + kPi / 2) * s;
        leaves.Card(c + V3{0, s * 0.25f, 0}, r, f + V3{0, s * 0.3f, 0}, uv);
    }
    std::vector<Caster> casters = {{centre, crown * 0.95f, 0.85f}, {{0, height * 0.25f, 0}, height * 0.05f, 0.6f}};
    return Finish(file, {&wood, &leaves}, casters);
}

ObjectKind MakeBush(const std::string& file, uint32_t seed, float size, const std::string& foliage, int quarter) {
    Rng rng(seed);
    ObjectBuilder leaves("%%bush", foliage);
    const UvRect uv = Uv(quarter);
    const float yaw = rng.Unit() * kPi;
    // Three upright cards 60 degrees apart show some face from every side. Their lower edges lie
    // 0.08 of the size below the origin, so they do not float.
    for (int k = 0; k < 3; ++k) {
        const float a = yaw + k * kPi / 3;
        leaves.Card({0, size * 0.42f, 0}, Around(a) * size, {0, size * 0.5f, 0}, uv);
    }
    const V3 r = Around(yaw + 0.5f) * (size * 0.8f), f = Around(yaw + 0.5f + kPi / 2) * (size * 0.8f);
    leaves.Card({0, size * 0.55f, 0}, r, f + V3{0, size * 0.15f, 0}, uv);
    return Finish(file, {&leaves}, {{{0, size * 0.4f, 0}, size * 0.7f, 0.6f}});
}

ObjectKind MakeFern(const std::string& file, uint32_t seed, float size, const std::string& foliage, int quarter) {
    Rng rng(seed);
    ObjectBuilder leaves("%%fern", foliage);
    const UvRect uv = Uv(quarter);
    // The middle of the picture's u range: each frond is two cards, the inner showing the left
    // half and the outer the right, so the picture runs on across the bend.
    const float um = (uv.u0 + uv.u1) * 0.5f;
    const int fronds = 7;
    for (int k = 0; k < fronds; ++k) {
        // The jitter, at most 0.5, is less than the 0.9 radians between fronds, so neighbours
        // never swap places or coincide.
        const float a = 2 * kPi * k / fronds + rng.Unit() * 0.5f;
        const float len = size * (0.8f + 0.35f * rng.Unit());
        const V3 base{0, 1, 0};
        // The frond climbs to 0.42 of its length here, then falls to 0.12 at the tip, which gives
        // the arch.
        const V3 mid = base + Around(a) * (len * 0.45f) + V3{0, len * 0.42f, 0};
        const V3 tip = base + Around(a) * len + V3{0, len * 0.12f, 0};
        const float w = len * 0.28f, roll = (rng.Unit() - 0.5f) * 0.5f;
        Branch(leaves, base, mid, w, roll, {uv.u0, uv.v0, um, uv.v1});
        Branch(leaves, mid, tip, w, roll, {um, uv.v0, uv.u1, uv.v1});
    }
    return Finish(file, {&leaves}, {{{0, size * 0.3f, 0}, size * 0.6f, 0.4f}});
}

ObjectKind MakeTuft(const std::string& file, uint32_t seed, float height, const std::string& foliage, int quarter,
                    int cards) {
    Rng rng(seed);
    ObjectBuilder leaves("%%tuft", foliage);
    const UvRect uv = Uv(quarter);
    const float yaw = rng.Unit() * kPi;
    for (int k = 0; k < cards; ++k) {
        const float a = yaw + k * kPi / cards;
        // Slides each card along its own normal by up to 0.075 of the height, so the cards do not
        // all cross in one upright line.
        const V3 shift = Around(a + kPi / 2) * (height * 0.15f * (rng.Unit() - 0.5f));
        leaves.Card(V3{0, height * 0.5f - 1, 0} + shift, Around(a) * (height * 0.55f), {0, height * 0.5f, 0}, uv);
    }
    return Finish(file, {&leaves}, {{{0, height * 0.4f, 0}, height * 0.45f, 0.3f}});
}

ObjectKind MakeRock(const std::string& file, uint32_t seed, V3 size, const std::string& material) {
    ObjectBuilder stone("rock", material);
    stone.Lump({0, size.y * 0.3f, 0}, size, 2, seed, 0.35f, 1.0f / 48.0f);
    // The caster is a sphere, so the wider of the two ground dimensions sets its radius.
    return Finish(file, {&stone}, {{{0, size.y * 0.4f, 0}, std::max(size.x, size.z) * 0.9f, 0.9f}});
}

ObjectKind MakeGlow(const std::string& file, uint32_t seed, float radius, float lift, const std::string& material,
                    models::UvRect uv, int clusters) {
    Rng rng(seed);
    ObjectBuilder glow("%glow", material);
    for (int k = 0; k < clusters; ++k) {
        // The square root spreads clusters evenly over the disc instead of crowding the middle: a
        // draw of 0.25 lands halfway out. A single cluster stays on the axis and skips that draw.
        const float a = rng.Unit() * 2 * kPi, d = clusters > 1 ? radius * 1.5f * std::sqrt(rng.Unit()) : 0.0f;
        const float r = radius * (0.6f + 0.5f * rng.Unit());
        const V3 c = Around(a) * d + V3{0, lift + r * 0.2f + rng.Unit() * radius, 0};
        const float yaw = rng.Unit() * kPi;
        for (int j = 0; j < 3; ++j) glow.Card(c, Around(yaw + j * kPi / 3) * r, {0, r, 0}, uv);
    }
    // No casters, so a glow throws no shadow in the shade bake.
    return Finish(file, {&glow}, {});
}

ObjectKind MakeLamp(const std::string& file, uint32_t seed, float height, const std::string& stone,
                    const std::string& orbs, int orbQuarter, const float colour[3], float range) {
    Rng rng(seed);
    ObjectBuilder post("post", stone);
    post.Tube({0, -3, 0}, {0, height, 0}, 2.6f, 1.5f, 8, 3, 2.0f, {0, 0, 1, 1});
    post.Lump({0, 0, 0}, {5.5f, 4.0f, 5.5f}, 1, seed, 0.2f, 1.0f / 24.0f);
    // The next seed gives the cap a different lumpiness from the foot.
    post.Lump({0, height + 1.5f, 0}, {3.2f, 2.0f, 3.2f}, 1, seed + 1, 0.1f, 1.0f / 24.0f);
    ObjectBuilder orb("%orb", orbs);
    const float r = 14.0f;
    const V3 c{0, height + 6, 0};
    const float yaw = rng.Unit() * kPi;
    for (int j = 0; j < 3; ++j) orb.Card(c, Around(yaw + j * kPi / 3) * r, {0, r, 0}, Uv(orbQuarter));
    // A level card through the same centre keeps the orb visible from straight above, where the
    // three upright ones are edge-on.
    orb.Card(c, {r, 0, 0}, {0, 0, r}, Uv(orbQuarter));
    ObjectKind kind = Finish(file, {&post, &orb}, {{{0, height * 0.5f, 0}, 3.0f, 0.5f}});
    // The light is a ready object rather than a builder, so it is added after Finish; it shares
    // the orb's centre, so the light comes from where the glow is drawn.
    kind.model.objects.push_back(SpotLight("spot", c, colour, range));
    return kind;
}

}  // namespace content::worlds
