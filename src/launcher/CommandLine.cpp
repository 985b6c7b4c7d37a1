/*
 * Turns argv into a RunOptions and holds the help text. ParseCommandLine goes through the
 * arguments once, checking each value as it meets it through the small parsers above it, and looks
 * at combinations of options only after the loop, so their order on the command line does not
 * matter there. The first thing found wrong ends the parse with Error and a reason in `error`, and
 * `options` may be partly filled by then. What the user left out keeps its unset value, apart from
 * the few settings that another option implies.
 */
#include "launcher/CommandLine.h"

#include <charconv>
#include <filesystem>

#include "display/MovieWriter.h"

namespace {

// Succeeds only when the whole text is one decimal number: "12x" stops at the x, so ptr is not
// last, and a leading space or '+' is refused too. On "12x" `out` has already become 12, so
// callers parse into a local and copy it after the check.
bool ParseInt(const std::string& text, int& out) {
    const char* first = text.data();
    const char* last = first + text.size();
    auto [ptr, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && ptr == last && !text.empty();
}

// Same whole-text rule as ParseInt. from_chars ignores the locale, so the decimal point is a '.'
// on every machine: "12.5" passes, while "12,5" stops at the comma and is refused.
bool ParseFloat(const std::string& text, float& out) {
    const char* first = text.data();
    const char* last = first + text.size();
    auto [ptr, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && ptr == last && !text.empty();
}

// Splits at the first lower-case x: "800x600" gives 800 and 600, while "800x600x2" leaves "600x2"
// for the height, which ParseInt refuses. Both sides must lie in 1..16384. As w and h may be
// written even when the result is false, the caller passes locals.
bool ParseSize(const std::string& text, int& w, int& h) {
    size_t x = text.find('x');
    if (x == std::string::npos) return false;
    return ParseInt(text.substr(0, x), w) && ParseInt(text.substr(x + 1), h) && w > 0 &&
           h > 0 && w <= 16384 && h <= 16384;
}

// S:T:FILE, where FILE may itself contain colons.
bool ParseScreenshot(const std::string& text, ScreenshotRequest& out) {
    // Only the first two colons separate. In "3:12.5:a:b.png" they are at 1 and 6, so the scene is
    // "3", the time is the 4 characters from 2, "12.5", and the file is "a:b.png".
    size_t a = text.find(':');
    if (a == std::string::npos) return false;
    size_t b = text.find(':', a + 1);
    if (b == std::string::npos) return false;
    int scene = 0;
    float time = 0;
    if (!ParseInt(text.substr(0, a), scene) || scene < 0 || scene > 11) return false;
    if (!ParseFloat(text.substr(a + 1, b - a - 1), time) || time < 0) return false;
    std::string file = text.substr(b + 1);
    if (file.empty()) return false;
    // `out` is touched only from here on, once all three parts have passed.
    out.scene = scene;
    out.time = time;
    // Made absolute now: the run may change its working directory.
    out.path = std::filesystem::absolute(file).string();
    return true;
}

}  // namespace

// One string constant, so the pointer stays valid for the whole run and nobody frees it. The
// ranges and defaults in it are plain text: a changed limit in ParseCommandLine has to be changed
// here by hand as well.
const char* UsageText() {
    return "Usage: mirelune [options]\n"
           "With no options the launcher asks for the screen settings.\n"
           "  --skip-launcher       start at once with the default settings\n"
           "  --windowed            play in a window\n"
           "  --fullscreen          play fullscreen (switches the display mode)\n"
           "  --desktop             play fullscreen at the desktop's own resolution\n"
           "                        (no mode change), the 4:3 picture centred in it\n"
           "  --stretch             fill a window of any shape instead of keeping the\n"
           "                        4:3 picture with black bars beside or above it\n"
           "  --size WxH            screen size (default 800x600)\n"
           "  --bits 16|32          colour depth (default 16)\n"
           "  --design on|off       film look: grain, scratches, vignette, captions\n"
           "  --headless            no window on screen, no sound device\n"
           "                        (implies --skip-launcher and --windowed)\n"
           "  --fixed-fps N         every frame advances time by exactly 1/N s\n"
           "  --screenshot S:T:FILE PNG (JPEG for a .jpg name) of the first frame of\n"
           "                        scene S at time >= T (scene 0 is start-up and\n"
           "                        loading); repeatable\n"
           "  --scene N             play only scene N (1..11)\n"
           "  --data DIR            play from an unpacked data tree\n"
           "  --record FILE         record the show, from the first scene on, to a video\n"
           "                        file: .mp4 (H.264, AAC) or .mkv (H.264, Vorbis),\n"
           "                        at the --fixed-fps rate (default 30)\n"
           "  --record-loading      also record the start-up and the loading console\n"
           "  --crf Q               the recording's H.264 quality, 0 (lossless) to 51;\n"
           "                        lower is better and larger (default 20)\n"
           "  --preset P            the x264 preset, ultrafast to placebo: slower\n"
           "                        makes smaller files of the same quality\n"
           "                        (default veryfast)\n"
           "  --supersample N       draw every frame at N (2 to 4) times the size and\n"
           "                        filter it down: smoother edges in screenshots and\n"
           "                        recordings, at N x N times the drawing\n"
           "  --bench               play on the wall clock and print the load time by\n"
           "                        kind of asset and each scene's frame times\n"
           "  --bench-json FILE     --bench, with the figures also written as JSON\n"
           "  --help                show this text\n"
           "  --version             show the version\n"
           "Without --data the data set (mirel.mrv and what goes with it) is the first\n"
           "found in: the working directory; the program's folder; its data folder;\n"
           "../share/mirelune from the program's folder; $XDG_DATA_HOME/mirelune\n"
           "(~/.local/share/mirelune); each $XDG_DATA_DIRS/mirelune\n"
           "(/usr/local/share, /usr/share). The run takes place in that folder.\n";
}

// A repeated option overrides its earlier value, except --screenshot, which adds another request.
// --help and --version do not stop the parse, so a bad argument after them still gives Error.
ParseStatus ParseCommandLine(int argc, const char* const* argv, RunOptions& options,
                             std::string& error) {
    // Takes the next argument as the value and moves the loop's own index past it, so that the
    // value is not read as an option afterwards. It takes whatever stands there: in "--size
    // --bits" the value is "--bits", which ParseSize then refuses.
    auto needValue = [&](int& i, const std::string& name, std::string& value) {
        if (i + 1 >= argc) {
            error = name + " needs a value";
            return false;
        }
        value = argv[++i];
        return true;
    };

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--skip-launcher") {
            options.skipLauncher = true;
        } else if (arg == "--windowed") {
            // The three screen options each set both fields, so the last one given wins
            // completely: "--desktop --windowed" ends with both false, with no trace of the
            // desktop mode.
            options.fullscreen = false;
            options.desktop = false;
        } else if (arg == "--fullscreen") {
            options.fullscreen = true;
            options.desktop = false;
        } else if (arg == "--desktop") {
            options.fullscreen = true;
            options.desktop = true;
        } else if (arg == "--stretch") {
            options.stretch = true;
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--size") {
            if (!needValue(i, arg, value)) return ParseStatus::Error;
            int w = 0, h = 0;
            if (!ParseSize(value, w, h)) {
                error = "--size takes WIDTHxHEIGHT, for example 800x600, not '" + value + "'";
                return ParseStatus::Error;
            }
            options.width = w;
            options.height = h;
        } else if (arg == "--bits") {
            if (!needValue(i, arg, value)) return ParseStatus::Error;
            int bits = 0;
            if (!ParseInt(value, bits) || (bits != 16 && bits != 32)) {
                error = "--bits takes 16 or 32, not '" + value + "'";
                return ParseStatus::Error;
            }
            options.colorBits = bits;
        } else if (arg == "--design") {
            if (!needValue(i, arg, value)) return ParseStatus::Error;
            if (value != "on" && value != "off") {
                error = "--design takes on or off, not '" + value + "'";
                return ParseStatus::Error;
            }
            options.design = value == "on";
        } else if (arg == "--fixed-fps") {
            if (!needValue(i, arg, value)) return ParseStatus::Error;
            int fps = 0;
            // 0 must be refused here, because a fixedFps of 0 stands for the wall clock.
            if (!ParseInt(value, fps) || fps < 1 || fps > 1000) {
                error = "--fixed-fps takes a frame rate from 1 to 1000, not '" + value + "'";
                return ParseStatus::Error;
            }
            options.fixedFps = fps;
        } else if (arg == "--screenshot") {
            if (!needValue(i, arg, value)) return ParseStatus::Error;
            ScreenshotRequest request;
            if (!ParseScreenshot(value, request)) {
                error = "--screenshot takes SCENE:TIME:FILE with SCENE 0..11 and TIME >= 0, not '" +
                        value + "'";
                return ParseStatus::Error;
            }
            options.screenshots.push_back(request);
        } else if (arg == "--scene") {
            if (!needValue(i, arg, value)) return ParseStatus::Error;
            int scene = 0;
            // 0 is refused, unlike in --screenshot: in RunOptions a scene of 0 means the whole
            // show.
            if (!ParseInt(value, scene) || scene < 1 || scene > 11) {
                error = "--scene takes a scene number from 1 to 11, not '" + value + "'";
                return ParseStatus::Error;
            }
            options.scene = scene;
        } else if (arg == "--data") {
            if (!needValue(i, arg, value)) return ParseStatus::Error;
            std::error_code ec;
            // With an error_code is_directory does not throw; a path that is missing or cannot be
            // examined simply counts as no directory.
            if (!std::filesystem::is_directory(value, ec)) {
                error = "--data: '" + value + "' is not a directory";
                return ParseStatus::Error;
            }
            options.dataDir = std::filesystem::absolute(value).string();
        } else if (arg == "--record") {
            if (!needValue(i, arg, value)) return ParseStatus::Error;
            if (!MovieContainerFor(value)) {
                error = "--record writes .mp4 or .mkv files, not '" + value + "'";
                return ParseStatus::Error;
            }
            // Made absolute now: the run may change its working directory.
            options.recordPath = std::filesystem::absolute(value).string();
        } else if (arg == "--record-loading") {
            options.recordLoading = true;
        } else if (arg == "--crf") {
            if (!needValue(i, arg, value)) return ParseStatus::Error;
            // Starts outside the range because 0 is a real quality here. For the same reason
            // options.crf is an optional: "--crf 0" must differ from no --crf.
            int crf = -1;
            if (!ParseInt(value, crf) || crf < 0 || crf > 51) {
                error = "--crf takes a whole number from 0 (lossless) to 51, not '" + value + "'";
                return ParseStatus::Error;
            }
            options.crf = crf;
        } else if (arg == "--preset") {
            if (!needValue(i, arg, value)) return ParseStatus::Error;
            if (!IsVideoPreset(value)) {
                std::string names;
                // The message lists the names from kVideoPresets itself, so it follows changes to
                // that table.
                for (const char* preset : kVideoPresets) names += std::string(names.empty() ? "" : ", ") + preset;
                error = "--preset takes one of " + names + ", not '" + value + "'";
                return ParseStatus::Error;
            }
            options.preset = value;
        } else if (arg == "--supersample") {
            if (!needValue(i, arg, value)) return ParseStatus::Error;
            int factor = 0;
            if (!ParseInt(value, factor) || factor < 2 || factor > 4) {
                error = "--supersample takes 2, 3 or 4, not '" + value + "'";
                return ParseStatus::Error;
            }
            options.supersample = factor;
        } else if (arg == "--bench") {
            options.bench = true;
        } else if (arg == "--bench-json") {
            if (!needValue(i, arg, value)) return ParseStatus::Error;
            // Switches the benchmark on as --bench does, so the checks after the loop cover this
            // option too.
            options.bench = true;
            // Made absolute now: the run may change its working directory.
            options.benchJson = std::filesystem::absolute(value).string();
        } else {
            error = "unknown option '" + arg + "' (try --help)";
            return ParseStatus::Error;
        }
    }
    // Only a fullscreen mode that was asked for is a conflict; an unset one becomes windowed.
    // --desktop sets fullscreen as well, so `desktop` merely picks which option the message names.
    // "--fullscreen --windowed --headless" passes, since --windowed has already replaced the
    // earlier choice.
    if (options.headless) {
        options.skipLauncher = true;
        if (options.fullscreen.value_or(false)) {
            error = options.desktop ? "--headless plays in a window; drop --desktop"
                                    : "--headless plays in a window; drop --fullscreen";
            return ParseStatus::Error;
        }
        options.fullscreen = false;
    }
    if (options.bench) {
        // The figures are of the wall clock, and of the show, not the launcher.
        if (options.fixedFps != 0) {
            error = "--bench measures the wall clock; drop --fixed-fps";
            return ParseStatus::Error;
        }
        if (!options.recordPath.empty()) {
            error = "--bench and --record do not go together: recording changes the timing";
            return ParseStatus::Error;
        }
        options.skipLauncher = true;
    }
    if (options.recordLoading && options.recordPath.empty()) {
        error = "--record-loading needs --record FILE";
        return ParseStatus::Error;
    }
    // Both tests ask whether the option was given, not what its value is, so "--crf 0" without
    // --record is an error too. When both were given, the message names --crf.
    if ((options.crf || !options.preset.empty()) && options.recordPath.empty()) {
        error = std::string(options.crf ? "--crf" : "--preset") + " needs --record FILE";
        return ParseStatus::Error;
    }
    // A recording is made at a fixed frame rate: every frame in the file is
    // one step of show time, however long it took to draw and encode.
    if (!options.recordPath.empty() && options.fixedFps == 0) options.fixedFps = 30;
    // Reached only when every check has passed, so "--help --crf 20" without --record gives Error,
    // not Exit. The caller tells help from version by the flags in `options`.
    return options.help || options.version ? ParseStatus::Exit : ParseStatus::Run;
}
