// Scene 6: tears running down a face.
#include "display/SceneClock.h"
#include "effects/TearDrops.h"
#include "launcher/LoadManifest.h"
#include "meshes/Mesh.h"
#include "paths/CCamera.h"
#include "platform/GL.h"
#include "scenes/FilmLook.h"
#include "scenes/SceneLoop.h"
#include "scenes/Scenes.h"

namespace {

constexpr SceneCaption kCaptions[] = {
    {CaptionStyle::Slide, 0.0f, 8.0f, 0.0f, "...Something ever happens"},
    {CaptionStyle::Flip, 1.0f, 8.0f, 1.0f, "...Something harder to understand"},
};

// The drops move, then the face and its tears from the tears camera.
void TearsShot(const SceneClock& clock) {
    TearDrops::Move(clock.elapsed);
    CCamera& camera = *DemoAssets.pleurCamera;
    camera.Animate();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    camera.Look();
    Mesh& face = *DemoAssets.pleurMesh;
    face.DrawLit(CVector(), CVector());
    TearDrops::Draw(face, *DemoAssets.ballMesh);
}

}  // namespace

void SceneTears() {
    const SceneSpec& scene = StoryboardScene(6);
    SceneClock clock;
    BeginScene(scene, clock);
    DemoAssets.pleurCamera->clock = &clock;

    SceneSteps steps;
    steps.shots = [&] { TearsShot(clock); };
    steps.underCuts = [&] { DrawSceneFade(scene.opening, clock.elapsed); };
    steps.overCuts = [&] { DrawSceneFade(scene.ending, clock.elapsed); };
    steps.captions = [&] { DrawCaptions(kCaptions, clock); };
    steps.filmOrder = FilmOrder::CaptionsFirst;
    RunSceneFrames(scene, clock, steps);

    // No end picture: the scene ends on white and the next opens from white.
    FinishScene(scene, [] {});
}
