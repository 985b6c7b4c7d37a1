// Scene 4: the twisting mesh and the falling-glyph credits.
#include "scenes/SceneMatrixCredits.h"

#include <cmath>

#include "display/OffscreenPasses.h"
#include "display/PictureRect.h"
#include "display/CutTransitions.h"
#include "display/SceneClock.h"
#include "display/ScreenOverlays.h"
#include "effects/CMatrix_Effect.h"
#include "effects/TwistDeform.h"
#include "launcher/DemoSettings.h"
#include "launcher/LoadManifest.h"
#include "platform/GL.h"
#include "scenes/FilmLook.h"
#include "scenes/SceneLoop.h"
#include "scenes/Scenes.h"
#include "textures/TextureTable.h"

namespace {

constexpr int kTrailSlot = 1;
constexpr int kGirlSlot = 3;
constexpr int kPassSize = 512;

// The trail: last frame's picture at 1.2 and 1.44 times its size (quads at
// -2 moved to -3 and -2.5 from the eye), dimmed each frame.
struct TrailCopy {
    float depth;
    float grey;
};
constexpr TrailCopy kTrailBehind{-1.0f, 0.9f};
constexpr TrailCopy kTrailInFront{-0.5f, 0.22f};

constexpr int kFrames = 5;
constexpr float kSlideSeconds = 4.0f;

// With the depth test off the quad writes no depth either. The copy drawn before the mesh
// therefore cannot hide it, and the copy drawn after it is added over it whatever its distance.
void TrailCopyQuad(const TrailCopy& copy) {
    glDisable(GL_DEPTH_TEST);
    BlendAdditive();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, copy.depth);
    glBindTexture(GL_TEXTURE_2D, MainTextures[kTrailSlot]);
    glColor3f(copy.grey, copy.grey, copy.grey);
    CapturedPictureQuad(-2.0f);
    glEnable(GL_DEPTH_TEST);
    BlendOff();
}

}  // namespace

namespace matrixcredits {

// Eases out along a quarter sine: for a start at 10.5 s, t = 12.5 is halfway in time but gives
// sin(0.785), about 0.71. Using 3.14 for pi leaves the end a hair under 1, too little for a
// visible jump.
float SlideIn(float t, float from) {
    if (t < from) return 0.0f;
    if (t >= from + kSlideSeconds) return 1.0f;
    return std::sin((t - from) / kSlideSeconds * 3.14f / 2.0f);
}

float FrameHeight(float t, int k) {
    // Counts hundredths of a second, 200 per frame number, so five frames fill the 1000 of one
    // cycle evenly. For t = 3 and k = 1, c is 500 and the height 500 / 60 - 8.5, about -0.17; the
    // top is 999 / 60 - 8.5 = 8.15. The time must not be negative, since % would then give a
    // negative count and a height below -8.5.
    const int c = static_cast<int>(100.0f * t + 200.0f * static_cast<float>(k)) % 1000;
    return static_cast<float>(c) / 60.0f - 8.5f;
}

}  // namespace matrixcredits

void TwistTrailPass(const SceneClock& clock) {
    BeginOffscreenPass(kPassSize, kPassSize);
    ClearFrame();
    TrailCopyQuad(kTrailBehind);
    TwistDeform::Draw(clock);
    TrailCopyQuad(kTrailInFront);
    // Slot 1 is both source and target: both trail copies must be drawn from the old picture
    // before this overwrites it. The new picture then feeds the next frame's trail.
    CopyScreenToTexture(MainTextures, kTrailSlot, kPassSize, kPassSize);
    EndOffscreenPass();
    ClearFrame();
    SetPictureViewport();
}

void TwistTrail() {
    glDisable(GL_DEPTH_TEST);
    BlendAdditive();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Together with the quad's own -2 this puts the picture 3.6 from the eye. The trail copies lie
    // at 3 and 2.5, which is where their enlargements come from: 3.6 / 3 = 1.2 and 3.6 / 2.5 =
    // 1.44.
    glTranslatef(0.0f, 0.0f, -1.6f);
    glBindTexture(GL_TEXTURE_2D, MainTextures[kTrailSlot]);
    glColor3f(1.0f, 1.0f, 1.0f);
    CapturedPictureQuad(-2.0f);
    glEnable(GL_DEPTH_TEST);
    BlendOff();
}

void GirlPicture(float r) {
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.1f);
    glDisable(GL_DEPTH_TEST);
    // The offset shrinks from 4 at r = 0 to none at r = 1; at r = 0.71 about 1.17 is left.
    DrawScreenQuadPlaced(MainTextures, kGirlSlot, 1.0f, (1.0f - r) * 4.0f, 0.0f, 0.0f, 0.0f,
                         0.0f, 0.0f);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
}

void FloatingFrames(float t, float r) {
    glBindTexture(GL_TEXTURE_2D, MainTextures[kTrailSlot]);
    for (int k = 0; k < kFrames; ++k) {
        const float y = matrixcredits::FrameHeight(t, k);
        // The height is part of the phase, so neighbours 3.33 units apart swing about 1.67 radians
        // out of step.
        const float sway = t / 3.0f + y / 2.0f;
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // The matrices act on the frame from the last call to the first: it tilts and turns about
        // its own centre, moves to its place, then swings about the vertical axis at x = 3.
        // Swapping the two translations would change the centre of that swing.
        glTranslatef(3.0f, 0.0f, 0.0f);
        glRotatef(6.0f * std::cos(sway), 0.0f, 1.0f, 0.0f);
        // Before the swing, x comes to 3 - 35 = -32 at r = 0 and 3 - 5 = -2 at r = 1.
        glTranslatef(-5.0f - 30.0f * (1.0f - r), y, -14.5f);
        glRotatef(5.0f, 0.0f, 1.0f, 0.0f);
        glRotatef(30.0f * std::sin(sway), 0.0f, 1.0f, 0.0f);
        glRotatef(20.0f * std::cos(t / 2.0f + y / 2.0f), 1.0f, 0.0f, 0.0f);

        FramedCapture(1.5f, 1.0f, -2.0f, 0.3f, 1.5f);
    }
    glColor3f(1.0f, 1.0f, 1.0f);
    SetPictureLineWidth(1.0f);
}

void SceneMatrixCredits() {
    using namespace matrixcredits;
    const SceneSpec& scene = StoryboardScene(4);
    SceneClock clock;
    BeginScene(scene, clock);
    // Engine, Grafix, then Musics: the order they are drawn in.
    CMatrix_Effect* credits[] = {DemoAssets.engineCredit, DemoAssets.grafixCredit,
                                 DemoAssets.musicsCredit};
    for (CMatrix_Effect* credit : credits)
        if (credit) credit->clock = &clock;

    SceneSteps steps;
    steps.offscreen = [&] {
        // Must run before the shots, because TwistTrail and later FloatingFrames show the picture
        // this puts in slot 1. All three depend on the same design flag.
        if (DemoSettings.design) TwistTrailPass(clock);
    };
    steps.shots = [&] {
        if (DemoSettings.design) TwistTrail();
        TwistDeform::Draw(clock);
        GirlPicture(SlideIn(clock.elapsed, kGirlFrom));
    };
    // The credits come after the film layers and the fade-in, so only the
    // fade-out covers them.
    steps.layers = [&] {
        const float t = clock.elapsed;
        if (DemoSettings.design) VignetteOverlay();
        // Off so that the mesh's depth cannot cut into the floating frames.
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_TEXTURE_2D);
        if (DemoSettings.design) FloatingFrames(t, SlideIn(t, kFramesFrom));
        glEnable(GL_DEPTH_TEST);
        if (DemoSettings.design) {
            GrainOverlay();
            DrawScratches(clock);
        }
        DrawSceneFade(scene.opening, t);
        for (CMatrix_Effect* credit : credits)
            if (credit) credit->Draw();
        DrawSceneFade(scene.ending, t);
    };
    RunSceneFrames(scene, clock, steps);

    // The last shot is empty, so an end capture, if the table asked for one, would hold just the
    // cleared frame.
    FinishScene(scene, [] {});
}
