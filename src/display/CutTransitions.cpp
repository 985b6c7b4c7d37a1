/*
 * Plays the cuts of a scene from one shared record, CutList, which carries state from frame to
 * frame. A reached cut takes two frames: CheckCuts winds the clock back and starts an off-screen
 * capture, FinishCutFrame copies that picture into the freeze slot, and the next CheckCuts marks
 * the cut done. From then on DrawCutTransitions turns the clock into a factor falling from 1 to 0
 * and hands it to one of six drawing routines. The four wipes share DrawWipe and differ only in
 * axis, front position and inversion. The record also holds the viewport size that other drawing
 * code asks for through FrameViewport.
 */
#include "display/CutTransitions.h"

#include <algorithm>
#include <cmath>

#include "display/OffscreenPasses.h"
#include "display/PictureRect.h"
#include "display/ScreenOverlays.h"
#include "launcher/DemoSettings.h"
#include "platform/GL.h"

CutListRecord CutList;

namespace {

constexpr float kPlaneZ = -3.6f;

// The recorded size and GL's own viewport are separate state, so both have to be put back after a
// capture.
void SetScreenViewport() {
    UseScreenFrameViewport();
    SetPictureViewport();
}

// The colour of a strip edge at level v: the fade-layer rule per vertex.
void EdgeColour(float v) { glColor4f(v, v, v, 1.0f - (v - 0.5f) * 2.0f); }

// N + 1 strips across the picture (the last one just outside it), each edge e
// at level WipeRamp(e, front), or 1 minus that when `inverted`.
void DrawWipe(const TextureTable& table, int slot, bool horizontal, int n, float front,
              bool inverted) {
    // Inverting keeps the frozen picture below or left of the front instead of above or right of
    // it, which reverses the side it is removed from.
    auto level = [&](int edge) {
        const float c = WipeRamp(static_cast<float>(edge), front);
        return inverted ? 1.0f - c : c;
    };
    const float nf = static_cast<float>(n);
    glDisable(GL_DEPTH_TEST);
    // With n = 20 each strip is 0.15 high. Strip 0 is centred at -1.425, and strip 20 runs from
    // 1.5 to 1.65, past the picture's edge.
    for (int i = 0; i <= n; ++i) {
        const float low = level(i);
        const float high = level(i + 1);
        const float s0 = static_cast<float>(i) / nf;
        const float s1 = static_cast<float>(i + 1) / nf;
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        if (horizontal) {
            const float h = 3.0f / nf;
            glTranslatef(0.0f, static_cast<float>(i) * h - 1.5f + h / 2.0f, kPlaneZ);
        } else {
            const float w = 4.0f / nf;
            glTranslatef(static_cast<float>(i) * w - 2.0f + w / 2.0f, 0.0f, kPlaneZ);
        }
        glBindTexture(GL_TEXTURE_2D, table[slot]);
        glEnable(GL_BLEND);
        // The result is picture * v + shot * alpha. At v = 1 alpha is 0 and the frozen picture
        // replaces the shot; at v = 0.5 alpha is 1 and half the picture is added to the full shot.
        // Below 0.5 EdgeColour gives more than 1, which clamps to 1, so a strip with both edges
        // there can simply add.
        if (std::max(low, high) >= 0.5f) {
            glBlendFunc(GL_ONE, GL_SRC_ALPHA);
        } else {
            glBlendFunc(GL_ONE, GL_ONE);
        }
        glBegin(GL_QUADS);
        if (horizontal) {
            const float h = 3.0f / nf;
            EdgeColour(low);
            glTexCoord2f(0.0f, s0);
            glVertex3f(-2.0f, -h / 2.0f, 0.0f);
            EdgeColour(high);
            glTexCoord2f(0.0f, s1);
            glVertex3f(-2.0f, h / 2.0f, 0.0f);
            glTexCoord2f(1.0f, s1);
            glVertex3f(2.0f, h / 2.0f, 0.0f);
            EdgeColour(low);
            glTexCoord2f(1.0f, s0);
            glVertex3f(2.0f, -h / 2.0f, 0.0f);
        } else {
            const float w = 4.0f / nf;
            EdgeColour(low);
            glTexCoord2f(s0, 0.0f);
            glVertex3f(-w / 2.0f, -1.5f, 0.0f);
            glTexCoord2f(s0, 1.0f);
            glVertex3f(-w / 2.0f, 1.5f, 0.0f);
            EdgeColour(high);
            glTexCoord2f(s1, 1.0f);
            glVertex3f(w / 2.0f, 1.5f, 0.0f);
            glTexCoord2f(s1, 0.0f);
            glVertex3f(w / 2.0f, -1.5f, 0.0f);
        }
        glEnd();
        glDisable(GL_BLEND);
    }
    glEnable(GL_DEPTH_TEST);
}

}  // namespace

// The frame viewport lives in the cut list; the overlays read it back.
void SetFrameViewport(int width, int height) {
    CutList.viewportWidth = width;
    CutList.viewportHeight = height;
}

void UseScreenFrameViewport() { SetFrameViewport(0, 0); }

// Both sizes must be positive for the capture square to count; otherwise the screen's rectangle is
// asked for afresh at each call, so it follows a resized window.
PictureRect FrameViewport() {
    if (CutList.viewportWidth > 0 && CutList.viewportHeight > 0)
        return {0, 0, CutList.viewportWidth, CutList.viewportHeight};
    return ScreenPicture();
}

int FrameViewportWidth() { return FrameViewport().width; }

int FrameViewportHeight() { return FrameViewport().height; }

// For passes that change the GL viewport in mid-frame: it returns to the 512 square during a
// capture and to the screen's picture otherwise.
void RestoreFrameViewport() {
    const PictureRect r = FrameViewport();
    glViewport(r.x, r.y, r.width, r.height);
}

// The soft edge is two strips wide. With the front at 10, edge 9 gives 0, edge 10 gives 0.5 and
// edge 11 gives 1.
float WipeRamp(float edge, float front) {
    if (edge < front - 1.0f) return 0.0f;
    if (edge > front + 1.0f) return 1.0f;
    return (edge - front + 1.0f) / 2.0f;
}

void ResetCuts(int count, float transitionLength) {
    count = std::clamp(count, 0, CutListRecord::kMaxCuts);
    for (int i = 0; i < count; ++i) {
        CutList.done[i] = false;
        CutList.kinds[i] = CutFlashFade;
    }
    CutList.count = count;
    CutList.transitionLength = transitionLength;
    // The pass has to be ended while the flag still tells that one is open, hence before the flag
    // is cleared.
    if (CutList.capturing) EndOffscreenPass();  // a capture frame that never finished
    CutList.capturing = false;
    CutList.captured = false;
    UseScreenFrameViewport();
}

void BeginCutCapture() {
    CutList.capturing = true;
    BeginOffscreenPass(CutListRecord::kCaptureSize, CutListRecord::kCaptureSize);
    // While this size is recorded, FrameViewport reports the square, so code that restores the
    // viewport during the shot stays inside the capture.
    SetFrameViewport(CutListRecord::kCaptureSize, CutListRecord::kCaptureSize);
}

void CheckCuts(SceneClock& clock) {
    for (int i = 0; i < CutList.count; ++i) {
        // Winding the clock back also affects the rest of this loop: later cuts are compared with
        // the earlier time, so a second cut reached in the same frame normally waits for its own
        // capture.
        if (clock.elapsed < CutList.times[i] || CutList.done[i]) continue;
        if (!CutList.captured) {
            // This frame shows the last picture before the cut once more.
            clock.elapsed = CutList.previousElapsed;
            BeginCutCapture();
        } else {
            CutList.done[i] = true;
            // Cleared so that the next cut has to take a picture of its own rather than reuse this
            // one.
            CutList.captured = false;
        }
    }
}

void DrawCutTransitions(const SceneClock& clock) {
    const float e = clock.elapsed;
    const float length = CutList.transitionLength;
    for (int i = 0; i < CutList.count; ++i) {
        const float time = CutList.times[i];
        if (!CutList.done[i] || e < time || e > time + length) continue;
        // The wipes leave their last edge colour as the current colour, so each transition starts
        // again from white.
        glColor3f(1.0f, 1.0f, 1.0f);
        // For a cut at 10 s with a length of 2 s, 10.5 s gives 1 - 0.5 / 2 = 0.75. A length of
        // zero would divide by zero and takes 0 instead.
        const float f = length > 0.0f ? 1.0f - (e - time) / length : 0.0f;
        DrawCutTransition(CutList.kinds[i], MainTextures, CutListRecord::kFreezeSlot, f);
        BlendOff();
    }
    // Stored after the shot in capture frames too, where it is the wound-back time again.
    CutList.previousElapsed = e;
}

bool FinishCutFrame() {
    if (!CutList.capturing) return true;
    // The copy comes before the off-screen pass ends, while the captured shot is still the drawing
    // target.
    CopyScreenToTexture(MainTextures, CutListRecord::kFreezeSlot, CutListRecord::kCaptureSize,
                        CutListRecord::kCaptureSize);
    EndOffscreenPass();
    SetScreenViewport();
    CutList.capturing = false;
    CutList.captured = true;
    return false;
}

void DrawCutTransition(int kind, const TextureTable& table, int slot, float f) {
    switch (kind) {
        case CutFlashFade: TransitionFlashFade(table, slot, f); break;
        case CutWipeDown: TransitionWipeDown(table, slot, f); break;
        case CutWipeUp: TransitionWipeUp(table, slot, f); break;
        case CutWipeRight: TransitionWipeRight(table, slot, f); break;
        case CutWipeLeft: TransitionWipeLeft(table, slot, f); break;
        case CutShatter: TransitionShatter(table, slot, f); break;
        default: break;
    }
}

void CapturedPictureQuad(float z) {
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-2.0f, -1.5f, z);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-2.0f, 1.5f, z);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(2.0f, 1.5f, z);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(2.0f, -1.5f, z);
    glEnd();
}

void TransitionFlashFade(const TextureTable& table, int slot, float f) {
    // The shot has already filled the depth buffer, so without this its nearer parts would hide
    // the frozen picture.
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -1.6f);
    glBindTexture(GL_TEXTURE_2D, table[slot]);
    SetFadeBlend(f);
    // The translation of -1.6 and this -2.0 add up to -3.6, the plane the wipes use.
    CapturedPictureQuad(-2.0f);
    BlendOff();
    glEnable(GL_DEPTH_TEST);
}

void TransitionWipeDown(const TextureTable& table, int slot, float f) {
    // The front sinks from edge 20 at the top to edge 0 as f falls, and the inverted level clears
    // what lies above it.
    DrawWipe(table, slot, true, 20, 20.0f * f, true);
}

void TransitionWipeUp(const TextureTable& table, int slot, float f) {
    // Here the front rises from edge 0 to edge 20, and the strips below it are cleared.
    DrawWipe(table, slot, true, 20, 20.0f * (1.0f - f), false);
}

void TransitionWipeRight(const TextureTable& table, int slot, float f) {
    DrawWipe(table, slot, false, 30, 30.0f * (1.0f - f), false);
}

void TransitionWipeLeft(const TextureTable& table, int slot, float f) {
    DrawWipe(table, slot, false, 30, 30.0f * f, true);
}

void TransitionShatter(const TextureTable& table, int slot, float f) {
    constexpr int n = 10;
    constexpr float w = 0.4f;
    constexpr float h = 0.3f;
    SetFadeBlend(f);
    glDisable(GL_DEPTH_TEST);
    const float u = 1.0f - f;
    // At f = 1 the tiles join into the whole picture without rotation. At f = 0.5, u is 0.5, the
    // tile centres lie 3 times as far from the middle and the depth is -5.6; at f = 0 these are 5
    // times and -7.6.
    const float s = 1.0f + 4.0f * u;
    const float nf = static_cast<float>(n);
    for (int r = 0; r <= n; ++r) {
        for (int c = 0; c <= n; ++c) {
            const float cf = static_cast<float>(c);
            const float rf = static_cast<float>(r);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            glTranslatef((cf * w - 2.0f + w / 2.0f) * s, (rf * h - 1.5f + h / 2.0f) * s,
                         kPlaneZ - 4.0f * u);
            // The rotations follow the translation, so each tile turns about its own centre.
            // Column and row enter the angles to keep neighbours from turning alike.
            glRotatef(60.0f * u * std::sin(cf / 2.0f + f), 1.0f, 0.0f, 0.0f);
            glRotatef(45.0f * u * std::cos(rf / 2.0f + f), 0.0f, 1.0f, 0.0f);
            glRotatef(90.0f * u * std::sin(cf / 2.0f + f), 0.0f, 0.0f, 1.0f);
            glBindTexture(GL_TEXTURE_2D, table[slot]);
            glBegin(GL_QUADS);
            glTexCoord2f(cf / nf, rf / nf);
            glVertex3f(-w / 2.0f, -h / 2.0f, 0.0f);
            glTexCoord2f(cf / nf, (rf + 1.0f) / nf);
            glVertex3f(-w / 2.0f, h / 2.0f, 0.0f);
            glTexCoord2f((cf + 1.0f) / nf, (rf + 1.0f) / nf);
            glVertex3f(w / 2.0f, h / 2.0f, 0.0f);
            glTexCoord2f((cf + 1.0f) / nf, rf / nf);
            glVertex3f(w / 2.0f, -h / 2.0f, 0.0f);
            glEnd();
        }
    }
    glEnable(GL_DEPTH_TEST);
    BlendOff();
}
