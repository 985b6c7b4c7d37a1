// The pieces of the end credits (scene 11): the text lines and their times,
// the picture panel on the left (a waving sheet with the metaball surface
// sliding in front of it, drawn off screen into slot 1 and shown as a
// square), and the layers over it up to the closing title picture.
#pragma once

#include <span>

struct SceneClock;
struct SceneSpec;

namespace endcredits {

// One line of the credits: it rises through the view over its caption
// window, start .. start + kLineSpan (the rising style adds its own 6 s).
struct TextLine {
    float start;
    const char* text;
};
constexpr float kLineSpan = 20.0f;

// Every line in the order it is drawn: the credits, the greetings (one a
// second from 7 s) and the closing message.
std::span<const TextLine> Lines();
// Where the greetings and the closing message begin in Lines(), and how many
// there are.
constexpr int kFirstGreeting = 5;
constexpr int kGreetingCount = 36;
constexpr int kFirstMessageLine = kFirstGreeting + kGreetingCount;
constexpr int kMessageLineCount = 26;

// Up to and including this time the panel and the text are drawn; after it
// only the closing picture. The text fades to black over the last 5 s.
constexpr float kPanelUntil = 91.0f;
constexpr float kTextFadeFrom = 86.0f;

// The metaball surface's horizontal place at scene time t: sliding in from
// 2.6 at 1/8 unit a second, resting at 0.1 from 20 s.
float SurfaceSlide(float t);

// Three balls on a grid of 25: the surface of this scene.
void ConfigureSurface();

}  // namespace endcredits

// The picture (slot 13) on a 4 x 3 sheet of 40 x 30 cells of 0.1, waving in
// depth and shaded by its two waves at scene time clock.elapsed; 3 units in
// front of the eye, drawn without depth test.
void WavingSheet(const SceneClock& clock);

// Off screen at 512 x 512: the sheet and the metaball surface with its glow,
// copied into slot 1. Leaves the screen's viewport and a cleared frame.
void CreditsPanelPass(const SceneClock& clock);
// Slot 1 as a square on the left of the screen, up to kPanelUntil.
void CreditsPanel(float t);
// Every text line as lit 3D text, whatever the design switch, then the fade
// to black from kTextFadeFrom; nothing after kPanelUntil.
void CreditsText(const SceneClock& clock);
// What this scene draws over its panel: the opening fade, the closing
// picture, the text, and with the design switch the grain and scratches.
void EndCreditsLayers(const SceneSpec& scene, const SceneClock& clock);
