// Command-line options. With none the program runs exactly as it always
// did: the launcher decides. The options are additions for users and tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "display/Screenshots.h"

struct RunOptions {
    bool skipLauncher = false;
    bool headless = false;
    std::optional<bool> fullscreen;    // --windowed / --fullscreen / --desktop
    bool desktop = false;              // --desktop: fullscreen at the desktop's resolution
    bool stretch = false;              // --stretch: the 3D fills any window shape
    std::optional<int> width, height;  // --size WxH
    std::optional<int> colorBits;      // --bits 16|32
    std::optional<bool> design;        // --design on|off
    int fixedFps = 0;                  // --fixed-fps N; 0: wall clock
    std::vector<ScreenshotRequest> screenshots;
    int scene = 0;                     // --scene N; 0: the whole show
    std::string dataDir;               // --data DIR
    std::string recordPath;            // --record FILE (absolute); empty: no recording
    bool recordLoading = false;        // --record-loading: the console is recorded too
    std::optional<int> crf;            // --crf Q: the recording's H.264 quality
    std::string preset;                // --preset P: its x264 preset; empty: the default
    int supersample = 1;               // --supersample N: frames drawn N times the size
    bool bench = false;                // --bench: time the load and every scene frame
    std::string benchJson;             // --bench-json FILE: the same figures as JSON
    bool help = false;
    bool version = false;
};

enum class ParseStatus { Run, Exit, Error };

// Fills options from argv. On Error, `error` holds a one-line reason.
ParseStatus ParseCommandLine(int argc, const char* const* argv, RunOptions& options,
                             std::string& error);
const char* UsageText();
