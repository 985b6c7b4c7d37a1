// The characters of the show: the girl and the man posed by the humanoid
// builder for each of their animations, the spirit and the reaper's skull,
// each written as a .shd file with its frames, model and vertex colours.
#include "content/ModelCharacters.h"

#include <algorithm>
#include <cmath>

#include "content/ModelBody.h"
#include "content/Noise.h"
#include "meshes/MdkWriter.h"
#include "meshes/MeshLightingWriter.h"
#include "textures/JpegWriter.h"

namespace content::models {

namespace {

// ---------------------------------------------------------------- poses

Pose Standing() {
    // Base pose for several builders below, which copy it and overwrite only the fields they need.
    // Changing it also moves the first frame of the looking-up man, the last frame of the spirit
    // and the start of his embrace.
    Pose p;
    p.armL = p.armR = Limb{4, 7, 0, 12, 0};
    p.legL = p.legR = Limb{2, 1, 0, 3, 0};
    return p;
}

// Running, phase in radians; one loop is one stride of each leg.
Pose Run(float ph) {
    Pose p;
    p.pitch = 9;
    p.spineBend = 4;
    p.spineTwist = 10 * std::sin(ph);
    p.headBend = -11;
    p.roll = 2 * std::sin(ph);
    auto leg = [](float a) {
        Limb l;
        // The two legs get phases half a cycle apart, so when one swings forward the other swings
        // back. At ph = pi/2 the left flex is 16 + 42 = 58 and the right is 16 - 42 = -26.
        l.flex = 16 + 42 * std::sin(a);
        // The bend peaks at 110 for a = -pi/4, just before the leg passes the middle of its
        // forward swing, so that the foot clears the ground. Its lowest value is 58 - 52 = 6, the
        // same as the floor, so a straight or backward knee cannot occur even if the amplitude is
        // raised.
        l.bend = std::max(6.0f, 58 + 52 * std::cos(a + kPi / 4));
        l.end = 4 + 14 * std::sin(a + 0.5f);
        return l;
    };
    p.legL = leg(ph);
    p.legR = leg(ph + kPi);
    // The signs are opposite to those of the leg on the same side: at ph = pi/2 the left leg is
    // forward and the left arm is at 10 - 45 = -35.
    p.armL = Limb{10 - 45 * std::sin(ph), 12, 0, 88 + 12 * std::sin(ph), 5};
    p.armR = Limb{10 + 45 * std::sin(ph), 12, 0, 88 - 12 * std::sin(ph), 5};
    return p;
}

// Walking; `mood` 0 plain, 1 sad (bowed head, smaller steps).
Pose Walk(float ph, float mood) {
    Pose p;
    p.spineBend = 3 + 8 * mood;
    p.headBend = 4 + 20 * mood;
    p.spineTwist = 5 * std::sin(ph);
    p.roll = 1.5f * std::sin(ph);
    // Mood 1 gives a stride of 17 and a swing of 12, against 22 and 20 for mood 0. Values between
    // them blend the two gaits linearly.
    const float stride = 22 - 5 * mood, swing = 20 - 8 * mood;
    auto leg = [&](float a) {
        Limb l;
        l.flex = 4 + stride * std::sin(a);
        // Clamping leaves the knee at its resting 6 for the half cycle from a = pi/4 to 5pi/4,
        // while the leg carries the weight. Squaring makes the bend start and stop without a jerk,
        // rising to 58 in the other half.
        float c = std::max(0.0f, std::cos(a + kPi / 4));
        l.bend = 6 + 52 * c * c;
        l.end = 6 * std::cos(a);
        return l;
    };
    p.legL = leg(ph);
    p.legR = leg(ph + kPi);
    // The extra elbow bend applies only while the arm is in front: for the left arm that is where
    // sin(ph) is negative, which is also where its swing is above 4.
    p.armL = Limb{4 - swing * std::sin(ph), 7, 0, 14 + 8 * std::max(0.0f, -std::sin(ph)), 0};
    p.armR = Limb{4 + swing * std::sin(ph), 7, 0, 14 + 8 * std::max(0.0f, std::sin(ph)), 0};
    return p;
}

// Lying face down, as the fall ends.
Pose LyingProne() {
    // The girl's fall ends on this pose, her lying loop oscillates around it, and the man's
    // collapse starts his final poses from it. An edit here therefore has to be checked in all
    // three animations, and in the join between the girl's two.
    Pose p;
    p.pitch = 90;
    p.roll = 6;
    p.headTurn = 70;
    p.headBend = -14;
    p.armL = Limb{150, 40, 0, 45, 0};
    p.armR = Limb{55, 30, 0, 60, 0};
    p.legL = Limb{22, 12, 0, 45, -30};
    p.legR = Limb{-2, 4, 0, 12, -35};
    return p;
}

// Arms around the partner (both lovers), standing close.
Pose EmbraceGirl() {
    // Neither embrace pose contains a yaw or an offset. Facing adds those, so the same pose serves
    // both the moment of embracing and the slow loop that holds it.
    Pose p;
    p.spineBend = -3;
    p.headBend = -6;
    p.headTurn = 28;
    p.headSide = 10;
    p.armL = p.armR = Limb{104, 30, -80, 75, 10};
    p.legL = Limb{0, 2, 0, 4, 0};
    p.legR = Limb{10, 2, 0, 22, 0};
    return p;
}
Pose EmbraceMan() {
    Pose p;
    p.spineBend = 6;
    p.headBend = 18;
    p.headTurn = -22;
    p.armL = p.armR = Limb{46, 34, -85, 100, 0};
    p.legL = p.legR = Limb{2, 3, 0, 4, 0};
    return p;
}

// Keyframed animation: poses at times, eased in between.
struct Key {
    float time;
    Pose pose;
};
Pose AtTime(const std::vector<Key>& keys, float t) {
    // Times outside the keys hold the first or last pose. The list must not be empty and its times
    // must ascend.
    if (t <= keys.front().time) return keys.front().pose;
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].time) {
            // The earlier keys have already been ruled out, so t is greater than the previous
            // key's time and the divisor is positive, even when two keys share a time. With the
            // fall's keys, t = 0.5 lies between 0.3 and 0.7 and gives f = 0.5 before easing.
            float f = (t - keys[i - 1].time) / (keys[i].time - keys[i - 1].time);
            return Mix(keys[i - 1].pose, keys[i].pose, Ease(f));
        }
    return keys.back().pose;
}

// ---------------------------------------------------------------- frames

// Places a posed body: lowest point on the ground (y = 0) and the ankles'
// middle at (ax, az), or the pelvis there when `byPelvis`.
Posed Place(const Body& body, const Pose& pose, float ax = 0, float az = 0, bool byPelvis = false) {
    // The joints are taken from the same unshifted pose as the vertices, so one shift moves
    // everything consistently. It is worked out anew for each frame: walkers step on the spot, and
    // any height or sideways offset put in the pose is cancelled. A caller that needs such an
    // offset must shift afterwards or not use this function.
    Posed posed = PoseBody(body, pose);
    V3 anchor = byPelvis ? JointAt(body, pose, kPelvis)
                         : (JointAt(body, pose, kFootL) + JointAt(body, pose, kFootR)) * 0.5f;
    Shift(posed, {ax - anchor.x, -MinY(posed), az - anchor.z});
    return posed;
}

struct Character {
    std::string shd;      // base/.../name.shd
    std::string folder;   // texture folder word
    float fps = 10;
    float scale = 1;
    std::vector<Part> parts;
    // One entry holds the vertices of all parts one after another, in the order of `parts`.
    // WriteCharacter depends on that order to cut the frame back into objects.
    std::vector<Posed> frames;  // builder space, before the scale
    // Index into `frames` of the pose whose light is baked. One set of colours serves the whole
    // animation, so pick the frame that is seen longest; the falls use their last one.
    int lightFrame = 0;
    float ambient = 0.42f;
    MeshColour tint{1.0f, 0.97f, 0.93f};
    float occlusionRadius = 5.0f;
};

// Removes exactly four characters, so the path must end in a dot and three letters:
// base/man/wman.shd gives base/man/wman.
std::string Stem(const std::string& shd) { return shd.substr(0, shd.size() - 4); }

void WriteCharacter(const ScratchFolder& out, const Character& c) {
    // The model, the frames and the colours share one vertex order, and the .shd ties them
    // together by path. At least one frame is needed, since frame 0 is used for the model and the
    // lit frame is read by index.
    const std::string stem = Stem(c.shd);
    // Only the frame data is divided by the scale, which is then stored in the .shd. A scale of 25
    // turns a height of 50 into 2 in the .frm file, while the .3ds keeps 50.
    const float inverse = 1.0f / c.scale;
    size_t total = 0;
    for (const Part& p : c.parts) total += p.pos.size();
    for (const Posed& f : c.frames) Require(f.pos.size() == total, c.shd + ": frame size");

    // The model holds the first frame at full size.
    ThreeDsModel model;
    // Start of the current part within a frame. With parts of 100 and 40 vertices the second
    // object reads 100 to 139, while its faces keep their own numbering from 0, because each
    // object has its own vertex list.
    size_t base = 0;
    for (const Part& p : c.parts) {
        ThreeDsObject o;
        o.name = p.name;
        o.material = p.material;
        for (size_t k = 0; k < p.pos.size(); ++k) o.vertices.push_back(ToModel(c.frames[0].pos[base + k]));
        for (const auto& t : p.tris) o.faces.push_back({t[0], t[1], t[2], 7});
        o.texCoords = p.uv;
        model.objects.push_back(std::move(o));
        base += p.pos.size();
    }
    Require(Write3dsFile(out / (stem + ".3ds"), model), stem + ".3ds");

    // Frames are laid end to end, so vertex v of frame f is at f * total + v. The size check above
    // guarantees that this holds for every frame.
    std::vector<CVector> frames;
    frames.reserve(total * c.frames.size());
    for (const Posed& f : c.frames)
        for (const V3& p : f.pos) frames.push_back(ToModel(p * inverse));
    Require(WriteFramesFile(out / (stem + ".frm"), static_cast<int32_t>(c.frames.size()),
                            static_cast<int32_t>(total), frames),
            stem + ".frm");

    // Light is baked in builder space at full size, before the scale and the axis change of
    // ToModel, so the occlusion radius is in the same units as the poses.
    const Posed& lit = c.frames[static_cast<size_t>(c.lightFrame)];
    std::vector<float> areas = VertexAreas(c.parts, lit.pos);
    std::vector<MeshColour> colours = BakeLight(lit.pos, lit.normal, areas, c.ambient, c.tint, c.occlusionRadius);
    Require(WriteVertexColourFile(out / (stem + ".col"), colours), stem + ".col");

    ShdData shd;
    shd.framesPath = stem + ".frm";
    shd.folder = c.folder;
    shd.modelPath = stem + ".3ds";
    shd.colourPath = stem + ".col";
    shd.fps = c.fps;
    shd.scale = c.scale;
    Require(WriteShdFile(out / c.shd, shd), c.shd);
}

Body Girl() { return BuildBody(Figure::Girl, "girl_", "girl.jpg"); }
Body Man() { return BuildBody(Figure::Man, "male_", "man.jpg"); }

// ---------------------------------------------------------------- girl

std::vector<PackFile> MakeGirlRun() {
    ScratchFolder out;
    Body girl = Girl();
    Character c{"base/girl/girl_foret.shd", "girl/", 16.0f, 1.0f, girl.parts, {}};
    const int frames = 10;
    for (int k = 0; k < frames; ++k) {
        // The phase stops one step short of a full turn, at 324 degrees for k = 9, so the loop
        // does not show the same pose twice when it wraps. Ten frames at 16 a second make a loop
        // of 0.625 s.
        float ph = 2 * kPi * k / frames;
        Posed p = Place(girl, Run(ph));
        // A small hop, twice per loop, when the legs are furthest apart. It must follow Place,
        // which puts the lowest point back on the ground. The frames at 72 and 108 degrees come
        // nearest to the peak and rise by 0.9 * 0.81, about 0.73.
        Shift(p, {0, 0.9f * std::max(0.0f, -std::cos(2 * ph)), 0});
        c.frames.push_back(std::move(p));
    }
    WriteCharacter(out, c);
    return out.Collect();
}

// The fall: 16 frames at 10 a second, so 1.5 s lands on the last one.
std::vector<Key> FallKeys() {
    // The fall starts from the widest point of the running stride. Each later pose copies the one
    // before, so fields that are not set again carry over: `falling` still has the roll and spine
    // twist of the run. `landing` breaks that chain by starting from the prone pose.
    Pose trip = Run(kPi / 2);
    trip.pitch = 28;
    trip.spineBend = 14;
    trip.headBend = -22;
    trip.armL = Limb{60, 22, 0, 30, 0};
    trip.armR = Limb{45, 25, 0, 40, 0};
    trip.legR = Limb{-18, 4, 0, 70, -20};
    Pose falling = trip;
    falling.pitch = 58;
    falling.spineBend = 8;
    falling.headBend = -34;
    falling.armL = Limb{112, 28, 0, 20, 20};
    falling.armR = Limb{100, 30, 0, 28, 20};
    falling.legL = Limb{45, 6, 0, 70, 0};
    falling.legR = Limb{10, 6, 0, 75, -20};
    Pose landing = LyingProne();
    landing.pitch = 86;
    landing.headTurn = 30;
    landing.armL = Limb{140, 40, 0, 30, 0};
    landing.armR = Limb{110, 35, 0, 45, 0};
    return {{0.0f, Run(kPi / 2)}, {0.3f, trip}, {0.7f, falling}, {1.1f, landing}, {1.5f, LyingProne()}};
}

std::vector<PackFile> MakeGirlFall() {
    ScratchFolder out;
    Body girl = Girl();
    Character c{"base/girl/girl_down.shd", "girl/", 10.0f, 1.0f, girl.parts, {}};
    std::vector<Key> keys = FallKeys();
    // The divisor must equal the frame rate given above, or the keys' times no longer match
    // playback. The last frame is at 15 / 10 = 1.5, exactly the final key.
    for (int k = 0; k < 16; ++k) c.frames.push_back(Place(girl, AtTime(keys, k / 10.0f)));
    // Lit as she lies, so that the colours stay close to those of the lying loop, which is lit
    // from its own nearly identical first frame.
    c.lightFrame = 15;
    WriteCharacter(out, c);
    return out.Collect();
}

std::vector<PackFile> MakeGirlLying() {
    ScratchFolder out;
    Body girl = Girl();
    Character c{"base/girl/girl_tombe.shd", "girl/", 5.0f, 1.0f, girl.parts, {}};
    for (int k = 0; k < 20; ++k) {
        // Twenty frames at 5 a second give one slow breath every 4 s. The sines run through one
        // whole turn per loop, so the motion closes without a jump; the offset of 0.4 only makes
        // the head lag or lead the spine.
        float ph = 2 * kPi * k / 20;
        Pose p = LyingProne();
        p.spineBend += 1.6f * std::sin(ph);
        p.headBend += 1.0f * std::sin(ph + 0.4f);
        p.armR.flex += 1.2f * std::sin(ph);
        c.frames.push_back(Place(girl, p));
    }
    WriteCharacter(out, c);
    return out.Collect();
}

// ---------------------------------------------------------------- man

std::vector<PackFile> MakeManIdle() {
    ScratchFolder out;
    Body man = Man();
    Character c{"base/man/nman.shd", "man/", 5.0f, 1.0f, man.parts, {}};
    for (int k = 0; k < 20; ++k) {
        // All the sways below use one cycle per loop with different offsets, so the body parts do
        // not move in unison yet the 4 s loop still closes. A multiplier on ph has to stay a whole
        // number for that reason.
        float ph = 2 * kPi * k / 20;
        Pose p = Standing();
        p.spineBend = 4 + 1.5f * std::sin(ph);
        p.headBend = 14 + 3 * std::sin(ph + 1);
        p.headTurn = -12 + 4 * std::sin(ph * 1 + 2);
        p.roll = 1.2f * std::sin(ph);
        p.legL.flex = 2 + 2 * std::sin(ph);
        p.legR.bend = 6 + 4 * std::sin(ph);
        p.armL.flex = 4 + 2 * std::sin(ph);
        p.armR.flex = 4 - 2 * std::sin(ph);
        c.frames.push_back(Place(man, p));
    }
    WriteCharacter(out, c);
    return out.Collect();
}

std::vector<PackFile> MakeManWalk() {
    ScratchFolder out;
    Body man = Man();
    Character c{"base/man/wman.shd", "man/", 12.0f, 1.0f, man.parts, {}};
    for (int k = 0; k < 12; ++k) c.frames.push_back(Place(man, Walk(2 * kPi * k / 12, 1.0f)));
    WriteCharacter(out, c);
    return out.Collect();
}

// The collapse: 41 frames at 5 a second, so 8 s lands on the last one.
std::vector<PackFile> MakeManCollapse() {
    ScratchFolder out;
    Body man = Man();
    Character c{"base/man/dman.shd", "man/", 5.0f, 1.0f, man.parts, {}};
    // The same pose as frame 0 of the walk, so the collapse can follow the walk without a change
    // of posture there.
    Pose stand = Walk(0, 1.0f);
    Pose clutch = Standing();
    clutch.spineBend = 18;
    clutch.headBend = 30;
    clutch.armR = Limb{62, -20, 0, 118, 10};
    clutch.armL = Limb{22, 10, 0, 30, 0};
    clutch.legL = Limb{6, 2, 0, 12, 0};
    clutch.legR = Limb{-4, 2, 0, 8, 0};
    // From here each pose is a copy of the one before with some fields changed. Editing `clutch`
    // or `stagger` therefore also alters the later poses up to `falling`, wherever they do not
    // overwrite the field; the right arm of `stagger`, for example, is still that of `clutch`.
    Pose stagger = clutch;
    stagger.pitch = 10;
    stagger.spineBend = 34;
    stagger.roll = 7;
    stagger.headBend = 20;
    stagger.armL = Limb{42, 25, 0, 30, 0};
    stagger.legL = Limb{24, 4, 0, 38, 0};
    stagger.legR = Limb{12, 4, 0, 34, 0};
    Pose kneel = stagger;
    kneel.pitch = 14;
    kneel.roll = 3;
    kneel.spineBend = 28;
    kneel.legL = Limb{2, 6, 0, 98, -40};
    kneel.legR = Limb{-2, 6, 0, 96, -40};
    kneel.armL = Limb{16, 12, 0, 20, 0};
    kneel.armR = Limb{40, -10, 0, 90, 0};
    Pose falling = kneel;
    falling.pitch = 62;
    falling.roll = 18;
    falling.spineBend = 10;
    falling.headTurn = -40;
    falling.legL = Limb{45, 8, 0, 100, -30};
    falling.legR = Limb{30, 6, 0, 90, -30};
    falling.armL = Limb{80, 30, 0, 50, 0};
    falling.armR = Limb{40, 10, 0, 70, 0};
    // Starts afresh from the prone pose, so nothing set for the earlier stages of the collapse
    // reaches the last two poses.
    Pose lying = LyingProne();
    lying.headTurn = -70;
    lying.roll = 8;
    lying.armL = Limb{150, 45, 0, 35, 0};
    lying.armR = Limb{25, 25, 0, 40, 0};
    lying.legL = Limb{32, 10, 0, 60, -30};
    lying.legR = Limb{4, 4, 0, 14, -35};
    Pose still = lying;
    still.spineBend = -1;
    still.headBend -= 2;
    // The times must ascend and the last must match the last frame, 40 / 5 = 8. Frame 25, at 5.0
    // s, is a third of the way from `kneel` to `falling` before easing.
    std::vector<Key> keys = {{0.0f, stand},  {1.5f, clutch},  {3.0f, stagger}, {4.5f, kneel},
                             {6.0f, falling}, {7.0f, lying}, {8.0f, still}};
    for (int k = 0; k < 41; ++k) c.frames.push_back(Place(man, AtTime(keys, k / 5.0f)));
    c.lightFrame = 40;
    WriteCharacter(out, c);
    return out.Collect();
}

// The flying man: arms spread, leaning 25 degrees into his flight, pelvis at
// the origin; stored at a 25th of his size with scale 25. The tunnel scene
// draws him at scale 4 with his pelvis just under the bottom of the view,
// flying toward the camera: leaning no further, his head, chest and arms
// rise into the frame (lying flat, only his legs did). Seen from the chase
// camera over the paradise he flies away with his arms spread.
std::vector<PackFile> MakeManFlying() {
    ScratchFolder out;
    Body man = Man();
    Character c{"base/man/mfly.shd", "man/", 5.0f, 25.0f, man.parts, {}};
    for (int k = 0; k < 20; ++k) {
        float ph = 2 * kPi * k / 20;
        Pose p;
        p.pitch = 25;
        p.roll = 4 * std::sin(ph);
        p.headBend = -12;
        p.spineBend = -4 + 2 * std::sin(ph + 1);
        p.armL = Limb{12, 80 + 8 * std::sin(ph), 0, 10, 0};
        p.armR = Limb{12, 80 + 8 * std::sin(ph + 0.3f), 0, 10, 0};
        p.legL = Limb{-8 + 4 * std::sin(ph + 1), 4, 0, 10, -35};
        p.legR = Limb{-8 + 4 * std::sin(ph + 2), 4, 0, 12, -35};
        // Place is not used because it would set him on the ground. Moving the pelvis to the
        // origin in every frame makes the scene's position for him the pelvis, and the roll swings
        // the body around it.
        Posed posed = PoseBody(man, p);
        V3 pelvis = JointAt(man, p, kPelvis);
        Shift(posed, -pelvis);
        c.frames.push_back(std::move(posed));
    }
    WriteCharacter(out, c);
    return out.Collect();
}

// Standing and looking up at the light; the arms open slowly. 14 frames,
// one a second (the scene plays 13 s of it).
std::vector<PackFile> MakeManLookingUp() {
    ScratchFolder out;
    Body man = Man();
    Character c{"base/man/pman.shd", "man/", 1.0f, 1.0f, man.parts, {}};
    Pose up = Standing();
    up.headBend = -42;
    up.spineBend = -7;
    Pose open = up;
    open.armL = open.armR = Limb{28, 46, 0, 16, 10};
    open.spineBend = -10;
    // Listing `up` twice holds it from 2.5 s to 8.5 s; without the second entry the arms would
    // begin to open at once.
    std::vector<Key> keys = {{0, Standing()}, {2.5f, up}, {8.5f, up}, {13.0f, open}};
    for (int k = 0; k < 14; ++k) {
        Pose p = AtTime(keys, static_cast<float>(k));
        // A slight sway on top of the keys, so that the held pose is not frozen. It does not close
        // into a loop.
        p.spineBend += 0.8f * std::sin(k * 1.7f);
        c.frames.push_back(Place(man, p));
    }
    WriteCharacter(out, c);
    return out.Collect();
}

// ---------------------------------------------------------------- lovers

// The lovers hold each other: girl on -x facing +x, man on +x facing -x.
Pose Facing(Pose p, float yaw, float x) {
    // Both values are added to what the pose already has, and the pose is a copy, so the caller's
    // original stays unturned.
    p.yaw += yaw;
    p.offset = p.offset + V3{x, 0, 0};
    return p;
}
std::vector<PackFile> MakeLoversSlow(bool man) {
    ScratchFolder out;
    Body g = Girl(), m = Man();
    Character c{man ? "base/slow/sman.shd" : "base/slow/sgirl.shd", man ? "man/" : "girl/", 3.0f, 1.0f,
                man ? m.parts : g.parts, {}};
    for (int k = 0; k < 24; ++k) {
        float ph = 2 * kPi * k / 24;
        // Both poses are computed from the same phase whichever lover is being written, so the two
        // separately stored files stay in step when played together.
        Pose pg = Facing(EmbraceGirl(), 90, -2.0f);
        Pose pm = Facing(EmbraceMan(), -90, 2.1f);
        pg.headSide += 4 * std::sin(ph);
        pg.spineTwist = 3 * std::sin(ph + 0.5f);
        pm.headSide = 3 * std::sin(ph + 1);
        pm.spineTwist = 3 * std::sin(ph);
        pg.roll = pm.roll = 1.5f * std::sin(ph);
        Posed posed = man ? PoseBody(m, pm) : PoseBody(g, pg);
        // Only the height is corrected. Place would move each one's ankles to the origin, which
        // cancels the offsets of -2.0 and 2.1 and puts the lovers inside each other.
        Shift(posed, {0, -MinY(posed), 0});
        c.frames.push_back(std::move(posed));
    }
    WriteCharacter(out, c);
    return out.Collect();
}
std::vector<PackFile> MakeSlowGirl() { return MakeLoversSlow(false); }
std::vector<PackFile> MakeSlowMan() { return MakeLoversSlow(true); }

std::vector<PackFile> MakeDeadGirl() {
    ScratchFolder out;
    Body girl = Girl();
    Character c{"base/slow/sdgirl.shd", "girl/", 1.0f, 1.0f, girl.parts, {}};
    Pose p;
    // Tilted backwards, so she lies on her back, where the prone pose has +90. She is anchored by
    // the pelvis rather than the ankles, so the scene's position is the middle of the body.
    p.pitch = -88;
    p.headTurn = 35;
    p.headBend = 6;
    p.armL = Limb{8, 48, 0, 25, 0};
    p.armR = Limb{15, 30, 0, 55, 0};
    p.legL = Limb{6, 8, 0, 10, -40};
    p.legR = Limb{14, 3, 0, 28, -40};
    Posed a = Place(girl, p, 0, 0, true);
    // Two equal frames, so going from one to the other shows no movement.
    c.frames = {a, a};
    WriteCharacter(out, c);
    return out.Collect();
}

// The embrace settles within 1.6 s: 17 frames at 10 a second.
std::vector<PackFile> MakeEmbrace(bool man) {
    ScratchFolder out;
    Body g = Girl(), m = Man();
    Character c{man ? "base/acour/aman.shd" : "base/acour/agirl.shd", man ? "man/" : "girl/", 10.0f, 1.0f,
                man ? m.parts : g.parts, {}};
    Pose g0 = Run(kPi * 0.6f);
    g0.pitch = 4;
    g0.armL = g0.armR = Limb{40, 25, 0, 40, 0};
    // Halfway to the embrace, but with the arms set by hand so that they open around the partner
    // instead of following the plain blend.
    Pose g1 = Mix(g0, EmbraceGirl(), 0.5f);
    g1.armL = g1.armR = Limb{100, 35, -20, 50, 0};
    g1.legL = Limb{14, 2, 0, 20, 0};
    g1.legR = Limb{-6, 2, 0, 16, 0};
    // The offsets bring the pair together: they are 15 apart at the start, 7.2 at 0.8 s and 4.1 at
    // the end. The final poses and offsets are those of the slow embrace, so change them in both
    // functions.
    std::vector<Key> girlKeys = {{0, Facing(g0, 90, -9.5f)}, {0.8f, Facing(g1, 90, -4.0f)},
                                 {1.6f, Facing(EmbraceGirl(), 90, -2.0f)}};
    Pose m0 = Standing();
    m0.armL = m0.armR = Limb{22, 26, 0, 22, 0};
    m0.headBend = -4;
    Pose m1 = Mix(m0, EmbraceMan(), 0.5f);
    m1.armL = m1.armR = Limb{50, 32, -40, 45, 0};
    std::vector<Key> manKeys = {{0, Facing(m0, -90, 5.5f)}, {0.8f, Facing(m1, -90, 3.2f)},
                                {1.6f, Facing(EmbraceMan(), -90, 2.1f)}};
    for (int k = 0; k < 17; ++k) {
        float t = k / 10.0f;
        Posed posed = man ? PoseBody(m, AtTime(manKeys, t)) : PoseBody(g, AtTime(girlKeys, t));
        // As in the slow embrace, only the height is adjusted, so that the approach along x
        // survives.
        Shift(posed, {0, -MinY(posed), 0});
        c.frames.push_back(std::move(posed));
    }
    c.lightFrame = 16;
    WriteCharacter(out, c);
    return out.Collect();
}
std::vector<PackFile> MakeEmbraceGirl() { return MakeEmbrace(false); }
std::vector<PackFile> MakeEmbraceMan() { return MakeEmbrace(true); }

// Walking side by side, hand in hand: the girl on the man's left.
std::vector<PackFile> MakeWalkTogether(bool man) {
    ScratchFolder out;
    Body g = Girl(), m = Man();
    Character c{man ? "base/acour/eman.shd" : "base/acour/egirl.shd", man ? "man/" : "girl/", 10.0f, 1.0f,
                man ? m.parts : g.parts, {}};
    for (int k = 0; k < 12; ++k) {
        float ph = 2 * kPi * k / 12;
        Posed posed;
        if (man) {
            Pose p = Walk(ph, 0.0f);
            p.headTurn = 12;
            // The joined hands: his left arm and her right arm use the same formula with the same
            // ph. Her legs run half a cycle later, but using that phase for her arm too would
            // swing the hands apart.
            p.armL = Limb{8 + 4 * std::sin(ph), 15, 0, 12, 0};
            posed = Place(m, p, -4.6f, 0);
        } else {
            // Half a cycle later her right leg moves like his left, so the two inner legs step
            // together. Place keeps the couple 9 units apart, at -4.6 and 4.4.
            Pose p = Walk(ph + kPi, 0.0f);  // in step with him
            p.headTurn = -14;
            p.headBend = -4;
            p.armR = Limb{8 + 4 * std::sin(ph), 15, 0, 12, 0};
            posed = Place(g, p, 4.4f, 0);
        }
        c.frames.push_back(std::move(posed));
    }
    WriteCharacter(out, c);
    return out.Collect();
}
std::vector<PackFile> MakeWalkGirl() { return MakeWalkTogether(false); }
std::vector<PackFile> MakeWalkMan() { return MakeWalkTogether(true); }

// ---------------------------------------------------------------- spirit

// A slender glowing figure (the man's shape drawn out thin and tall, the
// legs fading into a tail) that settles into the man's standing shape.
std::vector<PackFile> MakeSpirit() {
    ScratchFolder out;
    Body man = BuildBody(Figure::Man, "ghost", "gus.jpg");
    // The renaming below relies on the body having at least three parts in this order.
    man.parts[0].name = "%ghost_body";
    man.parts[1].name = "%ghost_head";
    man.parts[2].name = "%ghost_wisp";
    man.parts[2].material = "gus.jpg";
    Character c{"base/gus/gus.shd", "texs/", 10.0f, 1.0f, man.parts, {}};
    Pose raised = Standing();
    raised.armL = raised.armR = Limb{10, 24, 0, 18, 0};
    raised.headBend = -8;
    // Both shapes come from the same body, so vertex i means the same point in each and they can
    // be blended index by index.
    Posed spirit = Place(man, raised);
    Posed standing = Place(man, Standing());
    const float H = man.height;
    for (V3& p : spirit.pos) {
        float h = std::clamp(p.y / H, 0.0f, 1.0f);
        // Width factor by height: 0.18 at the feet, about 0.39 at h = 0.1375, and a constant 0.6
        // from h = 0.55 up. It narrows towards the vertical axis, which works because Place has
        // centred the figure there. The height is stretched by 1.16 and lifted by 5, so the tail
        // hovers above the ground.
        float thin = 0.6f * (0.3f + 0.7f * std::sqrt(std::min(1.0f, h / 0.55f)));
        p = {p.x * thin, 5 + p.y * 1.16f, p.z * thin};
    }
    for (int k = 0; k < 16; ++k) {
        // Frame 0 is the pure spirit and frame 15 the pure standing man, reached after 1.5 s at 10
        // frames a second.
        float s = Ease(k / 15.0f);
        Posed f = standing;
        for (size_t i = 0; i < f.pos.size(); ++i) {
            f.pos[i] = Lerp(spirit.pos[i], standing.pos[i], s);
            // A blend of two unit vectors is shorter than one, so the normals are brought back to
            // unit length before the light is baked.
            f.normal[i] = Norm(Lerp(spirit.normal[i], standing.normal[i], s));
        }
        c.frames.push_back(std::move(f));
    }
    c.ambient = 0.65f;
    c.tint = {0.78f, 0.88f, 1.0f};
    WriteCharacter(out, c);
    return out.Collect();
}

// ---------------------------------------------------------------- skull

Image PaintSkull() {
    const int size = 256;
    Image img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = (x + 0.5f) / size, v = (y + 0.5f) / size;
            // Using the distance from the middle line mirrors the sockets: one ellipse at 0.075
            // paints both.
            float du = u - 0.5f, ad = std::fabs(du);
            Rgb bone = Rgb8(222, 212, 186) * (0.85f + 0.2f * Fbm(u * 8, v * 8, 61, 4, 8));
            float crack = RidgedFbm(u * 6, v * 6, 67, 4, 6);
            bone = bone * (1 - 0.45f * Smoothstep(0.82f, 0.95f, crack));
            auto ellipse = [](float a, float b, float ra, float rb) {
                // The edges are given from high to low so that the mask grows inwards: 0 at the
                // rim of the ellipse, 1 within three quarters of its radius, with a soft border
                // between.
                return Smoothstep(1.0f, 0.75f, std::sqrt((a / ra) * (a / ra) + (b / rb) * (b / rb)));
            };
            float socket = ellipse(ad - 0.075f, v - 0.49f, 0.055f, 0.07f);
            // The half width grows downwards, from 0.02 at v = 0.57 to 0.0275 at v = 0.6, which
            // gives the opening its triangular shape.
            float nose = ellipse(du, v - 0.6f, 0.02f + 0.25f * std::max(0.0f, v - 0.57f), 0.04f);
            Rgb c = Mix(bone, Rgb8(20, 12, 10), std::max(socket, nose));
            // Teeth along the jaw line.
            if (std::fabs(v - 0.74f) < 0.035f && ad < 0.1f) {
                // One tooth per 1/60 of the width, so 12 across the band. The 100 keeps the
                // argument of fmod positive on the left half, where du * 60 goes down to -6 within
                // the band, and the extra 0.5 puts a dark gap exactly on the middle line.
                float gap = std::fabs(std::fmod(du * 60 + 100.5f, 1.0f) - 0.5f);
                c = gap < 0.08f ? Rgb8(40, 30, 25) : Rgb8(236, 228, 205);
            }
            img.At(x, y) = c;
        }
    return img;
}

std::vector<PackFile> MakeSkull() {
    ScratchFolder out;
    // The skull looks toward +z; the jaw hinges behind the cheeks.
    Part skull;
    skull.name = "skull";
    skull.material = "skull.jpg";
    {
        Loft loft;
        const int rings = 14, sides = 18;
        const float R = 5.0f, y0 = 1.0f;
        for (int i = 0; i < rings; ++i) {
            // Rings run from the top (t near 1) to the bottom (t near -1). The half step keeps
            // them off the poles, where the radius would be zero; the first has cc of about 0.11.
            // The poles are closed by the caps set below.
            float f = (i + 0.5f) / rings, t = std::cos(kPi * f), cc = std::sqrt(std::max(0.0f, 1 - t * t));
            // Narrows the face towards the jaw: 1 at t = -0.3, where it meets the upper part
            // without a step, down to 0.72 at t = -1.
            float narrow = t < -0.3f ? 0.72f + 0.28f * (1 + (t + 0.3f) / 0.7f) : 1.0f;
            V3 centre{0, y0 + R * t, t < 0 ? 0.9f * (-t) : 0.0f};
            std::vector<V3> ring = Ring(centre, {1, 0, 0}, {0, 0, 1}, 4.3f * cc * narrow, 5.3f * cc, sides);
            for (int k = 0; k < sides; ++k) {
                // Wraps the angle to the range -pi to pi with 0 in the middle of the face, so that
                // fabs(w) treats left and right alike.
                float th = 2 * kPi * k / sides, w = th > kPi ? th - 2 * kPi : th;
                // Each feature is a bell-shaped bump in angle and height, negative to press in and
                // positive to push out. The sockets are deepest, at -1.4, where w is 0.45 on
                // either side and t is -0.02.
                float sockets = -1.4f * std::exp(-std::pow((std::fabs(w) - 0.45f) / 0.28f, 2.0f)) *
                                std::exp(-std::pow((t + 0.02f) / 0.2f, 2.0f));
                float nose = -0.9f * std::exp(-std::pow(w / 0.18f, 2.0f)) * std::exp(-std::pow((t + 0.35f) / 0.14f, 2.0f));
                float cheeks = 0.5f * std::exp(-std::pow((std::fabs(w) - 0.85f) / 0.25f, 2.0f)) *
                               std::exp(-std::pow((t + 0.25f) / 0.15f, 2.0f));
                V3 outDir = Norm(ring[k] - centre);
                ring[k] = ring[k] + outDir * (sockets + nose + cheeks);
            }
            loft.rings.push_back(ring);
            loft.centres.push_back(centre);
            loft.v.push_back(f * 0.85f);
        }
        loft.capStart = loft.capEnd = true;
        loft.startPole = {0, y0 + R, 0};
        loft.endPole = {0, y0 - R + 0.3f, 1.0f};
        AddLoft(skull, loft, {0, 0, 1, 1}, [](int, int, V3) { return Rigid(0); });
    }
    Part jaw;
    jaw.name = "skull_jaw";
    jaw.material = "skull.jpg";
    {
        Loft loft = Capsule({0, -4.2f, -1.6f}, {0, -4.6f, 4.4f}, {0, 1, 0}, 8, 14, [](float s) {
            // Rounds off both ends of the jaw. The clamp matters at s = 1, where the sine can come
            // out slightly below zero and its square root would be NaN. At s = 0.5 the two radii
            // are 3.06 and 1.15.
            float k = std::sqrt(std::max(0.0f, std::sin(kPi * s)));
            return std::array<float, 2>{3.4f * k * (1.1f - 0.4f * s), 1.0f * k + 0.15f};
        });
        AddLoft(jaw, loft, {0.3f, 0.7f, 0.7f, 0.8f}, [](int, int, V3) { return Rigid(1); });
    }
    Character c{"base/head/head.shd", "head/", 10.0f, 1.0f, {skull, jaw}, {}};
    const V3 hinge{0, -3.6f, -1.8f};
    for (int k = 0; k < 20; ++k) {
        float ph = 2 * kPi * k / 20;
        // Swings between 0 and 14 twice per 2 s loop, while the head nods once. Frame 0 has the
        // jaw half open, at 7.
        float open = 14 * (0.5f + 0.5f * std::sin(2 * ph));
        Mat3 nod = Mat3::RotX(3 * std::sin(ph)) * Mat3::RotZ(2 * std::sin(ph + 1));
        Mat3 jawTurn = Mat3::RotX(open);
        Posed f;
        // The order must match the part list given to `c`, and the loop has to run over these
        // local parts, since the jaw is recognised by its address.
        for (const Part* p : {&skull, &jaw})
            for (size_t i = 0; i < p->pos.size(); ++i) {
                V3 q = p->pos[i], n = p->normal[i];
                if (p == &jaw) {
                    // The jaw turns about its hinge first and then takes part in the nod, so it
                    // stays attached to the skull. Normals are directions, so they get the
                    // rotations but not the hinge offset.
                    q = jawTurn * (q - hinge) + hinge;
                    n = jawTurn * n;
                }
                f.pos.push_back(nod * q);
                f.normal.push_back(nod * n);
            }
        c.frames.push_back(std::move(f));
    }
    c.occlusionRadius = 3.0f;
    WriteCharacter(out, c);
    Image tex = PaintSkull();
    std::vector<uint8_t> rgb = tex.ToRgb8();
    // Written into the same scratch folder before Collect, so the texture is returned together
    // with the model files.
    Require(WriteBinaryFile(out / "base/head/skull.jpg", EncodeJpeg(tex.Width(), tex.Height(), 3, rgb.data(), 90)),
            "skull.jpg");
    return out.Collect();
}

// ---------------------------------------------------------------- textures

std::vector<PackFile> Textures(Figure figure, const std::string& folder, const std::string& name) {
    // The folder and the file name have to agree with the texture folder of the characters and the
    // name passed to BuildBody in Girl and Man.
    std::vector<PackFile> files;
    Image body = PaintBodyAtlas(figure);
    std::vector<uint8_t> rgb = body.ToRgb8();
    files.push_back({"base/" + folder + name, EncodeJpeg(body.Width(), body.Height(), 3, rgb.data(), 90)});
    Image hair = PaintHair(figure);
    rgb = hair.ToRgb8();
    files.push_back({"base/" + folder + "hair", EncodeJpeg(hair.Width(), hair.Height(), 3, rgb.data(), 90)});
    return files;
}
std::vector<PackFile> MakeGirlTextures() { return Textures(Figure::Girl, "girl/", "girl.jpg"); }
std::vector<PackFile> MakeManTextures() { return Textures(Figure::Man, "man/", "man.jpg"); }

}  // namespace

std::vector<ModelJob> CharacterJobs() {
    // A job is listed under one path but may return several files: the girl.jpg job also makes her
    // hair, and a .shd job brings the .3ds, .frm and .col beside it.
    return {
        {"base/girl/girl.jpg", MakeGirlTextures},   {"base/man/man.jpg", MakeManTextures},
        {"base/girl/girl_foret.shd", MakeGirlRun},   {"base/girl/girl_down.shd", MakeGirlFall},
        {"base/girl/girl_tombe.shd", MakeGirlLying}, {"base/man/nman.shd", MakeManIdle},
        {"base/man/wman.shd", MakeManWalk},          {"base/man/dman.shd", MakeManCollapse},
        {"base/slow/sgirl.shd", MakeSlowGirl},       {"base/slow/sman.shd", MakeSlowMan},
        {"base/slow/sdgirl.shd", MakeDeadGirl},      {"base/head/head.shd", MakeSkull},
        {"base/man/mfly.shd", MakeManFlying},        {"base/man/pman.shd", MakeManLookingUp},
        {"base/gus/gus.shd", MakeSpirit},            {"base/acour/agirl.shd", MakeEmbraceGirl},
        {"base/acour/aman.shd", MakeEmbraceMan},     {"base/acour/egirl.shd", MakeWalkGirl},
        {"base/acour/eman.shd", MakeWalkMan},
    };
}

}  // namespace content::models
