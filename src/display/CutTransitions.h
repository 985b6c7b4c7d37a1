// Cuts between the shots of a scene. On the first frame that reaches a cut
// time the scene clock is set back to the previous frame's time and the old
// shot is drawn once more into the 512 x 512 corner of the back buffer, then
// copied into slot 15 of the main table and never shown; over the following
// transition length that freeze-frame is removed over the new shot in one of
// six ways.
//
// Frame order in a scene: SceneClock::Update, CheckCuts, the shot,
// DrawCutTransitions, FinishCutFrame, then (only when FinishCutFrame returned
// true) the film layers, captions and PresentFrame.
#pragma once

#include "display/SceneClock.h"
#include "textures/TextureTable.h"

// Transition kinds.
enum CutTransitionKind {
    CutFlashFade = 0,   // fades out over the new picture, additively in its second half
    CutWipeDown = 1,    // removed from the top down behind a soft edge
    CutWipeUp = 2,      // removed from the bottom up
    CutWipeRight = 3,   // removed from the left to the right
    CutWipeLeft = 4,    // removed from the right to the left
    CutShatter = 5,     // breaks into tiles that spin, spread and recede while fading
};

struct CutListRecord {
    static constexpr int kMaxCuts = 40;
    static constexpr int kCaptureSize = 512;
    static constexpr int kFreezeSlot = 15;

    int count = 0;
    float times[kMaxCuts] = {};    // scene seconds, increasing
    int kinds[kMaxCuts] = {};      // CutTransitionKind
    bool done[kMaxCuts] = {};      // captured; its transition may play
    float transitionLength = 0.0f; // seconds, the same for every cut of the scene
    bool capturing = false;        // this frame is drawn into the 512 x 512 corner
    bool captured = false;         // last frame was a capture; its cut is still to be marked
    // The viewport size the current frame is drawn with when it is drawn
    // off the screen's picture (from the window's corner); 0: the screen's
    // picture (PictureRect.h).
    int viewportWidth = 0;
    int viewportHeight = 0;
    float previousElapsed = 0.0f;  // the scene clock's time in the previous frame
};

// The show's cut list, reset by each scene that has cuts.
extern CutListRecord CutList;

// Starts a new list of `count` cuts (at most 40: a longer list keeps its
// first 40) with the given transition length; the scene writes the times and
// kinds right after. Clears every done flag and the capture state
// and sets the frame viewport to the screen's picture.
void ResetCuts(int count, float transitionLength);
// At the start of a frame: the first cut reached and not yet captured sets
// the clock's elapsed time back to the previous frame's and starts a capture;
// a cut whose capture was taken in the previous frame is marked done.
void CheckCuts(SceneClock& clock);
// GL viewport 512 x 512 for this frame's capture.
void BeginCutCapture();
// After the shot: the transitions of the done cuts whose time window holds
// the clock's time, each with factor 1 at the cut and 0 at its end. Records
// the time for the next CheckCuts.
void DrawCutTransitions(const SceneClock& clock);
// True: present this frame. False: this was a capture frame, now copied into
// slot 15; the viewport is back on the screen's picture and the scene skips its
// film layers, captions and present.
bool FinishCutFrame();

// Draws transition `kind` from the picture in `slot` with factor f (1 at the
// start, 0 at the end); kinds outside 0..5 draw nothing.
void DrawCutTransition(int kind, const TextureTable& table, int slot, float f);

// The six transitions. The captured picture is bottom-up (t = 0 at the
// bottom edge); each leaves depth test on and blending off.
void TransitionFlashFade(const TextureTable& table, int slot, float f);
void TransitionWipeDown(const TextureTable& table, int slot, float f);
void TransitionWipeUp(const TextureTable& table, int slot, float f);
void TransitionWipeRight(const TextureTable& table, int slot, float f);
void TransitionWipeLeft(const TextureTable& table, int slot, float f);
void TransitionShatter(const TextureTable& table, int slot, float f);

// The ramp of a soft wipe: 0 for strip edges more than one strip behind the
// front p, 1 for edges more than one ahead, linear in between.
float WipeRamp(float edge, float front);

// The quad of a picture copied from the frame buffer on the picture plane:
// x -2..2, y -1.5..1.5 at z, texture t = 0 at the bottom edge.
void CapturedPictureQuad(float z);
