// Takes the web data pack from the page (mirelune_take_pack, called by
// web/main.js once the download is done and before callMain).
#include "platform/web/WebData.h"

#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace platform {
namespace {

archive::WebPack g_pack;  // what the page handed over, kept for the whole run

bool WriteFileTo(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

const archive::WebPack& WebDataPack() { return g_pack; }

}  // namespace platform

// The pack's bytes (malloc'd by the page, freed here) go into the data
// folder `folder` of the in-memory file system. 0 on success, else 1 with
// the reason on stderr.
extern "C" EMSCRIPTEN_KEEPALIVE int mirelune_take_pack(uint8_t* data, int size, const char* folder) {
    std::string error;
    const bool read = size >= 0 && archive::ReadWebPack(data, static_cast<size_t>(size), platform::g_pack, error);
    std::free(data);
    if (!read) {
        std::fprintf(stderr, "mirelune: the data pack is damaged: %s\n", error.c_str());
        return 1;
    }
    for (archive::WebPackFile& file : platform::g_pack.files) {
        if (!platform::WriteFileTo(std::filesystem::path(folder) / file.path, file.bytes)) {
            std::fprintf(stderr, "mirelune: cannot write %s to %s\n", file.path.c_str(), folder);
            return 1;
        }
        file.bytes = {};  // the file system holds them now
    }
    return 0;
}
