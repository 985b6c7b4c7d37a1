// Helpers many tests share: a scratch folder for the files a test writes,
// and a recorder of the messages the program shows meanwhile.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

// A fresh folder of its own under the system's temporary folder (named
// "mirelune-LABEL-" and a unique suffix), removed with everything in it.
class TempDir {
public:
    explicit TempDir(const std::string& label = "test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    std::string Path() const { return root_.string(); }
    std::string File(const std::string& name) const { return (root_ / name).string(); }
    // Writes the text or bytes as they are (folders made on the way) and
    // returns the file's path.
    std::string Write(const std::string& name, std::string_view text) const;
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;

private:
    std::filesystem::path root_;
};

// Every message shown while the recorder lives, as (caption, text); message
// boxes never block meanwhile.
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    const std::vector<std::pair<std::string, std::string>>& Messages() const;
    void Clear();
};

}  // namespace testsupport
