// The whole stand-in data set: every file the show and its launcher read,
// made in memory from code and fixed seeds, then written under one folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace content {

struct PackFile {
    std::string path;            // relative, '/' separated (e.g. "base/picts/screen.jpg")
    std::vector<uint8_t> bytes;
};

struct PackOptions {
    std::string fontDirectory;   // where the Liberation faces are
    int threads = 2;             // pictures made at the same time
    std::vector<std::string> only;  // when not empty: just the files whose path contains one of these
};

// The font folder found when the generator was configured.
std::string DefaultFontDirectory();

// The TrueType faces the pack needs that the folder lacks (empty: all there).
std::vector<std::string> MissingFonts(const std::string& fontDirectory);

// Every file of the data set, sorted by path. The same options give the same
// bytes, whatever the thread count.
std::vector<PackFile> BuildPack(const PackOptions& options);

// Writes the files under `directory`, creating folders as needed. False with
// a reason when a file cannot be written.
bool WritePack(const std::string& directory, const std::vector<PackFile>& files, std::string& error);

}  // namespace content
