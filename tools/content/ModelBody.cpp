/*
 * Builds a standing humanoid from lofted tubes, ties its vertices to one or two bones and bends it
 * into poses. BuildBody sets the joints first, as fractions of the height, because the limb shapes
 * and their skin weights are measured from them. PoseBody then has Transforms chain the joint
 * rotations from the pelvis outward and blends the vertices between their bones. Y points up, the
 * face looks toward +z, and the L bones lie on +x.
 */
#include "content/ModelBody.h"

#include <algorithm>
#include <cmath>

namespace content::models {

namespace {

constexpr int kLeftRight[2] = {+1, -1};

// The edges may be given in falling order: Smooth01(0.5, 0.2, x) is 0 from 0.5 upward and 1 from
// 0.2 downward. Equal edges would divide by zero.
float Smooth01(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Piecewise-linear profile through (s, value) points.
float Profile(const std::vector<std::array<float, 2>>& pts, float s) {
    // The points must be sorted by s and there must be at least one; outside their range the end
    // values hold.
    if (s <= pts.front()[0]) return pts.front()[1];
    for (size_t i = 1; i < pts.size(); ++i)
        if (s <= pts[i][0]) {
            float t = (s - pts[i - 1][0]) / (pts[i][0] - pts[i - 1][0]);
            // Eases between the points so the surface has no kink there: a quarter of the way
            // along gives 0.156 of the change.
            t = t * t * (3 - 2 * t);
            return pts[i - 1][1] + (pts[i][1] - pts[i - 1][1]) * t;
        }
    return pts.back()[1];
}

// A tube along a chain of joints a -> b -> c: rings of radius profile r(s),
// s the arc-length fraction; rounded caps at both ends.
Loft Limb3(V3 a, V3 b, V3 c, int rings, int sides, const std::vector<std::array<float, 2>>& radius,
           float startCap, float endCap) {
    Loft loft;
    float l1 = Len(b - a), l2 = Len(c - b), total = l1 + l2;
    V3 d1 = Norm(b - a), d2 = Norm(c - b);
    for (int i = 0; i < rings; ++i) {
        // Needs at least two rings, or the division is by zero.
        float s = static_cast<float>(i) / static_cast<float>(rings - 1);
        float along = s * total;
        V3 centre = along < l1 ? a + d1 * along : b + d2 * (along - l1);
        // Around the middle joint the ring axis turns gradually over 12% of the length on either
        // side, so neighbouring rings do not jump from one direction to the other.
        float k = Smooth01(l1 - 0.12f * total, l1 + 0.12f * total, along);
        V3 axis = Norm(Lerp(d1, d2, k));
        V3 front{0, 0, 1};
        // A front nearly parallel to the axis would leave almost nothing after the projection
        // below, and the ring's frame would be unstable.
        if (std::fabs(axis.z) > 0.9f) front = {0, 1, 0};
        V3 f = Norm(front - axis * Dot(front, axis));
        V3 side = Cross(axis, f);
        float r = Profile(radius, s);
        loft.rings.push_back(Ring(centre, side, f, r, r, sides));
        loft.centres.push_back(centre);
        loft.v.push_back(s);
    }
    loft.capStart = loft.capEnd = true;
    // The poles lie beyond the end joints by the cap lengths, which closes the tube with a dome
    // instead of a flat disc.
    loft.startPole = a - d1 * startCap;
    loft.endPole = c + d2 * endCap;
    return loft;
}

}  // namespace

// Lengths are fractions of H, so both figures share one construction: the girl's hip joints sit
// 0.055 * 24 = 1.32 units from the middle.
Body BuildBody(Figure figure, const std::string& prefix, const std::string& material) {
    Body body;
    body.figure = figure;
    const bool girl = figure == Figure::Girl;
    const float H = girl ? 24.0f : 26.0f;
    body.height = H;
    const float sw = (girl ? 0.098f : 0.112f) * H;   // shoulder joints
    const float hw = (girl ? 0.055f : 0.05f) * H;    // hip joints

    auto& J = body.joint;
    auto& P = body.parent;
    J[kPelvis] = {0, 0.53f * H, 0};
    J[kChest] = {0, 0.62f * H, 0};
    J[kNeck] = {0, 0.835f * H, -0.004f * H};
    J[kHead] = {0, 0.875f * H, 0};
    // A parent's number must be lower than its child's, because Transforms fills the bones in
    // ascending order and reads the parent's result.
    P[kPelvis] = -1;
    P[kChest] = kPelvis;
    P[kNeck] = kChest;
    P[kHead] = kNeck;
    for (int side = 0; side < 2; ++side) {
        const float sx = static_cast<float>(kLeftRight[side]);
        const int up = side == 0 ? kUpperArmL : kUpperArmR;
        const int thigh = side == 0 ? kThighL : kThighR;
        J[up] = {sx * sw, 0.805f * H, -0.008f * H};
        // The steps up + 1 and up + 2 rely on BoneId listing upper arm, forearm and hand in a row;
        // the legs rely on thigh, shin and foot likewise. The arms hang down at rest, so zero
        // angles mean hanging arms.
        J[up + 1] = {sx * (sw + 0.012f * H), 0.628f * H, -0.018f * H};
        J[up + 2] = {sx * (sw + 0.018f * H), 0.47f * H, 0.0f};
        P[up] = kChest;
        P[up + 1] = up;
        P[up + 2] = up + 1;
        J[thigh] = {sx * hw, 0.505f * H, 0};
        J[thigh + 1] = {sx * hw * 0.92f, 0.28f * H, 0.006f * H};
        J[thigh + 2] = {sx * hw * 0.86f, 0.048f * H, -0.012f * H};
        P[thigh] = kPelvis;
        P[thigh + 1] = thigh;
        P[thigh + 2] = thigh + 1;
    }

    Part bodyPart;
    // The prefix is joined as it stands and must bring its own underscore: "girl_" gives
    // "girl_body".
    bodyPart.name = prefix + "body";
    bodyPart.material = material;

    // Torso: sections from the neck base down to the crotch.
    struct Section {
        // Height, half-width, half-depth and forward shift of a section, as fractions of H.
        float y, w, d, z;
    };
    const std::vector<Section> torso = girl ? std::vector<Section>{
        {0.838f, 0.034f, 0.032f, -0.004f}, {0.826f, 0.070f, 0.042f, -0.006f}, {0.805f, 0.102f, 0.052f, -0.008f},
        {0.770f, 0.098f, 0.060f, -0.004f}, {0.725f, 0.090f, 0.068f, 0.006f}, {0.690f, 0.084f, 0.062f, 0.004f},
        {0.650f, 0.076f, 0.055f, 0.0f},    {0.610f, 0.074f, 0.054f, 0.0f},   {0.565f, 0.092f, 0.062f, -0.004f},
        {0.525f, 0.104f, 0.070f, -0.006f}, {0.487f, 0.096f, 0.064f, -0.004f}, {0.462f, 0.060f, 0.046f, 0.0f}}
        : std::vector<Section>{
        {0.838f, 0.040f, 0.037f, -0.004f}, {0.826f, 0.080f, 0.046f, -0.006f}, {0.802f, 0.122f, 0.056f, -0.008f},
        {0.768f, 0.118f, 0.064f, -0.002f}, {0.722f, 0.108f, 0.070f, 0.004f}, {0.680f, 0.098f, 0.065f, 0.002f},
        {0.640f, 0.090f, 0.060f, 0.0f},    {0.600f, 0.088f, 0.058f, 0.0f},   {0.560f, 0.090f, 0.060f, -0.002f},
        {0.522f, 0.094f, 0.062f, -0.004f}, {0.487f, 0.088f, 0.058f, -0.003f}, {0.462f, 0.058f, 0.046f, 0.0f}};
    {
        Loft loft;
        const float top = torso.front().y, bottom = torso.back().y;
        for (const Section& s : torso) {
            V3 c{0, s.y * H, s.z * H};
            loft.rings.push_back(Ring(c, {1, 0, 0}, {0, 0, 1}, s.w * H, s.d * H, 16, 2.6f));
            loft.centres.push_back(c);
            // The sections run downward, so v grows from 0 at the neck to 1 at the crotch. The
            // section at 0.650 gives 0.188 / 0.376 = 0.5.
            loft.v.push_back((top - s.y) / (top - bottom));
        }
        loft.capStart = loft.capEnd = true;
        loft.startPole = {0, (top + 0.006f) * H, -0.004f * H};
        loft.endPole = {0, (bottom - 0.012f) * H, 0};
        // The waist bend is spread around the chest joint at 0.62 H: below 0.57 H the pelvis
        // rules, above 0.67 H the chest, with equal shares at the joint.
        AddLoft(bodyPart, loft, atlas::kTorso, [&](int, int, V3 p) {
            return Blend(kPelvis, kChest, Smooth01(0.57f * H, 0.67f * H, p.y));
        });
    }

    // Neck.
    {
        const float r = (girl ? 0.027f : 0.033f) * H;
        // The neck runs from 0.80 H to 0.905 H, reaching into the torso, which ends near 0.838 H,
        // and the head, which starts near 0.870 H, so turning the head opens no gap.
        Loft loft = Capsule({0, 0.80f * H, -0.006f * H}, {0, 0.905f * H, 0.002f * H}, {0, 0, 1}, 6, 12,
                            [&](float s) {
                                // Rounding can make the sine slightly negative at pi, hence the
                                // guard before the root. From s = 0.77 up the sine is spent and
                                // the floor of 0.75 sets the radius.
                                float k = std::sqrt(std::max(0.0f, std::sin(kPi * std::min(1.0f, s * 1.3f))));
                                float rr = r * std::max(0.75f, k);
                                return std::array<float, 2>{rr, rr * 1.05f};
                            });
        AddLoft(bodyPart, loft, atlas::kNeck, [&](int, int, V3 p) {
            // A vertex takes two bones at most, so the neck is split at 0.87 H. Both formulas give
            // the neck bone alone there, which keeps the weights continuous.
            if (p.y > 0.87f * H) return Blend(kNeck, kHead, Smooth01(0.87f * H, 0.9f * H, p.y));
            return Blend(kChest, kNeck, Smooth01(0.82f * H, 0.86f * H, p.y));
        });
    }

    for (int side = 0; side < 2; ++side) {
        const float sx = static_cast<float>(kLeftRight[side]);
        const int up = side == 0 ? kUpperArmL : kUpperArmR;
        const int thigh = side == 0 ? kThighL : kThighR;
        const float armScale = girl ? 0.84f : 1.0f;

        // Arm: shoulder to wrist.
        {
            // The tube starts inward of and above the shoulder joint, so its open-looking end is
            // buried in the torso.
            V3 a = J[up] + V3{-sx * 0.012f * H, 0.012f * H, 0};
            // Radius by fraction of arm length: narrow at the elbow near 0.52, fuller in the
            // forearm at 0.68, thinnest at the wrist.
            std::vector<std::array<float, 2>> radius = {
                {0.0f, 0.037f * H * armScale}, {0.12f, 0.034f * H * armScale}, {0.35f, 0.028f * H * armScale},
                {0.52f, 0.022f * H * armScale}, {0.68f, 0.024f * H * armScale}, {1.0f, 0.016f * H * armScale}};
            Loft loft = Limb3(a, J[up + 1], J[up + 2], 12, 12, radius, 0.02f * H, 0.008f * H);
            const float l1 = Len(J[up + 1] - a), total = l1 + Len(J[up + 2] - J[up + 1]);
            // Uses the same lengths as Limb3, so the weight change falls on the modelled elbow, at
            // about 0.545 of the arm.
            const float elbow = l1 / total;
            AddLoft(bodyPart, loft, atlas::kArms, [&, elbow](int ring, int, V3) {
                // Cap vertices carry ring numbers outside 0 to 11 and are held to the ends. The 12
                // and 11 here must follow the ring count given to Limb3.
                float s = ring < 0 ? 0.0f : (ring >= 12 ? 1.0f : ring / 11.0f);
                // The first 15% is shared with the chest so the shoulder does not tear: the upper
                // arm has 0.45 at the start, 0.725 at s = 0.075 and the whole weight at 0.15.
                if (s < 0.15f) return Blend(kChest, up, 0.45f + s / 0.15f * 0.55f);
                return Blend(up, up + 1, Smooth01(elbow - 0.07f, elbow + 0.07f, s));
            });
        }
        // Hand: a mitten hanging from the wrist.
        {
            V3 w = J[up + 2];
            const float hs = girl ? 0.9f : 1.0f;
            // Starts 0.01 H above the wrist, so the hand overlaps the end of the arm when it
            // bends.
            Loft loft = Capsule(w + V3{0, 0.01f * H, 0}, w - V3{0, 0.1f * H * hs, 0}, {0, 0, 1}, 6, 10,
                                [&](float s) {
                                    float k = std::sqrt(std::max(0.0f, std::sin(kPi * s)));
                                    float width = 0.024f * H * hs * (s < 0.5f ? 0.75f + 0.5f * s : 1.0f) * k;
                                    return std::array<float, 2>{0.012f * H * hs * k + 0.002f * H, width};
                                });
            AddLoft(bodyPart, loft, atlas::kHands, [&](int, int, V3) { return Rigid(up + 2); });
        }
        // Leg: hip to ankle.
        {
            // The leg begins 0.035 H above the hip joint, inside the torso, to keep the join
            // hidden.
            V3 a = J[thigh] + V3{sx * 0.004f * H, 0.035f * H, -0.004f * H};
            const float t = girl ? 0.93f : 0.96f;
            // The calf swells at 0.62 after the narrower knee at 0.5. The factor t slims just the
            // two thigh entries.
            std::vector<std::array<float, 2>> radius = {
                {0.0f, 0.060f * H * t}, {0.15f, 0.058f * H * t}, {0.42f, 0.037f * H}, {0.5f, 0.034f * H},
                {0.62f, 0.038f * H}, {0.86f, 0.023f * H}, {1.0f, 0.021f * H}};
            Loft loft = Limb3(a, J[thigh + 1], J[thigh + 2], 14, 12, radius, 0.025f * H, 0.006f * H);
            const float l1 = Len(J[thigh + 1] - a), total = l1 + Len(J[thigh + 2] - J[thigh + 1]);
            const float knee = l1 / total;
            AddLoft(bodyPart, loft, atlas::kLegs, [&, knee](int ring, int, V3) {
                // The 14 and 13 must match the ring count passed to Limb3 for the leg.
                float s = ring < 0 ? 0.0f : (ring >= 14 ? 1.0f : ring / 13.0f);
                // At the top the pelvis keeps 0.6 of the weight and hands it over to the thigh by
                // 12% of the length, which softens the crease of a raised leg.
                if (s < 0.12f) return Blend(kPelvis, thigh, 0.4f + s / 0.12f * 0.6f);
                return Blend(thigh, thigh + 1, Smooth01(knee - 0.06f, knee + 0.06f, s));
            });
        }
        // Shoe: heel to toe, flat sole.
        {
            V3 ankle = J[thigh + 2];
            const float fs = girl ? 0.9f : 1.0f;
            V3 heel{ankle.x, 0.032f * H, ankle.z - 0.04f * H * fs};
            V3 toe{ankle.x + sx * 0.006f * H, 0.024f * H, ankle.z + 0.135f * H * fs};
            Loft loft = Capsule(heel, toe, {0, 1, 0}, 8, 10, [&](float s) {
                // The curve starts at 0.15 of the arch, so the heel is blunt, about 0.67 of full
                // size, while the toe tapers to almost nothing.
                float k = std::sqrt(std::max(0.0f, std::sin(kPi * std::min(1.0f, 0.15f + 0.85f * s))));
                float height = (0.034f - 0.014f * s) * H * fs;
                return std::array<float, 2>{0.027f * H * fs * k + 0.003f * H, height * k + 0.003f * H};
            }, 2.4f);
            // Vertices that fall below the ground are lifted to y = 0, which makes the flat sole.
            for (auto& ring : loft.rings)
                for (V3& p : ring) p.y = std::max(p.y, 0.0f);
            // The poles are stored apart from the rings and need the same clamp, or the caps would
            // dip below the sole.
            loft.startPole.y = std::max(loft.startPole.y, 0.0f);
            loft.endPole.y = std::max(loft.endPole.y, 0.0f);
            AddLoft(bodyPart, loft, atlas::kShoes, [&](int, int, V3) { return Rigid(thigh + 2); });
        }
    }

    // The girl's skirt: an open flared tube from the waist to above the knees.
    if (girl) {
        Loft loft;
        const int rings = 8, sides = 20;
        for (int i = 0; i < rings; ++i) {
            float s = static_cast<float>(i) / (rings - 1);
            // The hem ends at 0.36 H, above the knee joint at 0.28 H.
            float y = (0.605f - 0.245f * s) * H;
            // A power below 1 widens the skirt quickly under the waist and more slowly toward the
            // hem.
            float a = (0.086f + 0.085f * std::pow(s, 0.6f)) * H;
            float b = (0.070f + 0.080f * std::pow(s, 0.6f)) * H;
            V3 c{0, y, (-0.004f - 0.01f * s) * H};
            std::vector<V3> ring = Ring(c, {1, 0, 0}, {0, 0, 1}, a, b, sides);
            for (int k = 0; k < sides; ++k) {
                float th = 2 * kPi * k / sides;
                // Seven folds run round the skirt. Their depth grows with s, from nothing at the
                // waist to 5% of the radius at the hem.
                float fold = 1 + 0.05f * s * std::sin(7 * th + 0.6f);
                ring[k] = c + (ring[k] - c) * fold;
            }
            loft.rings.push_back(ring);
            loft.centres.push_back(c);
            loft.v.push_back(s);
        }
        AddLoft(bodyPart, loft, atlas::kSkirt, [&](int ring, int, V3 p) {
            float s = std::clamp(static_cast<float>(ring) / (rings - 1), 0.0f, 1.0f);
            float across = std::min(1.0f, std::fabs(p.x) / (0.09f * H));
            // The waist stays with the pelvis and the hem follows the legs: the thigh's share
            // there is 0.5 in the middle and 0.9 at the sides. The lower share in the middle
            // limits the pull where the skirt changes from one thigh to the other.
            float w = std::pow(s, 1.1f) * (0.5f + 0.4f * across);
            return Blend(kPelvis, p.x >= 0 ? kThighL : kThighR, w);
        });
    }
    body.parts.push_back(std::move(bodyPart));

    // Head: rings from under the chin to the crown, face toward +z.
    Part head;
    head.name = prefix + "head";
    head.material = material;
    // Centre and half-height of the head; its crown comes to 1.002 H, so H is close to the
    // figure's full height.
    const float y0 = 0.936f * H, R = 0.066f * H;
    const float headW = (girl ? 0.05f : 0.053f) * H, headD = (girl ? 0.058f : 0.061f) * H;
    {
        Loft loft;
        const int rings = 14, sides = 16;
        const float top = y0 + R, bottom = y0 - R;
        for (int i = 0; i < rings; ++i) {
            // The half step keeps the rings off the two poles, where the radius would be zero and
            // the outward direction below undefined.
            float f = (static_cast<float>(i) + 0.5f) / rings;  // 0 top .. 1 bottom
            float t = std::cos(kPi * f);                         // 1 top .. -1 bottom
            float y = y0 + R * t;
            float c = std::sqrt(std::max(0.0f, 1 - t * t));
            // Narrows the lower half toward the chin, from 1 at the middle to 0.78 at the bottom,
            // without a step at t = 0.
            float jaw = t < 0 ? 0.78f + 0.22f * (1 + t) : 1.0f;
            float a = headW * c * jaw;
            float b = headD * c;
            // Slides the rings forward as they descend, from 0.002 H at the crown to 0.014 H at
            // the chin.
            float zc = 0.006f * H + (t < 0 ? 0.008f * H * (-t) : -0.004f * H * t);
            V3 centre{0, y, zc};
            std::vector<V3> ring = Ring(centre, {1, 0, 0}, {0, 0, 1}, a, b, sides);
            for (int k = 0; k < sides; ++k) {
                float th = 2 * kPi * k / sides;
                // Brings the angle into -pi to pi with 0 at the middle of the face, so fabs can
                // place eyes and ears on both sides at once.
                float wrapped = th > kPi ? th - 2 * kPi : th;
                // Nose below the eyes, brow ridge, shallow eye sockets, ears.
                float nose = 0.014f * H * std::exp(-std::pow(wrapped / 0.22f, 2.0f)) *
                             std::exp(-std::pow((t + 0.22f) / 0.2f, 2.0f));
                float brow = 0.004f * H * std::exp(-std::pow(wrapped / 0.6f, 2.0f)) *
                             std::exp(-std::pow((t - 0.2f) / 0.1f, 2.0f));
                // Like the other features this is a product of two bell curves, one round the head
                // and one over its height. The negative size presses the sockets in, deepest at
                // 0.42 radians either side of the nose.
                float eyes = -0.005f * H * std::exp(-std::pow((std::fabs(wrapped) - 0.42f) / 0.18f, 2.0f)) *
                             std::exp(-std::pow((t - 0.05f) / 0.12f, 2.0f));
                float ears = 0.009f * H * std::exp(-std::pow((std::fabs(wrapped) - kPi / 2) / 0.2f, 2.0f)) *
                             std::exp(-std::pow((t + 0.02f) / 0.18f, 2.0f));
                V3 out = Norm(ring[k] - centre);
                // Nose, brow and eyes move along +z to keep the face frontal, while the ears grow
                // outward from the ring's centre.
                ring[k] = ring[k] + V3{0, 0, 1} * (nose + brow + eyes) + out * ears;
            }
            loft.rings.push_back(ring);
            loft.centres.push_back(centre);
            loft.v.push_back(f);
        }
        loft.capStart = loft.capEnd = true;
        loft.startPole = {0, top, -0.004f * H};
        loft.endPole = {0, bottom + 0.004f * H, 0.012f * H};
        AddLoft(head, loft, atlas::kHead, [](int, int, V3) { return Rigid(kHead); });
    }
    body.parts.push_back(std::move(head));

    // Hair: a shell around the head, pulled in over the face, hanging to the
    // shoulder blades for the girl.
    Part hair;
    hair.name = prefix + "hair";
    hair.material = "hair";
    {
        Loft loft;
        const int rings = girl ? 14 : 9, sides = 20;
        // The last ring falls a little short of this reach: the man's shell stops just below the
        // middle of the head, the girl's closes in almost underneath before it is pulled down.
        const float lat = girl ? 0.92f : 0.62f;  // how far down the shell reaches (fraction of pi)
        const float drop = girl ? 0.19f * H : 0.0f;
        const V3 centre{0, y0 + 0.004f * H, -0.003f * H};
        // The shell is 7 to 10% larger than the head, which keeps it clear of the scalp.
        const float ra = headW * 1.1f, rb = R * 1.07f, rc = headD * 1.1f;
        for (int i = 0; i < rings; ++i) {
            float f = (static_cast<float>(i) + 0.6f) / rings * lat;
            float t = std::cos(kPi * f), c = std::sin(kPi * f);
            std::vector<V3> ring(sides);
            V3 rc0 = centre + V3{0, rb * t, 0};
            for (int k = 0; k < sides; ++k) {
                float th = 2 * kPi * k / sides;
                V3 d{c * std::sin(th), t, c * std::cos(th)};  // unit direction
                // Face opening: in front, below the hairline.
                float face = Smooth01(0.1f, 0.5f, d.z) * Smooth01(0.5f, 0.2f, d.y);
                // At full strength the shell shrinks to 0.78 of its size, and 1.1 * 0.78 = 0.858
                // puts it inside the head, so the face shows through.
                float scale = 1 - 0.22f * face;
                V3 p = centre + V3{d.x * ra, d.y * rb, d.z * rc} * scale;
                // Long hair falls behind the shoulders.
                float hang = Smooth01(0.25f, -0.9f, d.y) * Smooth01(0.35f, -0.2f, d.z);
                // A fully hanging vertex of the girl's hair drops 0.19 * 24 = 4.56 units, moves
                // 0.84 back and spreads sideways by a quarter. The man's hair skips this.
                if (drop > 0) {
                    p.y -= drop * hang;
                    p.z -= 0.035f * H * hang;
                    p.x *= 1 + 0.25f * hang;
                }
                ring[k] = p;
            }
            loft.rings.push_back(ring);
            loft.centres.push_back(rc0);
            loft.v.push_back(f / lat);
        }
        loft.capStart = true;
        loft.startPole = centre + V3{0, rb * 1.01f, 0};
        AddLoft(hair, loft, {0, 0, 1, 1}, [&](int, int, V3 p) {
            // Hair above 0.88 H follows the head alone. By 0.80 H the chest has 0.75 of the
            // weight, so long hair stays on the back when the head turns.
            float below = Smooth01(0.88f * H, 0.80f * H, p.y);
            return Blend(kHead, kChest, 0.75f * below);
        });
        // Outward normals from the shell's centre line rather than each ring's.
        for (size_t k = 0; k < hair.pos.size(); ++k) {
            V3 q = hair.pos[k] - centre;
            hair.normal[k] = Norm(V3{q.x, q.y * 0.6f, q.z});
        }
    }
    body.parts.push_back(std::move(hair));
    return body;
}

// Returns a at t = 0 and b at t = 1, and goes beyond them for t outside that range. Angles are
// mixed as plain numbers: yaw 350 to 10 passes through 180, not through 0.
Pose Mix(const Pose& a, const Pose& b, float t) {
    auto m = [t](float x, float y) { return x + (y - x) * t; };
    auto limb = [&](const Limb& x, const Limb& y) {
        return Limb{m(x.flex, y.flex), m(x.abduct, y.abduct), m(x.twist, y.twist), m(x.bend, y.bend),
                    m(x.end, y.end)};
    };
    Pose r;
    r.offset = Lerp(a.offset, b.offset, t);
    r.pitch = m(a.pitch, b.pitch);
    r.yaw = m(a.yaw, b.yaw);
    r.roll = m(a.roll, b.roll);
    r.spineBend = m(a.spineBend, b.spineBend);
    r.spineTwist = m(a.spineTwist, b.spineTwist);
    r.spineSide = m(a.spineSide, b.spineSide);
    r.headBend = m(a.headBend, b.headBend);
    r.headTurn = m(a.headTurn, b.headTurn);
    r.headSide = m(a.headSide, b.headSide);
    r.armL = limb(a.armL, b.armL);
    r.armR = limb(a.armR, b.armR);
    r.legL = limb(a.legL, b.legL);
    r.legR = limb(a.legR, b.legR);
    return r;
}

namespace {

// Moves a rest-pose point with its bone: the point is turned about the joint's rest position, then
// carried to the joint's posed position, so the joint itself lands exactly on `at`.
struct BoneXf {
    Mat3 r;
    V3 rest;
    V3 at;
    V3 Apply(V3 p) const { return r * (p - rest) + at; }
};

std::array<BoneXf, kBoneCount> Transforms(const Body& body, const Pose& pose) {
    std::array<Mat3, kBoneCount> local;
    // The rightmost rotation acts first, so the body rolls, then pitches, then yaws. Another order
    // gives another pose for the same angles.
    local[kPelvis] = Mat3::RotY(pose.yaw) * Mat3::RotX(pose.pitch) * Mat3::RotZ(pose.roll);
    local[kChest] = Mat3::RotY(pose.spineTwist) * Mat3::RotX(pose.spineBend) * Mat3::RotZ(pose.spineSide);
    // Neck and head share the movement 40 to 60. As the head inherits the neck's rotation, a plain
    // turn of 50 degrees becomes 20 plus 30.
    local[kNeck] = Mat3::RotY(0.4f * pose.headTurn) * Mat3::RotX(0.4f * pose.headBend) *
                   Mat3::RotZ(0.4f * pose.headSide);
    local[kHead] = Mat3::RotY(0.6f * pose.headTurn) * Mat3::RotX(0.6f * pose.headBend) *
                   Mat3::RotZ(0.6f * pose.headSide);
    for (int side = 0; side < 2; ++side) {
        const float s = static_cast<float>(kLeftRight[side]);
        const Limb& arm = side == 0 ? pose.armL : pose.armR;
        const Limb& leg = side == 0 ? pose.legL : pose.legR;
        const int up = side == 0 ? kUpperArmL : kUpperArmR;
        const int thigh = side == 0 ? kThighL : kThighR;
        // The side sign mirrors abduct and twist, so equal values give symmetric limbs. Flex is
        // negated because a positive turn about x tips upright things forward but swings a hanging
        // limb backward.
        local[up] = Mat3::RotZ(s * arm.abduct) * Mat3::RotX(-arm.flex) * Mat3::RotY(s * arm.twist);
        local[up + 1] = Mat3::RotX(-arm.bend);
        local[up + 2] = Mat3::RotX(-arm.end);
        local[thigh] = Mat3::RotZ(s * leg.abduct) * Mat3::RotX(-leg.flex) * Mat3::RotY(s * leg.twist);
        // No minus here, unlike the elbow, because the knee folds backward.
        local[thigh + 1] = Mat3::RotX(leg.bend);
        local[thigh + 2] = Mat3::RotX(-leg.end);
    }
    std::array<BoneXf, kBoneCount> xf;
    for (int b = 0; b < kBoneCount; ++b) {
        xf[b].rest = body.joint[b];
        int p = body.parent[b];
        if (p < 0) {
            xf[b].r = local[b];
            // The offset is added at the root alone and reaches the other bones through their
            // parents.
            xf[b].at = body.joint[b] + pose.offset;
        } else {
            xf[b].r = xf[p].r * local[b];
            // The parent's complete transform places the joint, so a raised upper arm takes
            // forearm and hand along.
            xf[b].at = xf[p].Apply(body.joint[b]);
        }
    }
    return xf;
}

}  // namespace

Posed PoseBody(const Body& body, const Pose& pose) {
    const auto xf = Transforms(body, pose);
    Posed out;
    // Output follows part order and then vertex order without gaps, so a vertex's index is its
    // number in the part plus the sizes of the parts before it.
    for (const Part& part : body.parts)
        for (size_t k = 0; k < part.pos.size(); ++k) {
            const Skin& s = part.skin[k];
            const BoneXf& a = xf[s.bone[0]];
            const BoneXf& b = xf[s.bone[1]];
            // The two weights must add up to 1, or the vertex would be drawn toward or away from
            // the origin.
            V3 p = a.Apply(part.pos[k]) * s.weight[0] + b.Apply(part.pos[k]) * s.weight[1];
            // Normals take the rotations without the joint positions, and are normalised again
            // because a mix of two differing directions is shorter than 1.
            V3 n = Norm((a.r * part.normal[k]) * s.weight[0] + (b.r * part.normal[k]) * s.weight[1]);
            out.pos.push_back(p);
            out.normal.push_back(n);
        }
    return out;
}

// Works out the whole skeleton for one joint, and knows nothing of a Shift applied to the posed
// mesh.
V3 JointAt(const Body& body, const Pose& pose, BoneId bone) { return Transforms(body, pose)[bone].at; }

float MinY(const Posed& posed) {
    // An empty mesh returns this start value, 1e30, so test for it before using the result to
    // shift anything.
    float m = 1e30f;
    for (const V3& p : posed.pos) m = std::min(m, p.y);
    return m;
}

// Normals stay as they are, since moving a mesh does not turn it. Shifting by minus MinY in y sets
// the lowest vertex on the ground.
void Shift(Posed& posed, V3 by) {
    for (V3& p : posed.pos) p = p + by;
}

}  // namespace content::models
