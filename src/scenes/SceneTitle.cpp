// Scene 3: the title traced by a spark over the fallen girl.
#include "scenes/SceneTitle.h"

#include "display/OffscreenPasses.h"
#include "display/SceneClock.h"
#include "display/ScreenOverlays.h"
#include "launcher/DemoSettings.h"
#include "launcher/LoadManifest.h"
#include "math/Random.h"
#include "meshes/Mdk.h"
#include "particles/CPart_System.h"
#include "paths/CCamera.h"
#include "paths/Path.h"
#include "platform/GL.h"
#include "scenes/FilmLook.h"
#include "scenes/SceneLoop.h"
#include "scenes/Scenes.h"
#include "world/CMap.h"
#include "world/CSkyBox.h"

namespace {

constexpr SceneCaption kCaptions[] = {
    {CaptionStyle::Slide, 202.0f, 212.0f, 0.0f, "Mirelune"},
    {CaptionStyle::TypeBottom, 202.0f, 212.0f, 0.0f, "The Song of Embers"},
};

// Has to equal the clock start of scene 3 in the storyboard; the girl's time and the spark's path
// time are both counted from it.
constexpr float kTimelineStart = 200.0f;  // the scene's clock starts here
constexpr float kRainFrom = 207.0f;

// Where the girl lies, a little beside where she fell in scene 1.
const CVector kGirlPlace{11162.45f, 56.85f, 8885.14f};
const CVector kGirlRotation{90.0f, 0.0f, -180.0f};

// The rain: streaks over a 1666 x 1666 square whose far corner is
// (11960, 9685), up to 200 high and up to 50 long.
constexpr int kStreaks = 3000;
constexpr float kRainCornerX = 11960.0f;
constexpr float kRainCornerZ = 9685.0f;

float Draw10000() { return static_cast<float>(Rand() % 10000); }

}  // namespace

namespace title {

// Finds the first key at or after a and measures the gap to the key before it. With keys at 0,
// 0.05 and 0.5, a = 0.03 lies in a stroke and gives 30, while a = 0.2 lies in a jump of 0.45 and
// gives 0.
float StrokeRate(const Path& path, float a) {
    int j = 0;
    while (j < path.pointCount && path.pointTimes[j] < a) ++j;
    if (j == 0 || j >= path.pointCount) return 0.0f;
    return path.pointTimes[j] - path.pointTimes[j - 1] <= kStrokeGap ? kStrokeRate : 0.0f;
}

int SparkSubSteps(float done, float upTo) {
    // A frame of 0.1 s covers 0.19 of path time, which makes the limit 2.28 and gives 3 steps.
    // When upTo is not past done the result is 0.
    const float limit = static_cast<float>(kSubSteps) * (upTo - done);
    int k = 0;
    while (static_cast<float>(k) < limit) ++k;
    return k;
}

void WalkSpark(const Path& path, float done, float upTo, CVector& spark, CPart_System* letters,
               CPart_System* sparks) {
    const int steps = SparkSubSteps(done, upTo);
    const float lastKey = path.pointCount > 0 ? path.pointTimes[path.pointCount - 1] : 0.0f;
    for (int k = 0; k < steps; ++k) {
        // Steps count from the start of the stretch, so the spark stops short of upTo: with 3
        // steps it stands at done, done + 1/12 and done + 2/12.
        const float a = done + static_cast<float>(k) / kSubSteps;
        // The empty path is tested first, so PointAt is asked only for times before the last key
        // of a path that has keys.
        if (path.pointCount == 0 || a >= lastKey) {
            // The letter rate is not touched here and keeps its last value.
            spark = kOutOfSight;
        } else {
            spark = path.PointAt(a);
            if (letters) letters->emissionRate = StrokeRate(path, a);
        }
        // The updates follow the move, so each sub-step works with the spark's new place and rate;
        // this spreads the trail along the path instead of bunching it once a frame.
        if (letters) letters->Update();
        if (sparks) sparks->Update();
    }
}

}  // namespace title

void RainStreaks() {
    BlendAdditive();
    // With depth writes off, a near streak cannot hide the ones drawn after it.
    glDepthMask(GL_FALSE);
    glDisable(GL_TEXTURE_2D);
    SetPictureLineWidth(1.0f);
    glBegin(GL_LINES);
    for (int i = 0; i < kStreaks; ++i) {
        // The draws in their order: grey, two for the length, two each for
        // x, z and the height.
        const float g = Draw10000();
        const float l1 = Draw10000();
        const float l2 = Draw10000();
        const float x1 = Draw10000();
        const float x2 = Draw10000();
        const float z1 = Draw10000();
        const float z2 = Draw10000();
        const float y1 = Draw10000();
        const float y2 = Draw10000();
        // The sum of two draws favours the middle, so the rain is thickest about 833 in from the
        // corner, near x 11127 and z 8852, close to where the girl lies.
        const float x = kRainCornerX - (x1 / 12.0f + x2 / 12.0f);
        const float y = y1 / 100.0f + y2 / 100.0f;
        const float z = kRainCornerZ - (z1 / 12.0f + z2 / 12.0f);
        const float grey = (g / 10000.0f) / 3.0f;
        // Black adds nothing in additive blending, so each streak fades in from its top to at most
        // a third of full brightness at its lower end.
        glColor3f(0.0f, 0.0f, 0.0f);
        glVertex3f(x, y, z);
        glColor3f(grey, grey, grey);
        glVertex3f(x, y - (l1 / 400.0f + l2 / 400.0f), z);
    }
    glEnd();
    // Puts back the white colour, texturing and depth writes that the drawing after the rain
    // starts from.
    glColor3f(1.0f, 1.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    glDepthMask(GL_TRUE);
    BlendOff();
}

void SceneTitle() {
    const SceneSpec& scene = StoryboardScene(3);
    SceneClock clock;
    BeginScene(scene, clock);
    // The girl's breathing and the particles run on their own clocks from 0.
    SceneClock girlClock = clock;
    SceneClock particleClock;
    particleClock.Start(scene.duration);

    CMap& forest = *DemoAssets.foretMap;
    forest.clock = &clock;
    forest.camera->clock = &clock;
    forest.camera->groundMode = 0;

    CVector spark{0.0f, 0.0f, -100.0f};
    const CVector eye{0.0f, 0.0f, 0.0f};
    const CVector eyeAngles{0.0f, 0.0f, 0.0f};
    CPart_System& sparks = *DemoAssets.titleParticles;
    CPart_System& letters = *DemoAssets.title2Particles;
    for (CPart_System* system : {&sparks, &letters}) {
        system->SetClock(&particleClock);
        // WalkSpark passes no position to Update; this address of spark is what ties both systems
        // to its moves.
        system->SetAnchors(&spark, &eye, &eyeAngles);
    }
    float done = 0.0f;  // path time the spark has covered

    SceneSteps steps;
    steps.shots = [&] {
        const float t = clock.elapsed;
        particleClock.Update();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        forest.camera->Animate();
        forest.Draw();
        // Set by hand each frame from the scene's time: at 205 s the girl's animation stands at 5
        // s.
        girlClock.elapsed = t - kTimelineStart;
        DemoAssets.girlTombe->DrawLit(kGirlPlace.x, kGirlPlace.y, kGirlPlace.z, kGirlRotation.x,
                                      kGirlRotation.y, kGirlRotation.z, &girlClock);
        if (t >= kRainFrom) RainStreaks();

        // The whole scene, 14 s at speed 1.9, covers 26.6 units of path time.
        const float upTo = (t - kTimelineStart) * title::kSparkSpeed;
        title::WalkSpark(*DemoAssets.titlePath, done, upTo, spark, &letters, &sparks);

        // Drawn before the spark and its letters, so the opening transition covers the forest but
        // not the title.
        DrawSceneFade(scene.opening, t);
        glMatrixMode(GL_MODELVIEW);
        // Drops the forest camera, so the title stays fixed in front of the viewer while the
        // camera moves behind it.
        glLoadIdentity();
        sparks.Draw();
        letters.Draw();
        DrawSprite(sparks.texture, 0, spark.x, spark.y, spark.z, 1.0f);
        // Moves on only after the walk, so the next frame begins where this one's stretch ended.
        done = upTo;
    };
    // Titles and grain go under the fade to black, the vignette over it.
    steps.layers = [&] {
        if (DemoSettings.design) {
            DrawCaptions(kCaptions, clock);
            GrainOverlay();
            DrawScratches(clock);
        }
        DrawSceneFade(scene.ending, clock.elapsed);
        if (DemoSettings.design) VignetteOverlay();
    };
    RunSceneFrames(scene, clock, steps);

    FinishScene(scene, [] {});
}
