// Layers drawn over the finished 3D frame: full-screen pictures, fades to
// black and white, frame captures into texture slots, film grain and
// scratches. All of them draw on the picture plane: modelview reset and
// translated by (0, 0, -1.6), quads at z = -2 spanning x -2..2, y -1.5..1.5
// (a 4:3 view at 45 degrees); the fade quads span x -3..3. None of them
// changes the projection.
#pragma once

#include "display/PictureRect.h"
#include "display/SceneClock.h"
#include "textures/TextureTable.h"

// The film scratches: 2000 speeds and positions, `count` of them drawn.
struct ScratchTableRecord {
    static constexpr int kScratches = 2000;
    float speed[kScratches] = {};  // 0.1..1.09
    float x[kScratches] = {};      // horizontal position in the current frame
    int count = 0;                 // 600 after loading; some scenes change it
};

// The show's scratch table. Its arrays are part of the record: there is
// nothing to allocate or free.
extern ScratchTableRecord ScratchTable;

// speed i = (Rand() % 100) / 100 + 0.1 for i = 0..1999 in order; count = 600.
void FillScratchTable();

// The viewport the current frame is drawn with: the screen's picture
// (PictureRect.h), or 512 x 512 from the window's corner during a cut's
// capture frame. It is kept in the cut list (CutTransitions.h), which sets
// it; until a scene resets its cuts it is the screen's picture.
void SetFrameViewport(int width, int height);
void UseScreenFrameViewport();
PictureRect FrameViewport();
int FrameViewportWidth();
int FrameViewportHeight();
// glViewport back to it after an off-screen pass.
void RestoreFrameViewport();

// Blending and colour for a picture layer at a fade level (clamped to 0..1):
// from 1 (opaque) down to 0.5 (half the picture added over the frame) with
// (ONE, SRC_ALPHA); below 0.5 added at strength level with (ONE, ONE).
void SetFadeBlend(float level);
// The picture of a slot over the screen at brightness b (top row of a loaded
// picture at the top). Depth test off while drawing; blending is the caller's.
void DrawScreenQuad(const TextureTable& table, int slot, float brightness);
// The same quad moved by (x, y, z) and turned by ax, ay, az degrees about x,
// then y, then z.
void DrawScreenQuadPlaced(const TextureTable& table, int slot, float brightness, float x, float y,
                          float z, float ax, float ay, float az);
// While alive, the bound texture's minifying filter is set like its
// magnifying one if its picture shows on screen `width` x `height` pixels,
// clearly more than a pixel per texel both ways (5 % margin: near one texel a
// pixel the renderer's own rounding of the level of detail decides). Every
// pixel then magnifies the picture, so only the magnifying filter is ever
// used, and the software renderer need not work out which of the two applies
// at each pixel: the same picture for less time. The filter is put back at
// the end.
class MagnifiedOnly {
public:
    MagnifiedOnly(double width, double height);
    ~MagnifiedOnly();
    MagnifiedOnly(const MagnifiedOnly&) = delete;
    MagnifiedOnly& operator=(const MagnifiedOnly&) = delete;

private:
    bool switched_ = false;
    GLint minFilter_ = GL_NEAREST;
};

// Replaces the slot's level 0 by the frame buffer's lower-left width x height
// pixels as RGB (bottom row first: t = 0 is the bottom of the frame).
void CopyScreenToTexture(const TextureTable& table, int slot, int width, int height);
// Multiplies the frame by 1 - amount (1 gives black).
void DarkenScreen(float amount);
// Adds amount to the frame (1 gives white).
void BrightenScreen(float amount);
// Rebuilds slot 18 of the main table from `points` random grey dots: the
// pixels one-pixel points at (x, y, -3.6) light in a 512 x 512 view through
// the current projection. Leaves the frame viewport set and the frame
// cleared.
void BuildGrainTexture(int points);
// The scratch lines at the positions of the clock's elapsed time, each
// darkening the frame by 1 %.
void DrawScratches(const SceneClock& clock);
