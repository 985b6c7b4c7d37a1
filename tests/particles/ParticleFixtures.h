// Shared helpers of the particle tests: files in a scratch folder, the
// messages the system reports, a plain white sprite and ready-made systems.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "particles/CPart_System.h"
#include "particles/PstFile.h"

namespace partfix {

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string File(const std::string& name) const { return (root_ / name).string(); }
    // Writes the text as it is and returns the file's path.
    std::string Write(const std::string& name, const std::string& text) const;
    // An 8 x 8 white JPEG; returns its path.
    std::string WhiteSprite() const;

private:
    std::filesystem::path root_;
};

// Records every message shown while it lives; message boxes never block.
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    const std::vector<std::pair<std::string, std::string>>& Messages() const;
};

// A still, white system: pool 100, 10 a second, life 1, size 1, colour
// (1, 1, 1), alpha 1 throughout, every option off, the given sprite.
PstDefinition PlainDefinition(const std::string& texture);

// Writes the definition into the folder and loads a system from it.
std::unique_ptr<CPart_System> MakeSystem(const TempDir& dir, const PstDefinition& definition);

}  // namespace partfix
