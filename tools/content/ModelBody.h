// The procedural humanoid: a small skeleton, a skinned body made of lofted
// parts (torso, neck, head, arms, hands, legs, shoes, the girl's skirt and
// hair), poses given as joint angles, and the texture atlas layout the
// body's texture coordinates follow.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "content/Canvas.h"
#include "content/ModelKit.h"

namespace content::models {

enum BoneId {
    kPelvis, kChest, kNeck, kHead,
    kUpperArmL, kForearmL, kHandL, kUpperArmR, kForearmR, kHandR,
    kThighL, kShinL, kFootL, kThighR, kShinR, kFootR,
    kBoneCount
};

enum class Figure { Girl, Man };

// Atlas regions of a body texture (texture coordinates, v = 0 at the top).
namespace atlas {
constexpr UvRect kTorso{0.01f, 0.01f, 0.49f, 0.49f};
constexpr UvRect kLegs{0.51f, 0.01f, 0.74f, 0.49f};
constexpr UvRect kArms{0.76f, 0.01f, 0.99f, 0.49f};
constexpr UvRect kHead{0.01f, 0.51f, 0.49f, 0.99f};
constexpr UvRect kHands{0.51f, 0.51f, 0.615f, 0.74f};
constexpr UvRect kShoes{0.635f, 0.51f, 0.74f, 0.74f};
constexpr UvRect kNeck{0.76f, 0.51f, 0.99f, 0.74f};
constexpr UvRect kSkirt{0.51f, 0.76f, 0.99f, 0.99f};
}  // namespace atlas

struct Body {
    Figure figure = Figure::Girl;
    float height = 24;
    std::array<V3, kBoneCount> joint{};  // rest positions of the joints
    std::array<int, kBoneCount> parent{};
    std::vector<Part> parts;             // body, head, hair (in that order)
};

// `prefix` starts the object names: "<prefix>_body", "<prefix>_head",
// "<prefix>_hair" (a five-letter prefix such as "girl_" or "male_" puts the
// letters a, i, r of the hair object where the reader turns its material
// into "hair"). `material` names the body texture.
Body BuildBody(Figure figure, const std::string& prefix, const std::string& material);

// Joint angles in degrees. Positive: thigh/arm swung forward (flex), out to
// the side (abduct), elbow bent forward / knee bent backward (bend), toes or
// hand raised (end); body leaning forward (pitch, spineBend, headBend).
struct Limb {
    float flex = 0, abduct = 0, twist = 0, bend = 0, end = 0;
};
struct Pose {
    V3 offset;                    // moves the whole body
    float pitch = 0, yaw = 0, roll = 0;
    float spineBend = 0, spineTwist = 0, spineSide = 0;
    float headBend = 0, headTurn = 0, headSide = 0;
    Limb armL, armR, legL, legR;
};
Pose Mix(const Pose& a, const Pose& b, float t);

// Every vertex of every part (parts in order), posed.
struct Posed {
    std::vector<V3> pos;
    std::vector<V3> normal;
};
Posed PoseBody(const Body& body, const Pose& pose);
// Posed joint position of a bone.
V3 JointAt(const Body& body, const Pose& pose, BoneId bone);

float MinY(const Posed& posed);
void Shift(Posed& posed, V3 by);

// Body texture atlas (skin, clothes, face) and hair texture.
Image PaintBodyAtlas(Figure figure);
Image PaintHair(Figure figure);

}  // namespace content::models
