// The launcher's choices and its result, shared by the whole run.
#pragma once

struct DemoSettingsRecord {
    int width = 800;
    int height = 600;
    int colorBits = 16;     // 32 or 16
    bool fullscreen = true;
    bool design = true;     // the film look: grain, scratches, vignette, captions
    bool stretch = false;   // the 3D fills a window of any shape instead of a 4:3 picture
    bool desktop = false;   // fullscreen at the desktop's own resolution, no mode change
};

enum LauncherStates { LauncherRunning = 0, LauncherExit = 1, LauncherLaunch = 2 };

extern DemoSettingsRecord DemoSettings;
extern int LauncherState;
