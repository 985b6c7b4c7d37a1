#include "launcher/RunSequence.h"

#include <unistd.h>

#include <cstdio>

#include "display/GLWindow.h"
#include "display/LoadingConsole.h"
#include "display/Screenshots.h"
#include "launcher/Container.h"
#include "launcher/DemoSettings.h"
#include "launcher/EngineDefaults.h"
#include "launcher/Launcher.h"
#include "launcher/LoadManifest.h"
#include "music/Music.h"
#include "platform/Platform.h"
#include "platform/Time.h"
#include "scenes/Storyboard.h"
#include "text/Fonts.h"

namespace {

void ApplyOptionsToSettings(const RunOptions& options) {
    if (options.width) DemoSettings.width = *options.width;
    if (options.height) DemoSettings.height = *options.height;
    if (options.colorBits) DemoSettings.colorBits = *options.colorBits;
    if (options.fullscreen) DemoSettings.fullscreen = *options.fullscreen;
    if (options.design) DemoSettings.design = *options.design;
}

}  // namespace

int DemoMain(const RunOptions& options) {
    platform::UseFixedFrameRate(options.fixedFps);
    ClearScreenshots();
    for (const ScreenshotRequest& request : options.screenshots) ScheduleScreenshot(request);

    Launcher launcher;
    if (!launcher.LoadLauncherBitmaps(LauncherResourceFolder(options.dataDir, ExecutableFolder())))
        return ExitLauncherBitmapsMissing;
    if (!platform::InitVideo(options.headless)) return ExitNoDisplay;
    // A data tree of the user's own is read in place and never deleted; the
    // run takes place in it, so its music is found like the container's.
    if (!options.dataDir.empty() && chdir(options.dataDir.c_str()) != 0) {
        std::fprintf(stderr, "mirelune: cannot enter %s\n", options.dataDir.c_str());
        return ExitNoDisplay;
    }

    InitSound();
    PlayStream("mirel_lune.ogg");
    SetVolumeAll(150);

    if (options.skipLauncher) {
        DemoSettings = DemoSettingsRecord{};
        LauncherState = LauncherLaunch;
    } else {
        launcher.OpenLauncher();
        launcher.RunMessageLoop();
        launcher.CloseLauncher();
    }
    launcher.FreeLauncherBitmaps();

    int code = ExitOk;
    if (LauncherState == LauncherLaunch) {
        ApplyOptionsToSettings(options);
        code = RunDemo(options);
    }
    CloseSound();
    platform::QuitVideo();

    if (code == ExitOk && ScreenshotsFailed()) code = ExitScreenshotFailed;
    if (PendingScreenshots() > 0)
        std::fprintf(stderr, "mirelune: %d screenshot(s) not taken: the show never reached them\n",
                     PendingScreenshots());
    return code;
}

int RunDemo(const RunOptions& options) {
    if (options.dataDir.empty()) {
        UnscrambleContainer("mirel.mrv", "mirel.tmp");
        ExtractContainer("mirel.tmp");
        // The loaders read "base/..." from the unpacked tree.
        EnterUnpackFolder();
    }

    switch (StartDemo()) {
        case StartResult::NoWindow:
            return ExitOk;
        case StartResult::GLMissing:
            EndDemo();
            return ExitNoDisplay;
        case StartResult::Started:
            break;
    }
    PlayDemo(options);
    EndDemo();
    return ExitOk;
}

StartResult StartDemo() {
    SetShowPosition(0, nullptr);
    if (!CreateGLWindow("Demo", DemoSettings.width, DemoSettings.height, DemoSettings.fullscreen))
        return StartResult::NoWindow;
    InitEngineDefaults();
    bool extensions = InitGL();
    g_abortFlag = false;
    g_showRunning = false;
    BuildFonts();
    CreateLoadingConsole();

    // The scenes need a pixel format, multitexturing, the combine texture
    // environment and the fog coordinate; without them the show ends here,
    // through the normal teardown. (A refused display mode was reported and
    // the show goes on in a window.)
    if (!platform::HasContext(GLWindowHandle())) return StartResult::GLMissing;
    if (!extensions) {
        ShowGLWindowMessage("Error",
                            "Zub Error (InitGL) : the extensions GL_ARB_multitexture and "
                            "GL_EXT_texture_env_combine are required !");
        return StartResult::GLMissing;
    }
    if (!ext::glFogCoordfEXT) return StartResult::GLMissing;
    return StartResult::Started;
}

void PlayDemo(const RunOptions& options) {
    LoadDemo();
    PlayStream("music.wma");
    SetVolumeAll(255);
    RunStoryboard(options.scene);
    StopStream();
    FreeDemo();
}

void EndDemo() {
    DestroyLoadingConsole();
    DeleteFonts();
    DestroyGLWindow();
}
