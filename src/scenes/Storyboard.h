// The scenes of the show, played in order, and the table that fixes each
// scene's length, clock, cuts, lens, opening, ending and end capture.
#pragma once

#include <span>

// One cut: scene time and transition kind (CutTransitionKind).
struct SceneCut {
    float time;
    int kind;
};

// A perspective set with gluPerspective(fovy, width / height, near, far);
// fovy 0 means none is set.
struct SceneProjection {
    float fovy = 0.0f;
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
    constexpr bool IsSet() const { return fovy > 0.0f; }
};

enum class SceneFadeKind {
    None,
    CutIntoNext,      // the last shot goes to a texture slot for the next scene's opening
    FromBlack,        // darkened from 1 at start to 0 at end
    FromWhite,        // brightened from 1 at start to 0 at end
    ToBlack,          // darkened from 0 at start to 1 at end, held after
    ToWhite,          // brightened from 0 at start to 1 at end, held after
    TransitionFrom,   // a cut transition from a slot's picture, factor 1 at start, 0 at end
    FlashPulse,       // white rising to full halfway between start and end, then falling
    RecedingPicture,  // a picture recedes from start on and multiplies the frame; black in the last `ramp` s
    ClosingPicture,   // a picture fades in over `ramp` s from start, holds, fades out over the last `ramp` s
};

struct SceneFade {
    SceneFadeKind kind = SceneFadeKind::None;
    float start = 0.0f;
    float end = 0.0f;
    int slot = -1;              // the picture of the transition or closing picture
    int transition = 0;         // TransitionFrom: the kind
    float ramp = 0.0f;          // picture fades: seconds of fading
    bool inclusiveEnd = false;  // also drawn at exactly `end`
};

struct SceneSpec {
    int number;                  // 1..11
    const char* name;            // the scene operation
    float duration;              // the clock's duration
    float clockStart;            // seconds the clock starts into its timeline
    std::span<const SceneCut> cuts;
    float transitionLength;
    SceneProjection projection;  // set before the loop
    SceneProjection world;       // set every frame before the shots
    SceneProjection overlay;     // set every frame after the shots
    SceneProjection onExit;      // set after the loop
    SceneFade opening;
    SceneFade ending;
    int endCaptureSlot;          // -1: none

    // Seconds the scene is on screen.
    constexpr float ScreenTime() const { return duration - clockStart; }
};

constexpr int kSceneCount = 11;

// The scene with number 1..11.
const SceneSpec& StoryboardScene(int number);

// Plays every scene, or only scene `onlyScene` (1..11) when it is not 0.
void RunStoryboard(int onlyScene);
