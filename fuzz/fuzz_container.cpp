// The data container on any bytes, the way the show opens it: the settings
// file beside it, the unscrambling, then every entry extracted into a folder.
// Nothing may be written outside that folder, and it must delete whole.
#include <cstdlib>
#include <filesystem>

#include "FuzzSupport.h"
#include "launcher/Container.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    unsetenv("MIRELUNE_CONTAINER_PASSWORD");
    unsetenv("MIRELUNE_CONTAINER_SCRAMBLE");
    fuzz::EnterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFiles(data, size, {"c/mirel.mrv", "c/mirel.cfg"});
    const ContainerSettings settings = LoadContainerSettings("c/mirel.mrv");
    fs::create_directories("u/out");
    if (!UnscrambleFile("c/mirel.mrv", "u/mirel.tmp", settings.scramble)) std::abort();
    ExtractArchive("u/mirel.tmp", settings.password, "u/out");

    // Only the two files and the two folders outside "u/out".
    for (const auto& item : fs::recursive_directory_iterator(".")) {
        const fs::path p = item.path().lexically_normal();
        if (p == "c" || p == "u" || p == "c/mirel.mrv" || p == "c/mirel.cfg" ||
            p == "u/mirel.tmp") {
            continue;
        }
        const auto inside = p.lexically_relative("u/out");
        if (inside.empty() || *inside.begin() == "..") std::abort();
        if (item.is_symlink()) std::abort();
    }
    DeleteTree("u");
    if (fs::exists("u")) std::abort();
    return 0;
}
