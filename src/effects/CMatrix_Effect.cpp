#include "effects/CMatrix_Effect.h"

#include <cstring>

#include "display/LoadingConsole.h"
#include "display/SceneClock.h"
#include "math/Random.h"
#include "platform/GL.h"
#include "text/Fonts.h"

namespace {

constexpr float kStartHead = 60.0f;     // every column begins below the screen
constexpr float kRelaunchHead = 40.0f;  // a head this far down is out of view
constexpr float kFallScale = 60.0f;     // units a second at slowness 1
constexpr float kFarDepth = -55.0f;
constexpr float kNearTravel = 45.0f;    // the line flies from -55 to -10
constexpr int kHeadPasses = 5;          // additive: the head glows brightest
constexpr int kLandedPasses = 2;
constexpr uint8_t kSpace = ' ';
constexpr int kFontSlot = 3;            // "base/texs/chose.jpg"

// r(n) of the show's generator.
inline int R(int n) { return Rand() % n; }

// A random glyph of the trail: codes 1..200.
inline uint8_t RandomGlyph() { return static_cast<uint8_t>(1 + R(200)); }

// One outline glyph from its own matrix; the list base is set by the caller.
inline void GlyphAt(uint8_t code, float x, float y, float z) {
    glLoadIdentity();
    glTranslatef(x, y, z);
    glCallLists(1, GL_UNSIGNED_BYTE, &code);
}

inline float HalfAdvance(uint8_t code) { return GlyphMetrics[code].cellIncX / 2.0f; }

// What the view takes in at the glyphs' depth. A frame draws some 500
// extruded glyphs, most of them far above or below the screen, and the GL
// clips those away triangle by triangle: that is most of the effect's cost
// on a software renderer. A glyph whose generous box (an em and more on every
// side of its pen position, through the whole depth of the extrusion) lies
// outside the view is left out instead; the picture is the same.
struct ViewBounds {
    bool known = false;
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;

    // The current projection, when it is a plain perspective, at depth z
    // (the far side of the extrusion, where the view is widest).
    static ViewBounds At(float z) {
        GLfloat p[16];
        glGetFloatv(GL_PROJECTION_MATRIX, p);
        ViewBounds v;
        const bool perspective = p[11] == -1.0f && p[15] == 0.0f && p[8] == 0.0f && p[9] == 0.0f &&
                                 p[0] > 0.0f && p[5] > 0.0f;
        const float distance = kGlyphDepth - z;
        if (!perspective || distance <= 0.0f) return v;
        v.known = true;
        v.halfWidth = distance / p[0];
        v.halfHeight = distance / p[5];
        return v;
    }
    bool Misses(float x, float y) const {
        return known && (x - kGlyphReach > halfWidth || x + kGlyphReach < -halfWidth ||
                         y - kGlyphReach > halfHeight || y + kGlyphReach < -halfHeight);
    }

    static constexpr float kGlyphDepth = 1.0f;  // more than the 0.5 extrusion
    static constexpr float kGlyphReach = 2.0f;  // ems from the pen position
};

}  // namespace

bool MatrixGlyphOutOfView(float x, float y, float z) { return ViewBounds::At(z).Misses(x, y); }

// Counts beyond the fixed arrays are cut down to them: at most kMaxColumns
// columns and kMaxText - 1 characters of text (the last byte keeps the copy
// a C string); negative counts become 0 and a null text an empty one.
CMatrix_Effect::CMatrix_Effect(float start, float end, float fade, int columnsWanted,
                               int glyphsWanted, const char* line) {
    if (!line) line = "";
    ConsoleLog("*** Loading CMatrix_Effect %s", line);

    windowStart = start;
    windowEnd = end;
    fadeLength = fade;
    columnCount = columnsWanted < 0 ? 0 : (columnsWanted > kMaxColumns ? kMaxColumns : columnsWanted);
    glyphCount = glyphsWanted < 0 ? 0 : glyphsWanted;

    const size_t length = strnlen(line, kMaxText - 1);
    std::memcpy(text, line, length);
    text[length] = '\0';
    textLength = static_cast<int>(length);

    // The column buffers start blank (spaces are never drawn): only a text
    // with no letters leaves a column unlaunched, and such a column then
    // shows nothing instead of whatever the memory held. The launch values
    // are those of a column resting at its start, so that its fall stays
    // finite.
    for (int i = 0; i < columnCount; ++i) {
        columns[i] = new uint8_t[static_cast<size_t>(glyphCount)];
        std::memset(columns[i], kSpace, static_cast<size_t>(glyphCount));
    }
    const size_t n = static_cast<size_t>(columnCount);
    headY = new float[n];
    columnX = new float[n];
    launchTime = new float[n]();
    launchY = new float[n];
    slowness = new float[n];
    carrying = new uint8_t[n]();
    carriedLetter = new int[n]();

    // One draw per column, in column order.
    for (int i = 0; i < columnCount; ++i) {
        headY[i] = kStartHead;
        launchY[i] = kStartHead;
        slowness[i] = 1.0f;
        columnX[i] = 30.0f - static_cast<float>(R(600)) / 10.0f;
        carrying[i] = 0;
    }
    std::memset(revealed, 0, sizeof revealed);
    nextLetter = 0;
    landedCount = 0;
    active = 1;
}

CMatrix_Effect::~CMatrix_Effect() {
    for (uint8_t*& column : columns) {
        delete[] column;
        column = nullptr;
    }
    delete[] headY;
    delete[] columnX;
    delete[] launchTime;
    delete[] launchY;
    delete[] slowness;
    delete[] carrying;
    delete[] carriedLetter;
    headY = columnX = launchTime = launchY = slowness = nullptr;
    carrying = nullptr;
    carriedLetter = nullptr;
    columnCount = 0;
    glyphCount = 0;
    active = 0;
}

void CMatrix_Effect::Draw() {
    // Without a clock there is no time to draw at.
    if (!clock || !active) return;
    const float t = clock->elapsed;
    const float S = windowStart;
    const float E = windowEnd;
    const float F = fadeLength;
    const int n = textLength;
    if (t < S) return;
    if (t >= E) {
        active = 0;  // for good, even if a clock later reads earlier
        return;
    }

    const float a = t > E - F / 2.0f ? 1.0f - (t - (E - F / 2.0f)) / (F / 2.0f) : 1.0f;
    const float z = t < E - F ? kFarDepth : (t - (E - F)) * kNearTravel / F + kFarDepth;
    const float lineLeft = -static_cast<float>(n) / 2.0f;  // slot 0's centre
    // The steady hand-out pace: letters due by now, plus 5 ahead of it.
    const float due = static_cast<float>(n) * (t - (S + F)) / (E - S - 2.0f * F) + 5.0f;
    const ViewBounds view = ViewBounds::At(z);

    glDisable(GL_DEPTH_TEST);
    BlendAdditive();
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glColor3f(a / 2.0f, a / 2.0f, a / 2.0f);
    glBindTexture(GL_TEXTURE_2D, FontTextures[kFontSlot]);
    glPushAttrib(GL_LIST_BIT);
    glListBase(OutlineFontBase);
    glMatrixMode(GL_MODELVIEW);

    for (int i = 0; i < columnCount; ++i) {
        uint8_t* glyphs = columns[i];

        // Landing: the carried letter stays on the line; the head turns back
        // into a random glyph.
        if (headY[i] >= 0.0f && carrying[i]) {
            ++landedCount;
            carrying[i] = 0;
            revealed[carriedLetter[i]] = 1;
            const uint8_t code = RandomGlyph();
            if (glyphCount > 0) glyphs[0] = code;
        }

        // Relaunch from above the screen once out of view, while letters are
        // still missing. The draws, in order: head, column, slowness, glyphs.
        if (headY[i] >= kRelaunchHead && landedCount < n) {
            headY[i] = -20.0f - static_cast<float>(R(500)) / 10.0f;
            columnX[i] = 30.0f - 2.0f * static_cast<float>(R(30));
            launchTime[i] = t;
            launchY[i] = headY[i];
            slowness[i] = (static_cast<float>(R(20)) / 10.0f + 1.0f) / (1.5f * F);
            for (int j = 0; j < glyphCount; ++j) glyphs[j] = RandomGlyph();
            if (t > S + F && nextLetter < n && static_cast<float>(nextLetter) < due) {
                columnX[i] = lineLeft + static_cast<float>(nextLetter);
                carriedLetter[i] = nextLetter;
                carrying[i] = 1;
                if (glyphCount > 0) glyphs[0] = static_cast<uint8_t>(text[nextLetter]);
                ++nextLetter;
            }
        }

        headY[i] = (t - launchTime[i]) * kFallScale / slowness[i] + launchY[i];

        for (int j = 0; j < glyphCount; ++j) {
            const uint8_t code = glyphs[j];
            if (code == kSpace) continue;
            const float x = columnX[i] - HalfAdvance(code);
            const float y = static_cast<float>(j) - headY[i];
            if (view.Misses(x, y)) continue;
            const int passes = j == 0 ? kHeadPasses : 1;
            for (int k = 0; k < passes; ++k) GlyphAt(code, x, y, z);
        }
    }

    for (int q = 0; q < n; ++q) {
        const uint8_t code = static_cast<uint8_t>(text[q]);
        if (!revealed[q] || code == kSpace) continue;
        const float x = lineLeft + static_cast<float>(q) - HalfAdvance(code);
        for (int k = 0; k < kLandedPasses; ++k) GlyphAt(code, x, 0.0f, z);
    }

    glPopAttrib();
    BlendOff();
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
}
