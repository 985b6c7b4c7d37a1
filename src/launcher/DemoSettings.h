// The launcher's choices and its result, shared by the whole run.
#pragma once

struct DemoSettingsRecord {
    int width = 800;
    int height = 600;
    int colorBits = 16;     // 32 or 16
    bool fullscreen = true;
    bool design = true;     // the film look: grain, scratches, vignette, captions
};

enum LauncherStates { LauncherRunning = 0, LauncherExit = 1, LauncherLaunch = 2 };

extern DemoSettingsRecord DemoSettings;
extern int LauncherState;
