#include "display/ScreenOverlays.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "display/OffscreenPasses.h"
#include "math/Random.h"
#include "platform/GL.h"

ScratchTableRecord ScratchTable;

namespace {

constexpr int kGrainSlot = 18;
constexpr int kGrainSize = 512;

// The grain's dots: grey 0.12 as an 8-bit channel (rounded, as the
// renderer stores a colour).
uint8_t GrainGrey() { return static_cast<uint8_t>(std::lround(0.12f * 255.0f)); }

// Where a one-pixel point at (x, y, -3.6) lands in the 512 x 512 grain
// picture through projection m (column-major) and an identity modelview:
// false when it is clipped away or falls outside.
bool GrainDotPixel(const GLfloat* m, float x, float y, int& px, int& py) {
    constexpr float z = -3.6f;
    const float cx = m[0] * x + m[4] * y + m[8] * z + m[12];
    const float cy = m[1] * x + m[5] * y + m[9] * z + m[13];
    const float cz = m[2] * x + m[6] * y + m[10] * z + m[14];
    const float cw = m[3] * x + m[7] * y + m[11] * z + m[15];
    if (!(cx >= -cw && cx <= cw && cy >= -cw && cy <= cw && cz >= -cw && cz <= cw)) return false;
    const float half = static_cast<float>(kGrainSize) / 2.0f;
    const float rw = 1.0f / cw;
    const float wx = cx * rw * half + half;
    const float wy = cy * rw * half + half;
    // The renderer snaps window positions to 1/256 of a pixel before it
    // finds the pixel under a point, so a point a hair short of a pixel edge
    // lands in the next pixel.
    px = static_cast<int>(std::floor(std::round(wx * 256.0f) / 256.0f));
    py = static_cast<int>(std::floor(std::round(wy * 256.0f) / 256.0f));
    return px >= 0 && px < kGrainSize && py >= 0 && py < kGrainSize;
}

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

// The picture quad with the bound texture, drawn with only the magnifying
// filter where it magnifies everywhere (a sixth faster for a full-screen
// layer).
void MagnifiedPictureQuad() {
    GLdouble model[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble x0, y0, x1, y1, z;
    const bool projected =
        gluProject(-2.0, -1.5, -2.0, model, projection, viewport, &x0, &y0, &z) == GL_TRUE &&
        gluProject(2.0, 1.5, -2.0, model, projection, viewport, &x1, &y1, &z) == GL_TRUE;
    const MagnifiedOnly filter(projected ? x1 - x0 : 0.0, projected ? y1 - y0 : 0.0);
    PictureQuad();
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

MagnifiedOnly::MagnifiedOnly(double width, double height) {
    constexpr double kMargin = 1.05;
    GLint texelsWide = 0, texelsHigh = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &texelsWide);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &texelsHigh);
    if (texelsWide <= 0 || texelsHigh <= 0 || width < kMargin * texelsWide ||
        height < kMargin * texelsHigh)
        return;
    GLint magFilter = GL_LINEAR;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter_);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, magFilter);
    switched_ = true;
}

MagnifiedOnly::~MagnifiedOnly() {
    if (switched_) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter_);
}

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
    MagnifiedPictureQuad();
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
    // The dots are the pixels a 512 x 512 viewport lights for one-pixel
    // points at (x, y, -3.6) through the current projection. They are set in
    // a picture here and handed to the texture in one upload: the same
    // texels as drawing the points into the back buffer's corner and copying
    // it back, for a fraction of the time (the software renderer sets up
    // every point on its own, and the clear and the read-back each touch the
    // whole corner). The back buffer is left alone, so the dots also come
    // out whole in a window lower than 512 lines. The dots are grey, so one
    // byte a texel is handed over and the texture (RGB, as made) gets it in
    // all three channels.
    GLfloat m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    std::vector<uint8_t> texels(static_cast<size_t>(kGrainSize) * kGrainSize, 0);
    const uint8_t grey = GrainGrey();
    for (int i = 0; i < points; ++i) {
        const int r1 = Rand();
        const int r2 = Rand();
        const float x = static_cast<float>(r1 % 20000) / 5000.0f - 2.0f;
        const float y = static_cast<float>(r2 % 15000) / 5000.0f - 1.5f;
        int px, py;
        if (!GrainDotPixel(m, x, y, px, py)) continue;
        texels[static_cast<size_t>(py) * kGrainSize + static_cast<size_t>(px)] = grey;
    }
    glBindTexture(GL_TEXTURE_2D, MainTextures[kGrainSlot]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kGrainSize, kGrainSize, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                 texels.data());
    RestoreFrameViewport();
    ClearFrame();
}

void DrawScratches(const SceneClock& clock) {
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    EnterPicturePlane();
    glColor3f(0.99f, 0.99f, 0.99f);
    SetPictureLineWidth(1.0f);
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
