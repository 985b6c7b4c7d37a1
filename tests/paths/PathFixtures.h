// Shared helpers of the camera and path tests: text files in a scratch
// folder and the messages the loaders report.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "math/CVector.h"

namespace pathfix {

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    std::string File(const std::string& name) const { return (root_ / name).string(); }
    // Writes the text as it is and returns the file's path.
    std::string Write(const std::string& name, const std::string& text) const;

private:
    std::filesystem::path root_;
};

// Records every message shown while it lives; message boxes never block.
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    const std::vector<std::pair<std::string, std::string>>& Messages() const;
    void Clear();
};

// Number of whitespace-separated tokens in a text.
int CountTokens(const std::string& text);

}  // namespace pathfix
