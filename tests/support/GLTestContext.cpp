/*
 * Makes the shared test window once and remembers the outcome, so a failed first attempt is not
 * repeated by later calls.
 */
#include "support/GLTestContext.h"

#include <cstdlib>

#include "display/GLWindow.h"
#include "launcher/DemoSettings.h"
#include "platform/Platform.h"

bool EnsureGLTestContext() {
    static bool tried = false;
    static bool ok = false;
    if (tried) return ok;
    tried = true;
    // The final 0 keeps a driver already chosen in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (!platform::InitVideo(true)) return false;
    DemoSettings = DemoSettingsRecord{};
    DemoSettings.width = kTestWindowWidth;
    DemoSettings.height = kTestWindowHeight;
    DemoSettings.colorBits = 32;
    DemoSettings.fullscreen = false;
    if (!CreateGLWindow("Demo", kTestWindowWidth, kTestWindowHeight, false)) return false;
    InitGL();
    ok = platform::HasContext(GLWindowHandle());
    return ok;
}
