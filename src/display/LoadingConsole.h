// The on-screen loading console: the last 40 log lines in lit, textured
// outline letters over a background picture, each line waving slowly in
// depth. When loading is done it slides up and away over 1.5 s; at teardown
// it slides back in.
#pragma once

#include "textures/TextureTable.h"

class LoadingConsole {
public:
    static constexpr int kLines = 40;
    static constexpr int kLineLength = 256;  // 255 characters and the end
    static constexpr float kSlideAway = 3.0f;    // offset of a console slid away
    static constexpr float kSlideSpeed = 2.0f;   // offset units a second

    LoadingConsole();   // loads its picture, then sets the console-exists flag
    ~LoadingConsole();  // clears the flag first

    // Adds one line (printf style) and shows it: clear, draw, present.
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Drawn by PresentFrame only; a slide advances only here.
    void Draw();
    // Starts sliding away, unless already hidden.
    void SlideOut();
    // Starts sliding back, only if hidden.
    void SlideIn();

    const char* Line(int i) const { return lines_[i]; }
    bool Hidden() const { return hidden_; }
    bool Sliding() const { return sliding_; }
    float Offset() const { return offset_; }
    GLuint Texture() const { return texture_[0]; }

    int progress = 0;  // percentage shown on the last line while > 0

private:
    char lines_[kLines][kLineLength] = {};
    float offset_ = 0.0f;      // 0 in place .. 3 completely away
    double slideStart_ = 0.0;  // the millisecond tick count when the slide began
    bool hidden_ = false;
    bool sliding_ = false;
    TextureTable texture_{1};  // "base/picts/console.jpg"
};

// The console of the run (created by StartDemo, destroyed by EndDemo) and
// whether it exists; loaders log to it only while it does.
extern LoadingConsole* g_console;
extern bool g_consoleExists;

// Logs a line when the console exists; nothing otherwise.
void ConsoleLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Draws the console over the current frame while it exists and has not slid
// away; nothing otherwise.
void DrawLoadingConsole();

void CreateLoadingConsole();
void DestroyLoadingConsole();

// One formatted line (at most 255 characters) in the lit, textured outline
// font, glyph after glyph at x = pen - 12 in a frame turned 15 degrees about
// the vertical axis, line height 20 - y, depth z - 52. Moves light 0 first.
void DrawOutlineText(float x, float y, float z, float brightness, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
