// The on-screen loading console: the last 40 log lines in lit, textured
// outline letters over a background picture.
#pragma once

class LoadingConsole {
public:
    static constexpr int kLines = 40;
    static constexpr int kLineLength = 256;  // 255 characters and the end

    LoadingConsole();   // loads its picture, then sets the console-exists flag
    ~LoadingConsole();  // clears the flag first

    // Adds one line (printf style) and shows it: clear, draw, present.
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Drawn by PresentFrame only.
    void Draw();
    void SlideOut();
    void SlideIn();

    const char* Line(int i) const { return lines_[i]; }
    bool Hidden() const { return hidden_; }
    bool Sliding() const { return sliding_; }
    float Offset() const { return offset_; }

    int progress = 0;  // percentage shown on the last line while > 0

private:
    char lines_[kLines][kLineLength] = {};
    float offset_ = 0.0f;
    double slideStart_ = 0.0;
    bool hidden_ = false;
    bool sliding_ = false;
    unsigned int texture_ = 0;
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
