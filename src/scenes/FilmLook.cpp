/*
 * Draws the picture effects laid over a scene: grain, scratches and vignette, echoes of a captured
 * picture, captions and scene fades. The overlays blend a textured quad into the frame, by adding
 * or multiplying, then switch blending off and the depth test on again. NoteVignettePicture
 * measures the vignette's white middle and keeps it in a file-wide record, from which
 * VignetteOverlay learns what it can skip. Echoes go through an EchoPass when it accepts,
 * otherwise through one quad a copy. A receding fade needs PrepareSceneFade before DrawSceneFade,
 * since a texture slot carries the picture between them.
 */
#include "scenes/FilmLook.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "display/OffscreenPasses.h"
#include "display/PictureRect.h"
#include "display/CutTransitions.h"
#include "display/ScreenOverlays.h"
#include "launcher/DemoSettings.h"
#include "platform/GL.h"
#include "text/Captions.h"

namespace {

constexpr int kGrainSlot = 18;
constexpr int kVignetteSlot = 2;
// PrepareSceneFade copies its offscreen picture into this slot and DrawSceneFade multiplies the
// frame by it, so nothing may overwrite the slot between the two.
constexpr int kRenderSlot = 1;
constexpr int kCaptureSize = 512;
constexpr float kRecedeSpeed = 35.0f;  // units a second

}  // namespace

void GrainOverlay() {
    BlendAdditive();
    glDisable(GL_DEPTH_TEST);
    DrawScreenQuad(MainTextures, kGrainSlot, 1.0f);
    BlendOff();
    glEnable(GL_DEPTH_TEST);
}

// Grows a rectangle of white pixels from the picture's centre, both corners inclusive. It stays
// wholly white while it grows, but need not be the largest one in the picture. If the centre is
// not white, the result comes back as constructed.
WhiteMiddle FindWhiteMiddle(const uint8_t* rgb, int width, int height) {
    auto white = [&](int x, int y) {
        const uint8_t* p = rgb + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
        // Only an exact 255 counts: the vignette multiplies the frame, so a texel of 254 could
        // already darken it and must not be skipped.
        return p[0] == 255 && p[1] == 255 && p[2] == 255;
    };
    auto rowWhite = [&](int y, int x0, int x1) {
        for (int x = x0; x <= x1; ++x)
            if (!white(x, y)) return false;
        return true;
    };
    auto columnWhite = [&](int x, int y0, int y1) {
        for (int y = y0; y <= y1; ++y)
            if (!white(x, y)) return false;
        return true;
    };
    WhiteMiddle m;
    if (width <= 0 || height <= 0 || !white(width / 2, height / 2)) return m;
    m.x0 = m.x1 = width / 2;
    m.y0 = m.y1 = height / 2;
    // Grow one side at a time, round and round, while the new edge is white.
    for (bool grew = true; grew;) {
        grew = false;
        // The tests span the rectangle as the lines before left it, so the corners are covered
        // too: once x0 drops from 50 to 49, the row tests start at 49.
        if (m.x0 > 0 && columnWhite(m.x0 - 1, m.y0, m.y1)) --m.x0, grew = true;
        if (m.x1 < width - 1 && columnWhite(m.x1 + 1, m.y0, m.y1)) ++m.x1, grew = true;
        if (m.y0 > 0 && rowWhite(m.y0 - 1, m.x0, m.x1)) --m.y0, grew = true;
        if (m.y1 < height - 1 && rowWhite(m.y1 + 1, m.x0, m.x1)) ++m.y1, grew = true;
    }
    return m;
}

namespace {

// The vignette picture's white middle, in texture coordinates (t = 0 at the
// top row), for the texture it was found in.
struct VignetteWhite {
    // 0 means that no usable white middle is known and the whole vignette has to be drawn.
    GLuint texture = 0;
    int width = 0;
    int height = 0;
    double s0 = 0.0, s1 = 0.0, t0 = 0.0, t1 = 0.0;
};
VignetteWhite g_vignetteWhite;

// The window rectangle (x0, y0 inclusive, x1, y1 exclusive) that the
// picture's white middle is certain to cover in this frame, or false when the
// whole layer must be drawn.
bool WhiteWindowOnScreen(int& x0, int& y0, int& x1, int& y1) {
    const VignetteWhite& w = g_vignetteWhite;
    // Compared by texture name alone, so new pixels loaded under the same name need
    // NoteVignettePicture again.
    if (w.texture == 0 || w.texture != MainTextures[kVignetteSlot]) return false;
    GLdouble projection[16];
    GLint viewport[4];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Column-major, so -1.6 is the z translation. With the plane at -2 the quad lies 3.6 in front
    // of the eye; the window is right only while DrawScreenQuad places its quad there too.
    const GLdouble model[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -1.6, 1};
    auto project = [&](double s, double t, GLdouble& wx, GLdouble& wy) {
        GLdouble wz;
        gluProject(-2.0 + 4.0 * s, 1.5 - 3.0 * t, -2.0, model, projection, viewport, &wx, &wy, &wz);
    };
    GLdouble left, top, right, bottom, ax, ay, bx, by;
    project(0.0, 0.0, ax, ay);
    project(1.0, 1.0, bx, by);
    // Only level 0 may be sampled: the picture must cover at least 1/sqrt(2)
    // of its own size on the screen (the mipmap switch is at half a level).
    if (std::fabs(bx - ax) < w.width * 0.7072 || std::fabs(ay - by) < w.height * 0.7072) return false;
    // t runs down the picture while window y runs up, so t0 lands at the larger y. The min and max
    // below sort the edges whichever way they fall.
    project(w.s0, w.t0, left, top);
    project(w.s1, w.t1, right, bottom);
    // Inward by a pixel more for the rasteriser's rounding.
    x0 = static_cast<int>(std::ceil(std::min(left, right))) + 1;
    // Edges at 100.3 and 500.7 give x0 = 102 and x1 = 499, so pixels 102 to 498 count as white.
    x1 = static_cast<int>(std::floor(std::max(left, right))) - 1;
    y0 = static_cast<int>(std::ceil(std::min(top, bottom))) + 1;
    y1 = static_cast<int>(std::floor(std::max(top, bottom))) - 1;
    return x1 > x0 && y1 > y0;
}

}  // namespace

// Reads the vignette texture back from the GL, so it needs the context and the loaded picture, and
// has to run again when the slot gets another texture. It leaves that texture bound and the pack
// alignment at 1.
void NoteVignettePicture() {
    // Cleared first, so that the early returns below leave no white middle on record and
    // VignetteOverlay draws the whole layer.
    g_vignetteWhite = VignetteWhite{};
    const GLuint texture = MainTextures[kVignetteSlot];
    if (texture == 0) return;
    GLint width = 0, height = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    if (width < 4 || height < 4) return;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    // FindWhiteMiddle and the buffer's size assume rows without padding: at the default alignment
    // of 4, a row of 5 RGB pixels would take 16 bytes instead of 15.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    const WhiteMiddle m = FindWhiteMiddle(rgb.data(), width, height);
    // A texel is blended with its neighbours: keep a texel clear of the edge.
    if (m.x1 - m.x0 < 4 || m.y1 - m.y0 < 4) return;
    // Texel x spans x / width to (x + 1) / width, so x0 + 1 and x1 drop one whole texel on either
    // side: a white run of 50..200 in a 256-wide picture becomes 51/256 to 200/256.
    g_vignetteWhite = {static_cast<GLuint>(texture), width, height,
                       static_cast<double>(m.x0 + 1) / width, static_cast<double>(m.x1) / width,
                       static_cast<double>(m.y0 + 1) / height, static_cast<double>(m.y1) / height};
}

bool VignetteWhiteKnown() {
    return g_vignetteWhite.texture != 0 && g_vignetteWhite.texture == MainTextures[kVignetteSlot];
}

void VignetteOverlay() {
    // The result is picture times frame, so white texels leave the frame as it is. That is why the
    // white window can be left out.
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    int x0, y0, x1, y1;
    if (!WhiteWindowOnScreen(x0, y0, x1, y1)) {
        DrawScreenQuad(MainTextures, kVignetteSlot, 1.0f);
    } else {
        // The frame around the white window, in four bands.
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        const int vx = viewport[0], vy = viewport[1], vw = viewport[2], vh = viewport[3];
        // The bands must not overlap, or pixels would be darkened twice. For a 640 x 480 viewport
        // and a window from (102, 80) to (499, 400) they measure 640 x 80 below, 640 x 80 above,
        // 102 x 320 left and 141 x 320 right.
        const int bands[4][4] = {
            {vx, vy, vw, y0 - vy},                // below
            {vx, y1, vw, vy + vh - y1},           // above
            {vx, y0, x0 - vx, y1 - y0},           // left
            {x1, y0, vx + vw - x1, y1 - y0},      // right
        };
        glEnable(GL_SCISSOR_TEST);
        for (const auto& band : bands) {
            // A window that reaches the viewport's edge or beyond gives a band of zero or negative
            // size. glScissor refuses a negative size and would keep the previous band's
            // rectangle, which would then be multiplied a second time.
            if (band[2] <= 0 || band[3] <= 0) continue;
            glScissor(band[0], band[1], band[2], band[3]);
            DrawScreenQuad(MainTextures, kVignetteSlot, 1.0f);
        }
        glDisable(GL_SCISSOR_TEST);
    }
    BlendOff();
    glEnable(GL_DEPTH_TEST);
}

// The captions callback runs at one of two points: before the grain, so that all three film layers
// cover the text, or after the scratches, so that only the vignette does. An empty callback is
// skipped. With DemoSettings.design off nothing is drawn, captions included.
void DrawFilmLook(FilmOrder order, const SceneClock& clock,
                  const std::function<void()>& captions) {
    if (!DemoSettings.design) return;
    if (order == FilmOrder::CaptionsFirst && captions) captions();
    GrainOverlay();
    DrawScratches(clock);
    if (order == FilmOrder::CaptionsOverScratches && captions) captions();
    VignetteOverlay();
}

namespace {

// The layers, or `pass` where one pass can stand for them.
void DrawEcho(const TextureTable& table, int slot, int count, float step, float startLevel,
              float fall, const EchoPass* pass) {
    // When Draw declines it has drawn nothing, so the layers below start on an untouched frame.
    if (pass && pass->Draw(table, slot)) return;
    BlendAdditive();
    glDisable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, table[slot]);
    for (int i = 0; i < count; ++i) {
        // With count 20, step 0.05, startLevel 1 and fall 0.05, copy 0 lies 3.6 from the eye at
        // full grey and copy 19 lies 2.65 away at grey 0.05: the nearer a copy, the larger and
        // fainter it is.
        const float level = startLevel - static_cast<float>(i) * fall;
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0.0f, 0.0f, -1.6f + static_cast<float>(i) * step);
        glColor3f(level, level, level);
        CapturedPictureQuad(-2.0f);
    }
    glEnable(GL_DEPTH_TEST);
    BlendOff();
}

}  // namespace

void EchoLayers(const TextureTable& table, int slot, int count, float step, float startLevel,
                float fall) {
    DrawEcho(table, slot, count, step, startLevel, fall, nullptr);
}

// The numbers are taken from the pass itself, so the layers drawn when it declines show the same
// copies.
void EchoLayers(const TextureTable& table, int slot, const EchoPass& pass) {
    DrawEcho(table, slot, pass.Count(), pass.Step(), pass.StartLevel(), pass.Fall(), &pass);
}

// Multiplies the frame by the left half of a picture, shifted by dx and dy in eye units. Texture s
// stops at 0.5 where x stops at 0, so the half keeps the scale it would have in a 4 x 3 quad of
// the whole picture.
void LeftHalfPicture(int slot, float dx, float dy) {
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(dx, dy, -1.6f);
    glBindTexture(GL_TEXTURE_2D, MainTextures[slot]);
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    // t is 1 at the bottom edge, for a picture stored top row first; FramedCapture maps its
    // picture the other way up.
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-2.0f, -1.5f, -2.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-2.0f, 1.5f, -2.0f);
    glTexCoord2f(0.5f, 0.0f);
    glVertex3f(0.0f, 1.5f, -2.0f);
    glTexCoord2f(0.5f, 1.0f);
    glVertex3f(0.0f, -1.5f, -2.0f);
    glEnd();
    glEnable(GL_DEPTH_TEST);
    BlendOff();
}

// Draws the bound texture as a quad with an outline of grey edge around it. The caller binds the
// texture, enables texturing and sets the modelview. Afterwards texturing is on and the current
// colour is edge.
void FramedCapture(float w, float h, float z, float edge, float lineWidth) {
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-w, -h, z);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-w, h, z);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(w, h, z);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(w, -h, z);
    glEnd();
    // With texturing on, the outline's grey would be multiplied by a texel of the picture.
    glDisable(GL_TEXTURE_2D);
    SetPictureLineWidth(lineWidth);
    glColor3f(edge, edge, edge);
    glBegin(GL_LINE_STRIP);
    glVertex3f(-w, -h, z);
    glVertex3f(-w, h, z);
    glVertex3f(w, h, z);
    glVertex3f(w, -h, z);
    glVertex3f(-w, -h, z);
    glEnd();
    glEnable(GL_TEXTURE_2D);
}

// Reads back the lower left width x height pixels of the current read buffer and returns the
// inclusive box around those that are not black, with row 0 at the bottom. The read has to wait
// for pending drawing to finish.
LitBox FindLitBox(int width, int height) {
    LitBox box;
    box.width = width;
    box.height = height;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    box.x0 = width;
    box.y0 = height;
    const uint8_t* p = rgb.data();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, p += 3) {
            // One channel at level 1 is enough to count as lit, since an additive echo can show
            // even that.
            if ((p[0] | p[1] | p[2]) == 0) continue;
            box.x0 = std::min(box.x0, x);
            box.x1 = std::max(box.x1, x);
            box.y0 = std::min(box.y0, y);
            box.y1 = std::max(box.y1, y);
        }
    }
    // x1 still below 0 means no pixel was lit. A fresh box then replaces this one, whose x0 and y0
    // still hold width and height.
    if (box.x1 < 0) box = LitBox{width, height};
    return box;
}

namespace {

// The texture coordinates (0..1) a lit box can reach through linear
// filtering: one texel more on each side. The pictures repeat, so a box on
// one edge also reaches the opposite one: that axis is then taken whole.
void ReachOfBox(int lo, int hi, int size, double& from, double& to) {
    if (lo <= 0 || hi >= size - 1) {
        from = 0.0;
        to = 1.0;
        return;
    }
    // For size 512 and a box of 100..200 this gives 99/512 to 202/512: texel 200 ends at 201, and
    // one more texel follows.
    from = static_cast<double>(lo - 1) / size;
    to = static_cast<double>(hi + 2) / size;
}

// The lit-box layers, or `pass` over the copies' boxes.
void DrawLitEcho(const TextureTable& table, int slot, int count, float step, float startLevel,
                 float fall, const LitBox& lit, const EchoPass* pass) {
    if (lit.Empty()) {
        // Nothing to add: only the state the layers leave behind.
        glBindTexture(GL_TEXTURE_2D, table[slot]);
        glEnable(GL_DEPTH_TEST);
        BlendOff();
        return;
    }
    double u0, u1, v0, v1;
    ReachOfBox(lit.x0, lit.x1, lit.width, u0, u1);
    ReachOfBox(lit.y0, lit.y1, lit.height, v0, v1);
    GLdouble projection[16];
    GLint viewport[4];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble model[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    // Where the box lands on the screen for each copy, a pixel wider all
    // round for the rasteriser's rounding: x, y, width, height.
    std::vector<std::array<int, 4>> boxes(static_cast<size_t>(std::max(count, 0)));
    // Held as two corners, so that the union is a plain min and max, while the entries of boxes
    // hold width and height as glScissor takes them. With a count of 0 it stays empty and only the
    // GL state below is set.
    std::array<int, 4> all = {0, 0, 0, 0};
    for (int i = 0; i < count; ++i) {
        // Computed in float like the glTranslatef below, so that box and copy lie at the same
        // depth.
        model[14] = static_cast<double>(-1.6f + static_cast<float>(i) * step);
        double left = 1e30, right = -1e30, bottom = 1e30, top = -1e30;
        for (double u : {u0, u1}) {
            for (double v : {v0, v1}) {
                GLdouble wx, wy, wz;
                // v = 0 is the bottom edge here, matching FindLitBox's rows; the vignette's
                // projection has t = 0 at the top.
                gluProject(-2.0 + 4.0 * u, -1.5 + 3.0 * v, -2.0, model, projection, viewport, &wx,
                           &wy, &wz);
                left = std::min(left, wx);
                right = std::max(right, wx);
                bottom = std::min(bottom, wy);
                top = std::max(top, wy);
            }
        }
        // A left edge at 100.3 and a right edge at 200.4 give x = 99 and x1 = 202, a scissor 103
        // pixels wide.
        const int x = static_cast<int>(std::floor(left)) - 1;
        const int y = static_cast<int>(std::floor(bottom)) - 1;
        const int x1 = static_cast<int>(std::ceil(right)) + 1;
        const int y1 = static_cast<int>(std::ceil(top)) + 1;
        boxes[static_cast<size_t>(i)] = {x, y, x1 - x, y1 - y};
        if (i == 0) {
            all = {x, y, x1, y1};
        } else {
            all = {std::min(all[0], x), std::min(all[1], y), std::max(all[2], x1),
                   std::max(all[3], y1)};
        }
    }

    glEnable(GL_SCISSOR_TEST);
    // Outside its own box a copy adds black, so one pass over the boxes'
    // union draws the same picture.
    glScissor(all[0], all[1], all[2] - all[0], all[3] - all[1]);
    // Draw sets depth test and blending back itself and does not touch the scissor, so only that
    // is left to switch off.
    if (pass && pass->Draw(table, slot)) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    BlendAdditive();
    glDisable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, table[slot]);
    for (int i = 0; i < count; ++i) {
        const float level = startLevel - static_cast<float>(i) * fall;
        const auto& box = boxes[static_cast<size_t>(i)];
        // Beyond its box the copy would add only black and still cost the blending.
        glScissor(box[0], box[1], box[2], box[3]);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0.0f, 0.0f, -1.6f + static_cast<float>(i) * step);
        glColor3f(level, level, level);
        CapturedPictureQuad(-2.0f);
    }
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    BlendOff();
}

}  // namespace

void EchoLayers(const TextureTable& table, int slot, int count, float step, float startLevel,
                float fall, const LitBox& lit) {
    DrawLitEcho(table, slot, count, step, startLevel, fall, lit, nullptr);
}

void EchoLayers(const TextureTable& table, int slot, const EchoPass& pass, const LitBox& lit) {
    DrawLitEcho(table, slot, pass.Count(), pass.Step(), pass.StartLevel(), pass.Fall(), lit, &pass);
}

void DrawCaptions(std::span<const SceneCaption> captions, const SceneClock& clock) {
    for (const SceneCaption& c : captions) {
        switch (c.style) {
            // The text goes through "%s" so that a percent sign in it is not read as a format.
            // Only Flip uses the caption's fade.
            case CaptionStyle::Flip: CaptionFlip(c.start, c.end, c.fade, clock, "%s", c.text); break;
            case CaptionStyle::Slide: CaptionSlide(c.start, c.end, clock, "%s", c.text); break;
            case CaptionStyle::TypeTop: CaptionTypeTop(c.start, c.end, clock, "%s", c.text); break;
            case CaptionStyle::TypeBottom:
                CaptionTypeBottom(c.start, c.end, clock, "%s", c.text);
                break;
        }
    }
}

// Rises over the first ramp, holds 1, and falls over the last ramp. With start 10, end 14 and ramp
// 1, t = 10.5 gives 0.5, 12 gives 1 and 13.5 gives 0.5. The result is not clamped: it is negative
// before start and after end.
float ClosingPictureLevel(const SceneFade& fade, float t) {
    if (t < fade.start + fade.ramp) return (t - fade.start) / fade.ramp;
    if (t < fade.end - fade.ramp) return 1.0f;
    return 1.0f - (t - (fade.end - fade.ramp)) / fade.ramp;
}

// Draws the receding picture offscreen and keeps it for DrawSceneFade, which must follow with the
// same fade and t. Other fade kinds need no preparation and return at once.
void PrepareSceneFade(const SceneFade& fade, float t) {
    if (fade.kind != SceneFadeKind::RecedingPicture || t < fade.start) return;
    // The 40 x 30 quad starts at depth 2, far larger than the view. At depth 36, 34 / 35 = 0.97
    // seconds later, it looks as large as a 4 x 3 quad at depth 3.6.
    const float z = -2.0f - kRecedeSpeed * (t - fade.start);
    const float fadeFrom = fade.end - fade.ramp;
    // Full grey until the last ramp, then down to 0 at the end: with end 14 and ramp 2, t = 13
    // gives 0.5. As the frame is multiplied by this picture, it goes dark along with it.
    const float grey = t >= fadeFrom ? 1.0f - (t - fadeFrom) / fade.ramp : 1.0f;
    BeginOffscreenPass(kCaptureSize, kCaptureSize);
    ClearFrame();
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, z);
    glBindTexture(GL_TEXTURE_2D, MainTextures[fade.slot]);
    glColor3f(grey, grey, grey);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-20.0f, -15.0f, 0.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-20.0f, 15.0f, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(20.0f, 15.0f, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(20.0f, -15.0f, 0.0f);
    glEnd();
    glEnable(GL_DEPTH_TEST);
    // The copy is taken while the offscreen pass is still open, because this slot is all that
    // DrawSceneFade uses of it.
    CopyScreenToTexture(MainTextures, kRenderSlot, kCaptureSize, kCaptureSize);
    EndOffscreenPass();
    SetPictureViewport();
}

void DrawSceneFade(const SceneFade& fade, float t) {
    const float span = fade.end - fade.start;
    // inclusiveEnd decides whether a frame exactly at the end still gets the fade, whose strength
    // is 0 by then.
    const bool beforeEnd = fade.inclusiveEnd ? t <= fade.end : t < fade.end;
    switch (fade.kind) {
        case SceneFadeKind::None:
        case SceneFadeKind::CutIntoNext:
            break;
        case SceneFadeKind::FromBlack:
            // With start 10 and end 12, t = 11.5 gives 0.25 here and 0.75 in ToBlack. The From
            // kinds test only the end and the To kinds only the start, so a time beyond the other
            // limit gives a strength above 1.
            if (beforeEnd) DarkenScreen(1.0f - (t - fade.start) / span);
            break;
        case SceneFadeKind::FromWhite:
            if (beforeEnd) BrightenScreen(1.0f - (t - fade.start) / span);
            break;
        case SceneFadeKind::ToBlack:
            if (t >= fade.start) DarkenScreen((t - fade.start) / span);
            break;
        case SceneFadeKind::ToWhite:
            if (t > fade.start) BrightenScreen((t - fade.start) / span);
            break;
        case SceneFadeKind::TransitionFrom:
            if (beforeEnd) {
                DrawCutTransition(fade.transition, MainTextures, fade.slot,
                                  1.0f - (t - fade.start) / span);
            }
            break;
        case SceneFadeKind::FlashPulse: {
            // Up to full white at the middle and back: for 10..12 the strength is 0.5 at 10.5, 1
            // at 11 and 0.5 at 11.5.
            const float half = span / 2.0f;
            if (t < fade.start || t > fade.end) break;
            if (t < fade.start + half) {
                BrightenScreen((t - fade.start) / half);
            } else {
                BrightenScreen(1.0f - (t - fade.start - half) / half);
            }
            break;
        }
        case SceneFadeKind::RecedingPicture:
            // The same limit as in PrepareSceneFade, so the slot is not used before the first
            // picture is in it. There is no test of the end: the multiplying goes on for as long
            // as this is called.
            if (t < fade.start) break;
            glBlendFunc(GL_DST_COLOR, GL_ZERO);
            glEnable(GL_BLEND);
            glDisable(GL_DEPTH_TEST);
            DrawScreenQuad(MainTextures, kRenderSlot, 1.0f);
            BlendOff();
            glEnable(GL_DEPTH_TEST);
            break;
        case SceneFadeKind::ClosingPicture: {
            // ClosingPictureLevel is 0 at the start itself, so that frame can be skipped.
            if (t <= fade.start) break;
            const float level = ClosingPictureLevel(fade, t);
            glEnable(GL_TEXTURE_2D);
            glDisable(GL_DEPTH_TEST);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            // Together with z = -2 the 4 x 2.6 quad lies 7 from the eye, so it looks smaller than
            // the overlays' quads at 3.6.
            glTranslatef(0.0f, 0.0f, -5.0f);
            glBindTexture(GL_TEXTURE_2D, MainTextures[fade.slot]);
            glColor3f(1.0f, 1.0f, 1.0f);
            SetFadeBlend(level);
            glBegin(GL_QUADS);
            glTexCoord2f(0.0f, 1.0f);
            glVertex3f(-2.0f, -1.3f, -2.0f);
            glTexCoord2f(0.0f, 0.0f);
            glVertex3f(-2.0f, 1.3f, -2.0f);
            glTexCoord2f(1.0f, 0.0f);
            glVertex3f(2.0f, 1.3f, -2.0f);
            glTexCoord2f(1.0f, 1.0f);
            glVertex3f(2.0f, -1.3f, -2.0f);
            glEnd();
            BlendOff();
            glEnable(GL_DEPTH_TEST);
            break;
        }
    }
}
