#include "launcher/Launcher.h"

#include "launcher/DemoSettings.h"

// The skinned launcher window is not built yet. Until it is, there are no
// bitmaps to load and the launcher answers at once with its default choices
// (800 x 600, 16 bits, fullscreen, design) and Launch.

bool LoadLauncherBitmaps() { return true; }

void OpenLauncher() {
    DemoSettings = DemoSettingsRecord{};
    LauncherState = LauncherLaunch;
}

void FreeLauncherBitmaps() {}
