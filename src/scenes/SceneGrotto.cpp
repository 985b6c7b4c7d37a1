// Scene 5: the flight through the grotto.
#include "display/SceneClock.h"
#include "launcher/LoadManifest.h"
#include "meshes/Mesh.h"
#include "paths/CCamera.h"
#include "platform/GL.h"
#include "scenes/FilmLook.h"
#include "scenes/SceneLoop.h"
#include "scenes/Scenes.h"

namespace {

constexpr SceneCaption kCaptions[] = {
    {CaptionStyle::TypeTop, 0.0f, 18.0f, 0.0f, "Even if you feel better than good..."},
    {CaptionStyle::TypeBottom, 3.0f, 21.0f, 0.0f, "Even if you really fall in love..."},
};

// The cave from the grotto camera at the scene clock's time.
void GrottoShot() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    CCamera& camera = *DemoAssets.grotCamera;
    // Animate works out the view for the time on the clock the camera points to, so it must come
    // before Look or the cave is drawn from the previous frame's place.
    camera.Animate();
    camera.Look();
    DemoAssets.grotMesh->DrawLit(CVector(), CVector());
}

}  // namespace

void SceneGrotto() {
    const SceneSpec& scene = StoryboardScene(5);
    SceneClock clock;
    BeginScene(scene, clock);
    // GrottoShot takes no clock, so this pointer is how the scene's time reaches it. It has to be
    // set before the first frame.
    DemoAssets.grotCamera->clock = &clock;

    SceneSteps steps;
    steps.shots = GrottoShot;
    steps.overCuts = [&] { DrawSceneFade(scene.opening, clock.elapsed); };
    steps.captions = [&] { DrawCaptions(kCaptions, clock); };
    steps.filmOrder = FilmOrder::CaptionsFirst;
    RunSceneFrames(scene, clock, steps);

    // The end capture redraws the shot alone; the fade and the captions are separate steps and
    // stay out of it.
    FinishScene(scene, GrottoShot);
}
