#include "content/Music.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <system_error>
#include <thread>

#include "music/AudioEncoder.h"

namespace content {

namespace music {

std::vector<uint8_t> EncodeMusic(const std::vector<float>& interleaved, const std::string& format) {
    namespace fs = std::filesystem;
    // The encoder writes files. A thread encodes one file at a time, so the
    // process and thread make the name unique even when several run at once.
    std::error_code ec;
    const fs::path dir = fs::temp_directory_path(ec);
    if (ec) return {};
    const size_t thread = std::hash<std::thread::id>{}(std::this_thread::get_id());
    const fs::path path = dir / ("mirelune-encode-" + std::to_string(getpid()) + "-" +
                                 std::to_string(thread) + "." + format);
    std::vector<uint8_t> bytes;
    if (EncodeAudioFile(path.string(), format, kSampleRate, 2, interleaved.data(),
                        static_cast<int64_t>(interleaved.size() / 2))) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    fs::remove(path, ec);
    return bytes;
}

}  // namespace music

namespace {

std::vector<PackFile> MakeMusic(const char* name, const char* format, music::Score (*compose)()) {
    std::vector<uint8_t> bytes = music::EncodeMusic(music::RenderScore(compose()), format);
    if (bytes.empty()) {
        std::fprintf(stderr, "mirelune-data: cannot encode %s\n", name);
        return {};
    }
    return {{name, std::move(bytes)}};
}

std::vector<PackFile> LauncherMusic() { return MakeMusic(kLauncherMusicFile, "ogg", music::LauncherScore); }
std::vector<PackFile> ShowMusic() { return MakeMusic(kShowMusicFile, "wma", music::ShowScore); }

}  // namespace

std::vector<ModelJob> MusicJobs() {
    // The soundtrack first: it is the longest job of the pack.
    return {{kShowMusicFile, ShowMusic}, {kLauncherMusicFile, LauncherMusic}};
}

}  // namespace content
