// Scene 11: the end credits beside the waving picture panel, then the title
// picture once more.
#include "scenes/SceneEndCredits.h"

#include <cmath>
#include <iterator>

#include "display/OffscreenPasses.h"
#include "display/PictureRect.h"
#include "display/SceneClock.h"
#include "display/ScreenOverlays.h"
#include "effects/Metaballs.h"
#include "launcher/DemoSettings.h"
#include "platform/GL.h"
#include "scenes/FilmLook.h"
#include "scenes/SceneLoop.h"
#include "scenes/Scenes.h"
#include "text/Captions.h"
#include "textures/TextureTable.h"

namespace {

using endcredits::TextLine;

// Every line of the credits with the time it starts rising. Lines of one
// paragraph of the message follow each other by 1 s and a new paragraph
// waits 1.5 s, so the blank between paragraphs shows in the scroll.
constexpr TextLine kLines[] = {
    {1.0f, "Starring"},
    {2.5f, "engine, design ...... TOLVEN"},
    {3.5f, "gfx, storyboard ....... BELUN"},
    {4.5f, "soundtracks ............ DOL-K"},
    {5.9f, "Greetings"},
    // The greetings, one a second.
    {7.0f, "Nocturne Arc"},
    {8.0f, "Velvet Ruin"},
    {9.0f, "Halcyon Drift"},
    {10.0f, "Moth Lantern"},
    {11.0f, "Cobalt Orchard"},
    {12.0f, "Ferrous Choir"},
    {13.0f, "Glasswing"},
    {14.0f, "Umber Tide"},
    {15.0f, "Quiet Kiln"},
    {16.0f, "Pale Comet"},
    {17.0f, "Saltmarsh Ensemble"},
    {18.0f, "Hollow Reed"},
    {19.0f, "Ashgrove"},
    {20.0f, "Lumen Vault"},
    {21.0f, "Brass Heron"},
    {22.0f, "Driftwood Signal"},
    {23.0f, "Opaline"},
    {24.0f, "Kestrel Nine"},
    {25.0f, "Sable Meridian"},
    {26.0f, "Wintermint"},
    {27.0f, "Cinder Atlas"},
    {28.0f, "Tessellate"},
    {29.0f, "Marrow & Moss"},
    {30.0f, "Indigo Ferry"},
    {31.0f, "Static Willow"},
    {32.0f, "Orrery"},
    {33.0f, "Quillfeather"},
    {34.0f, "Lowtide Lab"},
    {35.0f, "Vesper Coil"},
    {36.0f, "Thimble Reactor"},
    {37.0f, "Gossamer Unit"},
    {38.0f, "Ninefold"},
    {39.0f, "Rookery"},
    {40.0f, "Parhelion"},
    {41.0f, "Brackenfall"},
    {42.0f, "Yarrow Sound"},
    // The closing message.
    {44.0f, "She ran through the forest,"},
    {45.0f, "faster than her fear,"},
    {46.0f, "and the night caught her."},

    {47.5f, "He stayed with her memory"},
    {48.5f, "and the hopes they shared"},
    {49.5f, "until his own heart"},
    {50.5f, "gave in to the dark."},

    {52.0f, "But death was not the end:"},
    {53.0f, "a meadow of light"},
    {54.0f, "was waiting for him"},
    {55.0f, "beyond the last breath."},

    {56.5f, "There, under a blue sky,"},
    {57.5f, "she was waiting too."},

    {59.0f, "Thank you for watching"},
    {60.0f, "this little story of ours."},
    {61.0f, "It was made of long nights,"},
    {62.0f, "cold coffee and warm hearts."},
    {63.0f, "Hold the ones you love"},
    {64.0f, "while the forest is quiet,"},
    {65.0f, "say the words today,"},
    {66.0f, "not in another world."},
    {67.0f, "And if you lose someone,"},
    {68.0f, "remember them gently:"},
    {69.0f, "somewhere, they are smiling."},

    {70.5f, "Farewell,"},
    {71.5f, "see you at the next party."},
};
static_assert(std::size(kLines) ==
              endcredits::kFirstMessageLine + endcredits::kMessageLineCount);

// The surface of this scene: three balls (their places are worked out by
// every update) on a finer grid than the soul's.
constexpr MetaBall kSurfaceBalls[] = {{0.35f}, {0.4f}, {0.3f}};
constexpr int kSurfaceGrid = 25;
constexpr float kSurfaceTimeScale = 600.0f;
constexpr float kSurfaceStart = 2.6f;
constexpr float kSurfaceSpeed = 1.0f / 8.0f;  // units a second
constexpr float kSurfaceRestFrom = 20.0f;
constexpr float kSurfaceRest = 0.1f;
constexpr float kSurfaceHeight = -0.3f;
constexpr float kSurfaceDepth = -2.7f;

constexpr int kSheetSlot = 13;
constexpr int kPanelSlot = 1;
constexpr int kPassSize = 512;

// The sheet: 4 x 3 units in cells of 0.1. The rows and columns are counted
// by adding the step in single precision, as the sheet was always laid out;
// the sums land just past 1.5 and 2, which gives 30 rows and 40 columns.
constexpr float kSheetLeft = -2.0f;
constexpr float kSheetRight = 2.0f;
constexpr float kSheetBottom = -1.5f;
constexpr float kSheetTop = 1.5f;
constexpr float kSheetStep = 0.1f;
constexpr float kSheetDepth = -3.0f;

// The panel: a 4 x 4 square well left of the axis, 9 units away.
constexpr float kPanelX = -2.7f;
constexpr float kPanelDepth = -7.0f;
constexpr float kPanelHalf = 2.0f;

// Everything fades to black before the closing picture comes up.
constexpr SceneFade kTextFadeOut{SceneFadeKind::ToBlack, endcredits::kTextFadeFrom,
                                 endcredits::kPanelUntil};

// The light a wave value gives: full on its crests, darker in its troughs.
float SheetShade(float v) { return v > 0.2f ? 1.0f : 1.0f - 1.4f * (0.2f - v); }

void SheetVertex(float x, float y, float s) {
    const float h1 = std::sin(6.0f * s + 2.0f * x) / 3.0f;
    const float h2 = 0.6f * std::cos(3.0f * s + 2.0f * y);
    // Two full lights add up to a little over white: the crests burn out.
    const float grey = (SheetShade(h2) + SheetShade(h1)) / 1.7f;
    glColor3f(grey, grey, grey);
    glTexCoord2f((x + 2.0f) / 4.0f, -(y + 1.5f) / 3.0f);
    glVertex3f(x, y, (h1 + h2) / 2.5f);
}

}  // namespace

namespace endcredits {

std::span<const TextLine> Lines() { return kLines; }

float SurfaceSlide(float t) {
    return t < kSurfaceRestFrom ? kSurfaceStart - t * kSurfaceSpeed : kSurfaceRest;
}

void ConfigureSurface() { Metaballs::Configure(kSurfaceGrid, kSurfaceBalls); }

}  // namespace endcredits

void WavingSheet(const SceneClock& clock) {
    const float s = clock.elapsed;
    glDisable(GL_DEPTH_TEST);
    glColor3f(1.0f, 1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, kSheetDepth);
    glBindTexture(GL_TEXTURE_2D, MainTextures[kSheetSlot]);
    glBegin(GL_QUADS);
    for (float y = kSheetBottom; y < kSheetTop; y += kSheetStep) {
        const float y1 = y + kSheetStep;
        for (float x = kSheetLeft; x < kSheetRight; x += kSheetStep) {
            const float x1 = x + kSheetStep;
            SheetVertex(x, y1, s);
            SheetVertex(x, y, s);
            SheetVertex(x1, y, s);
            SheetVertex(x1, y1, s);
        }
    }
    glEnd();
    glEnable(GL_DEPTH_TEST);
}

void CreditsPanelPass(const SceneClock& clock) {
    const float t = clock.elapsed;
    BeginOffscreenPass(kPassSize, kPassSize);
    ClearFrame();
    WavingSheet(clock);
    Metaballs::Update(kSurfaceTimeScale * t);
    BlendOff();
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(endcredits::SurfaceSlide(t), kSurfaceHeight, kSurfaceDepth);
    Metaballs::Draw();
    Metaballs::DrawGlow();
    // The glow leaves its spikes' additive blending on; the panel and the
    // letters after it are drawn opaque.
    BlendOff();
    glEnable(GL_DEPTH_TEST);
    CopyScreenToTexture(MainTextures, kPanelSlot, kPassSize, kPassSize);
    EndOffscreenPass();
    SetPictureViewport();
    ClearFrame();
}

void CreditsPanel(float t) {
    if (t > endcredits::kPanelUntil) return;
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(kPanelX, 0.0f, kPanelDepth);
    glBindTexture(GL_TEXTURE_2D, MainTextures[kPanelSlot]);
    glColor3f(1.0f, 1.0f, 1.0f);
    // A captured frame: t = 0 is its bottom row.
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-kPanelHalf, -kPanelHalf, -2.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-kPanelHalf, kPanelHalf, -2.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(kPanelHalf, kPanelHalf, -2.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(kPanelHalf, -kPanelHalf, -2.0f);
    glEnd();
    glEnable(GL_DEPTH_TEST);
}

void CreditsText(const SceneClock& clock) {
    const float t = clock.elapsed;
    if (t > endcredits::kPanelUntil) return;
    // Each caption decides from the clock whether its line is on its way.
    for (const TextLine& line : kLines)
        CaptionRising3D(line.start, line.start + endcredits::kLineSpan, 1.0f, clock, "%s",
                        line.text);
    DrawSceneFade(kTextFadeOut, t);
}

void EndCreditsLayers(const SceneSpec& scene, const SceneClock& clock) {
    const float t = clock.elapsed;
    DrawSceneFade(scene.opening, t);
    DrawSceneFade(scene.ending, t);
    // The credits come after the fade-in, so it never darkens them; they
    // belong to the show, not to the film look, and play with design off.
    CreditsText(clock);
    if (DemoSettings.design) {
        GrainOverlay();
        DrawScratches(clock);
    }
}

void SceneEndCredits() {
    const SceneSpec& scene = StoryboardScene(11);
    SceneClock clock;
    BeginScene(scene, clock);
    endcredits::ConfigureSurface();

    // This scene has no vignette and no cuts.
    SceneSteps steps;
    steps.offscreen = [&] {
        if (clock.elapsed <= endcredits::kPanelUntil) CreditsPanelPass(clock);
    };
    steps.shots = [&] { CreditsPanel(clock.elapsed); };
    steps.layers = [&] { EndCreditsLayers(scene, clock); };
    RunSceneFrames(scene, clock, steps);

    FinishScene(scene, [] {});
}
