// The skinned launcher window.
#pragma once

// Loads the skin and toggle bitmaps; false when one is missing.
bool LoadLauncherBitmaps();
// Shows the launcher and runs its message loop until Launch or Exit; fills
// DemoSettings and LauncherState.
void OpenLauncher();
void FreeLauncherBitmaps();
