// The names a recording is asked for by: the containers its file name
// picks and the encoder presets the command line takes. Apart from the
// writer itself, so that a build without the encoders (the browser's) still
// knows and refuses them by the same names.
#include <cctype>

#include "display/MovieWriter.h"

namespace {

std::string LowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace

const char* const kVideoPresets[10] = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                       "medium",    "slow",      "slower",   "veryslow", "placebo"};

bool IsVideoPreset(const std::string& name) {
    for (const char* preset : kVideoPresets)
        if (name == preset) return true;
    return false;
}

const char* MovieContainerFor(const std::string& path) {
    const std::string ext = LowerExtension(path);
    if (ext == "mp4") return "mp4";
    if (ext == "mkv") return "matroska";
    return nullptr;
}
