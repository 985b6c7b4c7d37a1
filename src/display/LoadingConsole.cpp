#include "display/LoadingConsole.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "display/SceneClock.h"
#include "display/ScreenOverlays.h"
#include "platform/GL.h"
#include "platform/Time.h"
#include "text/Fonts.h"

LoadingConsole* g_console = nullptr;
bool g_consoleExists = false;

LoadingConsole::LoadingConsole() {
    LoadTexture(texture_, "base/picts/console.jpg", 0);
    // Set last, so that the console's own picture is not logged.
    g_consoleExists = true;
}

LoadingConsole::~LoadingConsole() { g_consoleExists = false; }

void LoadingConsole::Log(const char* format, ...) {
    ClearFrame();
    std::memmove(lines_[0], lines_[1], sizeof lines_ - sizeof lines_[0]);
    va_list args;
    va_start(args, format);
    std::vsnprintf(lines_[kLines - 1], kLineLength, format ? format : "", args);
    va_end(args);
    PresentFrame();
}

void LoadingConsole::SlideOut() {
    if (hidden_) return;
    slideStart_ = platform::TickCount();
    sliding_ = true;
}

void LoadingConsole::SlideIn() {
    if (!hidden_) return;
    slideStart_ = platform::TickCount();
    sliding_ = true;
}

void LoadingConsole::Draw() {
    if (!g_consoleExists) return;
    if (sliding_) {
        const double seconds = platform::TicksBetween(slideStart_, platform::TickCount()) * 0.001;
        if (!hidden_) {
            offset_ = static_cast<float>(seconds * kSlideSpeed);
            if (offset_ >= kSlideAway) {
                offset_ = kSlideAway;
                sliding_ = false;
                hidden_ = true;
            }
        } else {
            offset_ = kSlideAway - static_cast<float>(seconds * kSlideSpeed);
            if (offset_ <= 0.0f) {
                offset_ = 0.0f;
                sliding_ = false;
                hidden_ = false;
            }
        }
    }
    if (offset_ >= kSlideAway) return;

    // The background picture, opaque in place, fading while it slides.
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -1.6f);
    glBindTexture(GL_TEXTURE_2D, texture_[0]);
    if (!sliding_) {
        glBlendFunc(GL_ONE, GL_SRC_ALPHA);
        glColor4f(1.0f, 1.0f, 1.0f, 0.0f);
    } else {
        SetFadeBlend(1.0f - offset_ / kSlideAway);
    }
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
    glEnable(GL_DEPTH_TEST);
    glColor4f(1.0f, 1.0f, 1.0f, 0.0f);
    glDisable(GL_BLEND);

    // The lines, rising with the slide, each waving in depth.
    for (int i = 0; i < kLines; ++i) {
        const double t = platform::TickCount();
        const float y = static_cast<float>(i) - 22.0f - 14.0f * offset_;
        const float z = static_cast<float>(4.0 * std::sin(0.002 * t + i / 4.0) - 1.0);
        if (i == kLines - 1 && progress > 0)
            DrawOutlineText(27.0f, y, z, 1.0f, "%s : %i%%", lines_[i], progress);
        else
            DrawOutlineText(27.0f, y, z, 1.0f, "%s", lines_[i]);
    }
}

void DrawOutlineText(float x, float y, float z, float brightness, const char* format, ...) {
    if (!format) return;
    char text[LoadingConsole::kLineLength];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);

    // Light 0 circles slowly; its position goes through the matrix current
    // now.
    const double t = platform::TickCount();
    Light0Position[0] = static_cast<GLfloat>(std::sin(0.005 * t));
    Light0Position[1] = static_cast<GLfloat>(std::cos(0.005 * t));
    Light0Position[2] = static_cast<GLfloat>(std::sin(0.01 * t));
    Light0Position[3] = 1.0f;
    glLightfv(GL_LIGHT0, GL_POSITION, Light0Position);

    // Every glyph is drawn lit, textured by generated coordinates, from its
    // own matrix. The state is the same for all glyphs of the line, so it is
    // set once before the first and put back after the last. The glyphs are
    // closed solids: faces turned away are hidden by nearer ones anyway, and
    // culling them saves rasterising half the triangles.
    float pen = 0.0f;
    bool drawing = false;
    for (const char* p = text; *p; ++p) {
        const unsigned char code = static_cast<unsigned char>(*p);
        if (code != ' ') {
            if (!drawing) {
                drawing = true;
                glEnable(GL_LIGHT0);
                glEnable(GL_LIGHTING);
                glMatrixMode(GL_MODELVIEW);
                glBindTexture(GL_TEXTURE_2D, FontTextures[0]);
                glEnable(GL_TEXTURE_GEN_S);
                glEnable(GL_TEXTURE_GEN_T);
                glPushAttrib(GL_LIST_BIT | GL_POLYGON_BIT);
                glListBase(OutlineFontBase);
                glColor3f(brightness, brightness, brightness);
                glFrontFace(GL_CCW);
                glCullFace(GL_BACK);
                glEnable(GL_CULL_FACE);
            }
            glLoadIdentity();
            glRotatef(15.0f, 0.0f, 1.0f, 0.0f);
            glTranslatef(pen + 15.0f - x, -2.0f - y, z - 52.0f);
            glCallLists(1, GL_UNSIGNED_BYTE, &code);
            glEnable(GL_DEPTH_TEST);  // from the second glyph on, whatever the caller had
        }
        pen += GlyphMetrics[code].cellIncX;
    }
    if (drawing) {
        glPopAttrib();
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_LIGHTING);
    }
}

void ConsoleLog(const char* format, ...) {
    if (!g_consoleExists || !g_console) return;
    char line[LoadingConsole::kLineLength];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format ? format : "", args);
    va_end(args);
    g_console->Log("%s", line);
}

void DrawLoadingConsole() {
    if (g_consoleExists && g_console) g_console->Draw();
}

void CreateLoadingConsole() { g_console = new LoadingConsole; }

void DestroyLoadingConsole() {
    delete g_console;
    g_console = nullptr;
}
