#include "display/LoadingConsole.h"

#include <cstdarg>
#include <cstdio>

#include "display/SceneClock.h"

// Placeholder: the console keeps its lines but draws nothing yet.

LoadingConsole* g_console = nullptr;
bool g_consoleExists = false;

LoadingConsole::LoadingConsole() { g_consoleExists = true; }

LoadingConsole::~LoadingConsole() { g_consoleExists = false; }

void LoadingConsole::Log(const char* format, ...) {
    ClearFrame();
    for (int k = 0; k < kLines - 1; ++k)
        std::snprintf(lines_[k], kLineLength, "%s", lines_[k + 1]);
    va_list args;
    va_start(args, format);
    std::vsnprintf(lines_[kLines - 1], kLineLength, format, args);
    va_end(args);
    PresentFrame();
}

void LoadingConsole::Draw() {}

void LoadingConsole::SlideOut() {}

void LoadingConsole::SlideIn() {}

void ConsoleLog(const char* format, ...) {
    if (!g_consoleExists || !g_console) return;
    char line[LoadingConsole::kLineLength];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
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
