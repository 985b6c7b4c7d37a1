#include "scenes/FilmLook.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "display/CutTransitions.h"
#include "display/ScreenOverlays.h"
#include "launcher/DemoSettings.h"
#include "platform/GL.h"
#include "text/Captions.h"

namespace {

constexpr int kGrainSlot = 18;
constexpr int kVignetteSlot = 2;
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

void VignetteOverlay() {
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    DrawScreenQuad(MainTextures, kVignetteSlot, 1.0f);
    BlendOff();
    glEnable(GL_DEPTH_TEST);
}

void DrawFilmLook(FilmOrder order, const SceneClock& clock,
                  const std::function<void()>& captions) {
    if (!DemoSettings.design) return;
    if (order == FilmOrder::CaptionsFirst && captions) captions();
    GrainOverlay();
    DrawScratches(clock);
    if (order == FilmOrder::CaptionsOverScratches && captions) captions();
    VignetteOverlay();
}

void EchoLayers(const TextureTable& table, int slot, int count, float step, float startLevel,
                float fall) {
    BlendAdditive();
    glDisable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, table[slot]);
    for (int i = 0; i < count; ++i) {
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
            if ((p[0] | p[1] | p[2]) == 0) continue;
            box.x0 = std::min(box.x0, x);
            box.x1 = std::max(box.x1, x);
            box.y0 = std::min(box.y0, y);
            box.y1 = std::max(box.y1, y);
        }
    }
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
    from = static_cast<double>(lo - 1) / size;
    to = static_cast<double>(hi + 2) / size;
}

}  // namespace

void EchoLayers(const TextureTable& table, int slot, int count, float step, float startLevel,
                float fall, const LitBox& lit) {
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

    BlendAdditive();
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_SCISSOR_TEST);
    glBindTexture(GL_TEXTURE_2D, table[slot]);
    for (int i = 0; i < count; ++i) {
        const float level = startLevel - static_cast<float>(i) * fall;
        const float shift = -1.6f + static_cast<float>(i) * step;
        // Where the box lands on the screen for this copy, a pixel wider all
        // round for the rasteriser's rounding.
        model[14] = static_cast<double>(shift);
        double left = 1e30, right = -1e30, bottom = 1e30, top = -1e30;
        for (double u : {u0, u1}) {
            for (double v : {v0, v1}) {
                GLdouble wx, wy, wz;
                gluProject(-2.0 + 4.0 * u, -1.5 + 3.0 * v, -2.0, model, projection, viewport, &wx,
                           &wy, &wz);
                left = std::min(left, wx);
                right = std::max(right, wx);
                bottom = std::min(bottom, wy);
                top = std::max(top, wy);
            }
        }
        const int x = static_cast<int>(std::floor(left)) - 1;
        const int y = static_cast<int>(std::floor(bottom)) - 1;
        glScissor(x, y, static_cast<int>(std::ceil(right)) + 1 - x,
                  static_cast<int>(std::ceil(top)) + 1 - y);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0.0f, 0.0f, shift);
        glColor3f(level, level, level);
        CapturedPictureQuad(-2.0f);
    }
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    BlendOff();
}

void DrawCaptions(std::span<const SceneCaption> captions, const SceneClock& clock) {
    for (const SceneCaption& c : captions) {
        switch (c.style) {
            case CaptionStyle::Flip: CaptionFlip(c.start, c.end, c.fade, clock, "%s", c.text); break;
            case CaptionStyle::Slide: CaptionSlide(c.start, c.end, clock, "%s", c.text); break;
            case CaptionStyle::TypeTop: CaptionTypeTop(c.start, c.end, clock, "%s", c.text); break;
            case CaptionStyle::TypeBottom:
                CaptionTypeBottom(c.start, c.end, clock, "%s", c.text);
                break;
        }
    }
}

float ClosingPictureLevel(const SceneFade& fade, float t) {
    if (t < fade.start + fade.ramp) return (t - fade.start) / fade.ramp;
    if (t < fade.end - fade.ramp) return 1.0f;
    return 1.0f - (t - (fade.end - fade.ramp)) / fade.ramp;
}

void PrepareSceneFade(const SceneFade& fade, float t) {
    if (fade.kind != SceneFadeKind::RecedingPicture || t < fade.start) return;
    const float z = -2.0f - kRecedeSpeed * (t - fade.start);
    const float fadeFrom = fade.end - fade.ramp;
    const float grey = t >= fadeFrom ? 1.0f - (t - fadeFrom) / fade.ramp : 1.0f;
    glViewport(0, 0, kCaptureSize, kCaptureSize);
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
    CopyScreenToTexture(MainTextures, kRenderSlot, kCaptureSize, kCaptureSize);
    glViewport(0, 0, DemoSettings.width, DemoSettings.height);
}

void DrawSceneFade(const SceneFade& fade, float t) {
    const float span = fade.end - fade.start;
    const bool beforeEnd = fade.inclusiveEnd ? t <= fade.end : t < fade.end;
    switch (fade.kind) {
        case SceneFadeKind::None:
        case SceneFadeKind::CutIntoNext:
            break;
        case SceneFadeKind::FromBlack:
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
            if (t < fade.start) break;
            glBlendFunc(GL_DST_COLOR, GL_ZERO);
            glEnable(GL_BLEND);
            glDisable(GL_DEPTH_TEST);
            DrawScreenQuad(MainTextures, kRenderSlot, 1.0f);
            BlendOff();
            glEnable(GL_DEPTH_TEST);
            break;
        case SceneFadeKind::ClosingPicture: {
            if (t <= fade.start) break;
            const float level = ClosingPictureLevel(fade, t);
            glEnable(GL_TEXTURE_2D);
            glDisable(GL_DEPTH_TEST);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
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
