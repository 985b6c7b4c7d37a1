/*
 * Draws captions in immediate-mode OpenGL, working out each frame's look from the scene clock
 * alone, so no progress is kept between calls. A caption tests its time window, turns the time
 * into a fade level or typing slot, formats its text into a local buffer and places the letters
 * one by one from fresh modelview matrices. The bitmap styles share the small helpers, while the
 * rising style calls the outline lists itself and borrows light 0. BuildFonts must have run first,
 * since list bases, textures and glyph widths come from there.
 */
#include "text/Captions.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "launcher/DemoSettings.h"
#include "platform/GL.h"
#include "text/Fonts.h"

namespace {

constexpr int kCaptionLength = 256;  // 255 characters and the end
constexpr float kLetterStep = kBitmapFontAdvance;

// Formats the caption text; false when there is nothing to draw.
bool FormatCaption(char (&text)[kCaptionLength], const char* format, va_list args) {
    if (!format) return false;
    std::vsnprintf(text, sizeof text, format, args);
    return text[0] != '\0';
}

// Turns blending on without choosing a blend function; TwoPassLetter or the caller does that.
// Depth testing is off because TwoPassLetter draws a letter twice at one depth, where the second
// pass could fail against the first.
void BeginBitmapCaption() {
    glEnable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glMatrixMode(GL_MODELVIEW);
}

void EndCaption() {
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}

// One bitmap letter from its own matrix. The sheets hold cells from code 32
// on; control codes have no cell and draw nothing.
void BitmapLetter(unsigned char code, double x, double y, double z, float angle) {
    if (code < 32) return;
    glLoadIdentity();
    glTranslated(x, y, z);
    if (angle != 0.0f) glRotatef(angle, 0.0f, 1.0f, 1.0f);
    // Lists are numbered by cell, so code 65 calls list base + 33: row 2, column 1 of the sheet. A
    // code below 32 would reach a list before the font's own, hence the early return.
    glListBase(BitmapFontBase - 32);
    glCallLists(1, GL_UNSIGNED_BYTE, &code);
}

// A letter cut into the frame by the mask sheet, then lit by the letter
// sheet in the given grey.
void TwoPassLetter(unsigned char code, double x, double y, double z, float angle, float light) {
    glColor3f(1.0f, 1.0f, 1.0f);
    glBindTexture(GL_TEXTURE_2D, FontTextures[2]);
    // Multiplies the frame by the mask: black texels clear it, white ones leave it alone. The
    // additive pass then fills the cleared shape.
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    BitmapLetter(code, x, y, z, angle);
    glBlendFunc(GL_ONE, GL_ONE);
    glBindTexture(GL_TEXTURE_2D, FontTextures[1]);
    glColor3f(light, light, light);
    BitmapLetter(code, x, y, z, angle);
}

bool InWindow(float e, float start, float end) { return e >= start && e <= end; }

// The typing styles: `lowerLine` puts the line at -5 and lets the letter
// being typed fall instead of rise.
void TypeCaption(float start, float end, const SceneClock& clock, bool lowerLine, const char* format,
                 va_list args) {
    const float e = clock.elapsed;
    if (!DemoSettings.design || !InWindow(e, start, end)) return;
    char text[kCaptionLength];
    if (!FormatCaption(text, format, args)) return;
    // The span is cut into 100 slots and letter k travels during slot k. With start 10 and end 20
    // a slot is 0.1 s, so letter 0 moves from 10.0 to 10.1. Letters past the hundredth get no slot
    // before the end.
    const float period = (end - start) / 100.0f;
    if (!(period > 0.0f)) return;  // a span of no length has no slots to type in
    const size_t n = std::strlen(text);

    std::vector<bool> typed(n);
    for (size_t k = 0; k < n; ++k) typed[k] = e - start > static_cast<float>(k + 1) * period;
    size_t typing = 0;  // the first untyped letter
    while (typing < n && typed[typing]) ++typing;

    BeginBitmapCaption();
    glPushAttrib(GL_LIST_BIT);
    const float row = lowerLine ? -5.0f : 5.0f;
    for (size_t k = 0; k < n; ++k) {
        if (!typed[k]) continue;
        const float typedAt = start + static_cast<float>(k + 1) * period;
        // Typed letters glide from x = 10 to x = -30, due there together at the end, so later ones
        // move faster. Over 0 to 10, letter 0 is typed at 0.1 and at 5.05 stands at 10 - 4.95 * 40
        // / 9.9 = -10.
        const float x = 10.0f - (e - typedAt) * 40.0f / (end - typedAt);
        TwoPassLetter(static_cast<unsigned char>(text[k]), x, row, -20.0, 0.0f, 1.0f);
    }
    if (typing < n) {
        // Runs from -5 to 5 across the slot, so the letter reaches its row just as it becomes
        // typed. Halfway, y is 0 and the grey 0.5; the lower line mirrors the height but brightens
        // at the same rate.
        const float y = ((e - start) - static_cast<float>(typing) * period) * 10.0f / period - 5.0f;
        const float height = lowerLine ? -y : y;
        const float grey = lowerLine ? (10.0f - (height + 5.0f)) / 10.0f : (y + 5.0f) / 10.0f;
        TwoPassLetter(static_cast<unsigned char>(text[typing]), 10.0, height, -20.0, 0.0f, grey);
    }
    glPopAttrib();
    EndCaption();
}

}  // namespace

// Times outside start..end can give levels below 0, so callers check the window first. Inside it a
// zero fade causes no division, as neither test passes. With start 10, end 20 and fade 2, e = 11
// and e = 19 both give 0.5.
float CaptionFadeLevel(float e, float start, float end, float fade) {
    float q = 1.0f;
    if (e < start + fade) q = (e - start) / fade;
    if (e > end - fade) q = 1.0f - (e - (end - fade)) / fade;
    return q;
}

// Since 3.14 falls short of pi, level 1 eases to slightly under 1. CaptionRising3D bypasses the
// easing at full level and so gets an unrotated letter.
float EaseCaptionLevel(float q) { return std::sin(q * 3.14f / 2.0f); }

void CaptionFlip(float start, float end, float fadeTime, const SceneClock& clock, const char* format,
                 ...) {
    const float e = clock.elapsed;
    if (!DemoSettings.design || !InWindow(e, start, end)) return;
    const float q = EaseCaptionLevel(CaptionFadeLevel(e, start, end, fadeTime));
    char text[kCaptionLength];
    va_list args;
    va_start(args, format);
    const bool any = FormatCaption(text, format, args);
    va_end(args);
    if (!any) return;

    const size_t n = std::strlen(text);
    const float half = static_cast<float>(n) * kLetterStep / 2.0f;
    BeginBitmapCaption();
    glPushAttrib(GL_LIST_BIT);
    for (size_t k = 0; k < n; ++k) {
        TwoPassLetter(static_cast<unsigned char>(text[k]), static_cast<float>(k) * kLetterStep - half,
                      -6.5f - (1.0f - q), -20.0, (1.0f - q) * 180.0f, q);
    }
    glPopAttrib();
    EndCaption();
}

void CaptionSlide(float start, float end, const SceneClock& clock, const char* format, ...) {
    const float e = clock.elapsed;
    if (!DemoSettings.design || !InWindow(e, start, end)) return;
    const float q = EaseCaptionLevel(CaptionFadeLevel(e, start, end, 1.0f)) / 2.0f;
    char text[kCaptionLength];
    va_list args;
    va_start(args, format);
    const bool any = FormatCaption(text, format, args);
    va_end(args);
    if (!any) return;

    const size_t n = std::strlen(text);
    const float half = static_cast<float>(n) * kLetterStep / 2.0f;
    // The drift: the line's own width over the caption's span.
    const float drift = end > start ? 2.0f * half * (e - start) / (end - start) : 0.0f;
    BeginBitmapCaption();
    BlendAdditive();
    glBindTexture(GL_TEXTURE_2D, FontTextures[1]);
    glPushAttrib(GL_LIST_BIT);
    for (size_t k = 0; k < n; ++k) {
        const unsigned char code = static_cast<unsigned char>(text[k]);
        // With 10 letters half is 1.35, so the first letter of the near copy goes from 0.675 to
        // -2.025 during the span.
        const float x = static_cast<float>(k) * kLetterStep - half - drift;
        glColor3f(q, q, q);
        BitmapLetter(code, x + 1.5f * half, 0.0, -6.0, 0.0f);
        glColor3f(q / 1.5f, q / 1.5f, q / 1.5f);
        BitmapLetter(code, x + 0.75f * half, 1.0, -12.0, 0.0f);
    }
    glPopAttrib();
    EndCaption();
}

void CaptionTypeTop(float start, float end, const SceneClock& clock, const char* format, ...) {
    va_list args;
    va_start(args, format);
    TypeCaption(start, end, clock, false, format, args);
    va_end(args);
}

void CaptionTypeBottom(float start, float end, const SceneClock& clock, const char* format, ...) {
    va_list args;
    va_start(args, format);
    TypeCaption(start, end, clock, true, format, args);
    va_end(args);
}

void CaptionRising3D(float start, float end, float fadeScale, const SceneClock& clock,
                     const char* format, ...) {
    const float e = clock.elapsed;
    // The caption outlasts its given end by 6 seconds; window, fades and climb are measured
    // against this later time.
    const float last = end + 6.0f;
    if (!InWindow(e, start, last)) return;
    float q = CaptionFadeLevel(e, start, last, 5.0f * fadeScale);
    if (q != 1.0f) q = EaseCaptionLevel(q);
    char text[kCaptionLength];
    va_list args;
    va_start(args, format);
    const bool any = FormatCaption(text, format, args);
    va_end(args);
    if (!any) return;

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);

    // A white light circling the text.
    Light0Position[0] = 5.0f * std::sin(4.0f * e);
    Light0Position[1] = 5.0f * std::cos(4.0f * e);
    Light0Position[2] = 5.0f * std::sin(4.0f * e);
    Light0Position[3] = 1.0f;
    for (int i = 0; i < 4; ++i) Light0Ambient[i] = Light0Diffuse[i] = 1.0f;
    // GL transforms a light position by the modelview matrix in force at the call: here the
    // caller's, as the letters load theirs later.
    glLightfv(GL_LIGHT0, GL_POSITION, Light0Position);
    glLightfv(GL_LIGHT0, GL_AMBIENT, Light0Ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, Light0Diffuse);
    glLightfv(GL_LIGHT0, GL_POSITION, Light0Position);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);

    // Takes the line from height -20 to 20 over the window. With start 100 and end 114 it closes
    // at 120, so at 110 the height is 0.
    const float y = (e - start) * 40.0f / (last - start);
    float width = 0.0f;
    for (const char* p = text; *p; ++p) width += GlyphMetrics[static_cast<unsigned char>(*p)].cellIncX;
    const float half = width / 2.0f;

    glDisable(GL_TEXTURE_2D);
    glColor3f(q, q, q);
    glMatrixMode(GL_MODELVIEW);
    float pen = 0.0f;
    for (const char* p = text; *p; ++p) {
        const unsigned char code = static_cast<unsigned char>(*p);
        if (code != ' ') {
            glLoadIdentity();
            glTranslatef(pen - half + 10.0f, -20.0f + y, -45.0f);
            glRotatef((1.0f - q) * 180.0f, 0.0f, 1.0f, 1.0f);
            glPushAttrib(GL_LIST_BIT);
            glListBase(OutlineFontBase);
            glCallLists(1, GL_UNSIGNED_BYTE, &code);
            glPopAttrib();
        }
        // Spaces draw nothing but still advance the pen, matching the width sum used for centring.
        pen += GlyphMetrics[code].cellIncX;
    }

    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    // Puts the shared light colours back so later lit drawing does not inherit the white; the
    // position keeps its last value.
    std::memcpy(Light0Ambient, kLight0AmbientDefault, sizeof Light0Ambient);
    std::memcpy(Light0Diffuse, kLight0DiffuseDefault, sizeof Light0Diffuse);
    glLightfv(GL_LIGHT0, GL_AMBIENT, Light0Ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, Light0Diffuse);
    glLightfv(GL_LIGHT0, GL_POSITION, Light0Position);
    EndCaption();
}
