#include "display/ScreenOverlays.h"

#include <algorithm>
#include <cmath>

#include "math/Random.h"
#include "platform/GL.h"

ScratchTableRecord ScratchTable;

namespace {

constexpr int kGrainSlot = 18;
constexpr int kGrainSize = 512;

// Modelview reset and moved onto the picture plane.
void EnterPicturePlane() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -1.6f);
}

// The picture quad; t = 1 at the bottom edge, so a loaded picture's top row
// is at the top of the screen.
void PictureQuad() {
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-2.0f, -1.5f, -2.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-2.0f, 1.5f, -2.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(2.0f, 1.5f, -2.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(2.0f, -1.5f, -2.0f);
    glEnd();
}

// The untextured quad of the fades, wide enough for views up to 2:1.
void FadeQuad() {
    glBegin(GL_QUADS);
    glVertex3f(-3.0f, -1.5f, -2.0f);
    glVertex3f(-3.0f, 1.5f, -2.0f);
    glVertex3f(3.0f, 1.5f, -2.0f);
    glVertex3f(3.0f, -1.5f, -2.0f);
    glEnd();
}

}  // namespace

void FillScratchTable() {
    for (int i = 0; i < ScratchTableRecord::kScratches; ++i)
        ScratchTable.speed[i] = static_cast<float>(Rand() % 100) / 100.0f + 0.1f;
    ScratchTable.count = 600;
}

void SetFadeBlend(float level) {
    const float l = std::clamp(level, 0.0f, 1.0f);
    glEnable(GL_BLEND);
    if (l >= 0.5f) {
        glBlendFunc(GL_ONE, GL_SRC_ALPHA);
        glColor4f(l, l, l, 1.0f - (l - 0.5f) * 2.0f);
    } else {
        // Added at strength l; the current alpha is kept.
        GLfloat current[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        glGetFloatv(GL_CURRENT_COLOR, current);
        glBlendFunc(GL_ONE, GL_ONE);
        glColor4f(l, l, l, current[3]);
    }
}

void DrawScreenQuad(const TextureTable& table, int slot, float brightness) {
    glDisable(GL_DEPTH_TEST);
    EnterPicturePlane();
    glBindTexture(GL_TEXTURE_2D, table[slot]);
    glColor3f(brightness, brightness, brightness);
    PictureQuad();
    glEnable(GL_DEPTH_TEST);
}

void DrawScreenQuadPlaced(const TextureTable& table, int slot, float brightness, float x, float y,
                          float z, float ax, float ay, float az) {
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(x, y, z - 1.6f);
    glRotatef(ax, 1.0f, 0.0f, 0.0f);
    glRotatef(ay, 0.0f, 1.0f, 0.0f);
    glRotatef(az, 0.0f, 0.0f, 1.0f);
    glBindTexture(GL_TEXTURE_2D, table[slot]);
    glColor3f(brightness, brightness, brightness);
    PictureQuad();
    glEnable(GL_DEPTH_TEST);
}

void CopyScreenToTexture(const TextureTable& table, int slot, int width, int height) {
    glBindTexture(GL_TEXTURE_2D, table[slot]);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, width, height, 0);
}

void DarkenScreen(float amount) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    glEnable(GL_BLEND);
    const float keep = 1.0f - amount;
    glColor3f(keep, keep, keep);
    EnterPicturePlane();
    FadeQuad();
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
}

void BrightenScreen(float amount) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    BlendAdditive();
    glColor3f(amount, amount, amount);
    EnterPicturePlane();
    FadeQuad();
    BlendOff();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
}

void BuildGrainTexture(int points) {
    glViewport(0, 0, kGrainSize, kGrainSize);
    ClearFrame();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(0.12f, 0.12f, 0.12f);
    glBegin(GL_POINTS);
    for (int i = 0; i < points; ++i) {
        const int r1 = Rand();
        const int r2 = Rand();
        const float x = static_cast<float>(r1 % 20000) / 5000.0f - 2.0f;
        const float y = static_cast<float>(r2 % 15000) / 5000.0f - 1.5f;
        glVertex3f(x, y, -3.6f);
    }
    glEnd();
    CopyScreenToTexture(MainTextures, kGrainSlot, kGrainSize, kGrainSize);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glViewport(0, 0, FrameViewportWidth(), FrameViewportHeight());
    ClearFrame();
}

void DrawScratches(const SceneClock& clock) {
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    EnterPicturePlane();
    glColor3f(0.99f, 0.99f, 0.99f);
    glLineWidth(1.0f);
    const float e = clock.elapsed;
    const int count = std::clamp(ScratchTable.count, 0, ScratchTableRecord::kScratches);
    glBegin(GL_LINES);
    for (int i = 0; i < count; ++i) {
        const float s = ScratchTable.speed[i];
        ScratchTable.x[i] = 2.0f * std::sin((s + e * s) / 1.5f);
        glVertex3f(ScratchTable.x[i], -1.5f, -2.0f);
        glVertex3f(ScratchTable.x[i], 1.5f, -2.0f);
    }
    glEnd();
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    BlendOff();
}
