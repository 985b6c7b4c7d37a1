// The layers the scenes draw over their shots: the film look (grain,
// scratches, captions, vignette), echo layers, and the openings and endings
// of the storyboard table.
#pragma once

#include <cstdint>
#include <span>

#include "display/SceneClock.h"
#include "scenes/EchoPass.h"
#include "scenes/SceneLoop.h"
#include "scenes/Storyboard.h"
#include "textures/TextureTable.h"

// The grain texture (slot 18) added over the frame.
void GrainOverlay();
// The vignette picture (slot 2) multiplied over the frame. Multiplying by
// white changes nothing, so where the picture's pure white middle is known
// (NoteVignettePicture) and the picture is drawn at about its own size or
// larger, only the frame around that middle is drawn, through the scissor
// test: the same picture for a fraction of the fill.
void VignetteOverlay();
// Finds the pure white middle of the vignette picture now in slot 2 (read
// back once, after loading) for VignetteOverlay.
void NoteVignettePicture();
// Whether a white middle is known for the picture now in slot 2.
bool VignetteWhiteKnown();

// The largest rectangle of pure white (255, 255, 255) pixels grown evenly
// from the middle of an RGB picture (rows top first): columns x0..x1 and
// rows y0..y1, or empty (x1 < x0) when the middle pixel is not white.
struct WhiteMiddle {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool Empty() const { return x1 < x0 || y1 < y0; }
};
WhiteMiddle FindWhiteMiddle(const uint8_t* rgb, int width, int height);
// Grain, scratches, captions and vignette in the given order; nothing with
// the design flag off.
void DrawFilmLook(FilmOrder order, const SceneClock& clock,
                  const std::function<void()>& captions);

// `count` additive copies of a captured picture (t = 0 at the bottom) on the
// picture plane, copy i moved toward the viewer by i x step and drawn in grey
// startLevel - i x fall. Depth test off and the modelview reset while
// drawing; depth test on and blending off after.
void EchoLayers(const TextureTable& table, int slot, int count, float step, float startLevel,
                float fall);
// The copies `pass` was made for: in that one pass where it can stand for
// them, else as the layers.
void EchoLayers(const TextureTable& table, int slot, const EchoPass& pass);

// A picture slot multiplied over the left half of the frame (the left half of
// the picture, top row at the top), moved by (dx, dy) on the picture plane.
// Depth test on and blending off after.
void LeftHalfPicture(int slot, float dx, float dy);

// A captured picture (the bound texture, t = 0 at the bottom) in white on a
// quad x -w..w, y -h..h at depth z of the current modelview, outlined by a
// closed line strip in grey `edge`, `lineWidth` wide, from its lower-left
// corner. Texturing is on again after.
void FramedCapture(float w, float h, float z, float edge, float lineWidth);

// The part of a captured picture that is not black: texel columns x0..x1 and
// rows y0..y1 (row 0 at the bottom) of a width x height picture.
struct LitBox {
    int width = 0;
    int height = 0;
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool Empty() const { return x1 < x0 || y1 < y0; }
};
// The lit box of the frame buffer's lower-left width x height corner, read
// back before that corner is copied into a slot.
LitBox FindLitBox(int width, int height);

// EchoLayers of a picture whose lit part is `lit`. Adding black changes
// nothing, so each copy is drawn only over the pixels its lit texels (and
// their filtering neighbours) can reach, through the scissor test: the same
// picture for a fraction of the fill, which on a software renderer is most of
// the cost of a full-screen layer.
void EchoLayers(const TextureTable& table, int slot, int count, float step, float startLevel,
                float fall, const LitBox& lit);
void EchoLayers(const TextureTable& table, int slot, const EchoPass& pass, const LitBox& lit);

enum class CaptionStyle { Flip, Slide, TypeTop, TypeBottom };

// One caption of a scene: style, window in scene seconds, fade time (flip
// only) and text.
struct SceneCaption {
    CaptionStyle style;
    float start;
    float end;
    float fade;
    const char* text;
};

// Every caption of the list, in order, at the clock's time.
void DrawCaptions(std::span<const SceneCaption> captions, const SceneClock& clock);

// An opening or ending at scene time t: fades, transitions from a slot,
// the white pulse and the closing pictures' multiply or fade layer.
void DrawSceneFade(const SceneFade& fade, float t);
// The off-screen part of an ending, before the frame is cleared: the
// receding picture rendered into slot 1.
void PrepareSceneFade(const SceneFade& fade, float t);
// The level of a picture that fades in over `ramp` s from start, holds and
// fades out over the last `ramp` s before end.
float ClosingPictureLevel(const SceneFade& fade, float t);
