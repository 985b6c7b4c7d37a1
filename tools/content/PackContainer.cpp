/*
 * Packs the base tree into one archive in memory and returns it with a text file of the settings
 * needed to open it.
 */
#include "content/PackContainer.h"

#include <string>

#include "archive/RarWriter.h"

namespace content {

ContainerSettings PackContainerSettings() {
    ContainerSettings settings;
    settings.password = "lunaire7";
    settings.scramble = 0x4D;
    return settings;
}

std::vector<PackFile> MakeContainerFiles(const std::vector<PackFile>& files) {
    const ContainerSettings settings = PackContainerSettings();
    archive::RarWriter writer(settings.password);
    for (const PackFile& f : files)
        if (f.path.rfind("base/", 0) == 0) writer.AddFile(f.path, f.bytes);
    std::vector<uint8_t> container = writer.Build();
    // Scrambling covers the finished archive, headers included, so a reader has to undo it before
    // parsing or decrypting anything.
    archive::ScrambleBytes(container, settings.scramble);

    std::string text = "password=" + settings.password +
                       "\nscramble=" + std::to_string(int{settings.scramble}) + "\n";
    return {{kContainerFile, std::move(container)},
            {kContainerSettingsFile, std::vector<uint8_t>(text.begin(), text.end())}};
}

}  // namespace content
