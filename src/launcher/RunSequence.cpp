#include "launcher/RunSequence.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "display/GLWindow.h"
#include "display/LoadingConsole.h"
#include "display/OffscreenPasses.h"
#include "display/Screenshots.h"
#include "display/ShowRecorder.h"
#include "launcher/Benchmark.h"
#include "launcher/Container.h"
#include "launcher/DataSearch.h"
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

bool g_benchFailed = false;  // the benchmark's JSON file could not be written

// The figures on standard output and, when asked for, as JSON.
void ReportBenchmark(const BenchReport& report, const std::string& jsonPath) {
    std::fputs(BenchTable(report).c_str(), stdout);
    std::fflush(stdout);
    if (jsonPath.empty()) return;
    FILE* f = std::fopen(jsonPath.c_str(), "w");
    const std::string json = BenchJson(report);
    const bool written = f && std::fputs(json.c_str(), f) >= 0;
    if (!(f && std::fclose(f) == 0 && written)) {
        std::fprintf(stderr, "mirelune: cannot write the benchmark to %s\n", jsonPath.c_str());
        g_benchFailed = true;
    }
}

void ApplyOptionsToSettings(const RunOptions& options) {
    if (options.width) DemoSettings.width = *options.width;
    if (options.height) DemoSettings.height = *options.height;
    if (options.colorBits) DemoSettings.colorBits = *options.colorBits;
    if (options.fullscreen) DemoSettings.fullscreen = *options.fullscreen;
    if (options.fullscreen) DemoSettings.desktop = options.desktop;
    if (options.design) DemoSettings.design = *options.design;
    if (options.stretch) DemoSettings.stretch = true;
}

}  // namespace

int DemoMain(const RunOptions& options) {
    platform::UseFixedFrameRate(options.fixedFps);
    SetSupersampleFactor(options.supersample);
    g_benchFailed = false;
    ClearScreenshots();
    for (const ScreenshotRequest& request : options.screenshots) ScheduleScreenshot(request);
    // Opened before anything runs, so a path that cannot be written ends the
    // run at once, and before the first music call, which it must follow.
    if (!options.recordPath.empty()) {
        std::string error;
        VideoQuality quality;
        if (options.crf) quality.crf = *options.crf;
        if (!options.preset.empty()) quality.preset = options.preset;
        if (!OpenRecording(options.recordPath, options.fixedFps, quality, error)) {
            std::fprintf(stderr, "mirelune: %s\n", error.c_str());
            return ExitRecordFailed;
        }
    }

    // Without --data the run finds its data set (DataSearch.h) and takes
    // place in it; from the working directory that is where it is already.
    std::string resources = options.dataDir;
    if (options.dataDir.empty()) {
        std::error_code ec;
        const std::string here = std::filesystem::current_path(ec).string();
        const std::vector<std::string> folders =
            DataSetFolders(here, ExecutableFolder(), std::getenv("XDG_DATA_HOME"),
                           std::getenv("XDG_DATA_DIRS"), std::getenv("HOME"));
        const std::string dataSet = FindDataSet(folders);
        if (dataSet.empty()) {
            std::fprintf(stderr, "mirelune: %s\n", NoDataSetMessage(folders).c_str());
            return ExitLauncherBitmapsMissing;
        }
        if (dataSet != here) {
            if (chdir(dataSet.c_str()) != 0) {
                std::fprintf(stderr, "mirelune: cannot enter %s\n", dataSet.c_str());
                return ExitNoDisplay;
            }
            resources = dataSet;  // its own launcher resources first
        }
    }

    Launcher launcher;
    if (!launcher.LoadLauncherBitmaps(LauncherResourceFolder(resources, ExecutableFolder())))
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
    FinishRecording();  // a show that never played
    CloseSound();
    platform::QuitVideo();

    if (code == ExitOk && ScreenshotsFailed()) code = ExitScreenshotFailed;
    if (code == ExitOk && RecordingFailed()) code = ExitRecordFailed;
    if (code == ExitOk && g_benchFailed) code = ExitBenchFailed;
    if (PendingScreenshots() > 0) {
        std::fprintf(stderr, "mirelune: %d screenshot(s) not taken: the show never reached them\n",
                     PendingScreenshots());
        if (code == ExitOk) code = ExitScreenshotNotTaken;
    }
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
    // The length of what plays, and where in the music it starts.
    double showSeconds = 0.0, musicStart = 0.0;
    for (int n = 1; n <= kSceneCount; ++n) {
        const double seconds = StoryboardScene(n).ScreenTime();
        if (options.scene == 0 || options.scene == n) showSeconds += seconds;
        if (n < options.scene) musicStart += seconds;
    }
    // A recording takes the console in only when asked to; otherwise it
    // starts with the first scene's first frame, where the music starts.
    if (options.recordLoading) StartRecording(showSeconds);
    BenchReport report;
    report.width = DemoSettings.width;
    report.height = DemoSettings.height;
    report.design = DemoSettings.design;
    if (options.bench) StartBenchmark(report);
    LoadDemo();
    if (options.bench) {
        const GLubyte* version = glGetString(GL_VERSION);
        report.gl = version ? reinterpret_cast<const char*>(version) : "";
        report.fillBeforeMs = MeasureFillMs();
    }
    StartRecording(showSeconds);
    PlayStream("music.wma");
    SetVolumeAll(255);
    // A single scene is recorded with the music from where it plays in the show.
    SkipRecordedMusic(musicStart);
    RunStoryboard(options.scene);
    if (options.bench) StopBenchmark();
    FinishRecording();
    StopStream();
    // Taken again with the music stopped, as the first one was.
    if (options.bench) report.fillAfterMs = MeasureFillMs();
    FreeDemo();
    if (options.bench) {
        report.peakRssMb = PeakResidentMb();
        ReportBenchmark(report, options.benchJson);
    }
}

void EndDemo() {
    DestroyLoadingConsole();
    DeleteFonts();
    DestroyGLWindow();
}
