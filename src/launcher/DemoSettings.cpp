/*
 * Defines the launcher's two globals, which start at the record's defaults and LauncherRunning.
 */
#include "launcher/DemoSettings.h"

DemoSettingsRecord DemoSettings;
int LauncherState = LauncherRunning;
