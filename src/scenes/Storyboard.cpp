/*
 * Holds the show's timetable and plays it. Each row of kScenes fixes one scene's timing, cuts,
 * lenses and fades, and the row's position must match both its number and its entry in
 * kOperations. RunStoryboard calls the operations in that order, and a scene such as SceneTitle
 * fetches its own row through StoryboardScene. Consecutive rows also depend on each other: where a
 * scene ends by cutting into the next, its end capture slot is the slot the next opening may draw
 * from.
 */
#include "scenes/Storyboard.h"

#include "display/CutTransitions.h"
#include "display/Screenshots.h"
#include "scenes/Scenes.h"

namespace {

using K = SceneFadeKind;

constexpr SceneCut kForestRunCuts[] = {
    {20.0f, CutWipeDown}, {28.0f, CutWipeUp}, {32.5f, CutWipeRight},
    {42.0f, CutWipeLeft}, {46.0f, CutWipeDown},
};
constexpr SceneCut kRemembranceCuts[] = {
    {3.5f, CutWipeLeft}, {7.5f, CutWipeRight}, {13.0f, CutWipeUp},
    {17.0f, CutWipeDown}, {22.0f, CutWipeRight}, {29.5f, CutShatter},
};
constexpr SceneCut kGrottoCuts[] = {
    {5.0f, CutWipeLeft}, {10.0f, CutWipeUp}, {15.0f, CutWipeDown},
};
constexpr SceneCut kTearsCuts[] = {
    {2.5f, CutShatter}, {5.0f, CutShatter},
};
// The cuts at 18 and 21 s fall on kDeadFrom and kChaseFrom in SceneSlowDeath.h, where the cast and
// then the camera change; move them together.
constexpr SceneCut kSlowDeathCuts[] = {
    {5.0f, CutWipeUp}, {9.0f, CutWipeRight}, {13.0f, CutWipeDown},
    {18.0f, CutShatter}, {21.0f, CutWipeLeft},
};
// Times are on the scene's clock, which starts at 0.2 s here, so the cut at 5.7 comes 5.5 s after
// the scene appears.
constexpr SceneCut kParadiseCuts[] = {
    {5.7f, CutWipeRight}, {13.2f, CutWipeUp}, {17.2f, CutWipeDown}, {22.2f, CutShatter},
};
constexpr SceneCut kReunionCuts[] = {
    {3.0f, CutWipeDown}, {7.0f, CutWipeRight}, {9.0f, CutWipeUp}, {14.0f, CutFlashFade},
    {16.5f, CutWipeDown}, {26.0f, CutWipeLeft}, {30.0f, CutWipeUp},
};

// A field of view of 0 makes IsSet false, which marks a lens the scene does not set.
constexpr SceneProjection kNone{};

constexpr SceneFade Fade(K kind, float start, float end) { return {kind, start, end}; }
// The slot must be the one the scene before captured its end into: scene 1 captures into 15 and
// scene 2 opens from 15, scene 2 into 1 and scene 3 from 1.
constexpr SceneFade TransitionFrom(int kind, int slot, float start, float end,
                                   bool inclusiveEnd = false) {
    return {K::TransitionFrom, start, end, slot, kind, 0.0f, inclusiveEnd};
}
// Carries no times or slot of its own; the slot for the last picture is the row's endCaptureSlot.
constexpr SceneFade CutInto() { return {K::CutIntoNext}; }

// clang-format off
constexpr SceneSpec kScenes[kSceneCount] = {
    {1, "SceneForestRun", 49.0f, 0.0f, kForestRunCuts, 1.5f,
     {45.0f, 2.0f, 1500.0f}, kNone, kNone, kNone,
     Fade(K::FromBlack, 0.0f, 1.0f), CutInto(), 15},
    {2, "SceneRemembrance", 33.0f, 0.0f, kRemembranceCuts, 1.5f,
     {45.0f, 2.0f, 1000.0f}, kNone, kNone, kNone,
     TransitionFrom(CutWipeRight, 15, 0.0f, 1.5f), CutInto(), 1},
    {3, "SceneTitle", 214.0f, 200.0f, {}, 0.0f,
     kNone, kNone, kNone, kNone,
     TransitionFrom(CutWipeLeft, 1, 200.0f, 201.5f), Fade(K::ToBlack, 212.0f, 214.0f), -1},
    {4, "SceneMatrixCredits", 21.0f, 0.0f, {}, 0.0f,
     kNone, kNone, kNone, kNone,
     Fade(K::FromBlack, 0.0f, 2.0f), Fade(K::ToBlack, 20.0f, 21.0f), -1},
    {5, "SceneGrotto", 21.0f, 0.0f, kGrottoCuts, 1.5f,
     kNone, kNone, kNone, kNone,
     Fade(K::FromBlack, 0.0f, 1.0f), CutInto(), 1},
    {6, "SceneTears", 8.0f, 0.0f, kTearsCuts, 0.8f,
     {45.0f, 1.0f, 4096.0f}, kNone, kNone, {45.0f, 2.0f, 1000.0f},
     TransitionFrom(CutFlashFade, 1, 0.0f, 1.0f, true), Fade(K::ToWhite, 7.0f, 8.0f), -1},
    {7, "SceneSlowDeath", 24.0f, 0.0f, kSlowDeathCuts, 1.0f,
     {45.0f, 2.0f, 1000.0f}, {90.0f, 2.0f, 1000.0f}, {45.0f, 2.0f, 1000.0f}, kNone,
     Fade(K::FromWhite, 0.0f, 1.0f), Fade(K::FlashPulse, 23.5f, 24.5f), -1},
    {8, "SceneParadise", 26.2f, 0.2f, kParadiseCuts, 1.0f,
     kNone, {55.0f, 2.0f, 2290.0f}, {45.0f, 2.0f, 1400.0f}, kNone,
     Fade(K::FromWhite, 0.2f, 1.2f), Fade(K::ToWhite, 25.2f, 26.2f), -1},
    {9, "SceneBlueSky", 8.0f, 0.0f, {}, 0.0f,
     kNone, kNone, kNone, kNone,
     Fade(K::FromWhite, 0.0f, 0.5f), Fade(K::ToWhite, 7.5f, 8.0f), -1},
    {10, "SceneReunion", 40.0f, 0.0f, kReunionCuts, 1.0f,
     kNone, kNone, kNone, kNone,
     {K::FromWhite, 0.0f, 1.0f, -1, 0, 0.0f, true},
     {K::RecedingPicture, 35.0f, 40.0f, 11, 0, 0.5f}, -1},
    {11, "SceneEndCredits", 102.0f, 0.0f, {}, 0.0f,
     kNone, kNone, kNone, kNone,
     Fade(K::FromBlack, 0.0f, 5.0f), {K::ClosingPicture, 91.0f, 102.0f, 19, 0, 3.0f}, -1},
};
// clang-format on

using SceneOperation = void (*)();
// Entry n - 1 must be the operation of scene n. A missing entry would still compile and leave a
// null pointer at the end of the table.
constexpr SceneOperation kOperations[kSceneCount] = {
    SceneForestRun, SceneRemembrance, SceneTitle,    SceneMatrixCredits,
    SceneGrotto,    SceneTears,       SceneSlowDeath, SceneParadise,
    SceneBlueSky,   SceneReunion,     SceneEndCredits,
};

constexpr bool CutListsFit() {
    for (const SceneSpec& scene : kScenes) {
        // Checked while compiling, so a row with too many cuts stops the build instead of
        // overrunning the list at run time.
        if (scene.cuts.size() > static_cast<size_t>(CutListRecord::kMaxCuts)) return false;
    }
    return true;
}
static_assert(CutListsFit(), "a scene has more cuts than the cut list holds");

}  // namespace

const SceneSpec& StoryboardScene(int number) {
    // Numbers out of range are clamped, not refused: 0 gives scene 1 and 12 gives scene 11.
    if (number < 1) number = 1;
    if (number > kSceneCount) number = kSceneCount;
    return kScenes[number - 1];
}

void RunStoryboard(int onlyScene) {
    for (int n = 1; n <= kSceneCount; ++n) {
        // There is no clamping here, unlike in StoryboardScene: with onlyScene 12 no number
        // matches and nothing plays.
        if (onlyScene != 0 && onlyScene != n) continue;
        kOperations[n - 1]();
        // The scene's clock ended with it: what is presented until the next
        // scene begins (the teardown, after the last) is no scene's.
        SetShowPosition(kNoScene, nullptr);
    }
}
