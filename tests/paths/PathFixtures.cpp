#include "paths/PathFixtures.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "platform/Platform.h"

namespace pathfix {

namespace {
std::vector<std::pair<std::string, std::string>> g_messages;

void Record(const char* caption, const char* text) { g_messages.emplace_back(caption, text); }
}  // namespace

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "paths-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch folder");
    root_ = pattern;
}

TempDir::~TempDir() {
    std::error_code error;
    std::filesystem::remove_all(root_, error);
}

std::string TempDir::Write(const std::string& name, const std::string& text) const {
    const std::filesystem::path path = root_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return path.string();
}

MessageRecorder::MessageRecorder() {
    g_messages.clear();
    platform::SetInteractiveMessages(false);
    platform::SetMessageObserver(Record);
}

MessageRecorder::~MessageRecorder() { platform::SetMessageObserver(nullptr); }

const std::vector<std::pair<std::string, std::string>>& MessageRecorder::Messages() const {
    return g_messages;
}

void MessageRecorder::Clear() { g_messages.clear(); }

int CountTokens(const std::string& text) {
    int count = 0;
    bool inToken = false;
    for (char c : text) {
        const bool space = std::isspace(static_cast<unsigned char>(c)) != 0;
        if (!space && !inToken) ++count;
        inToken = !space;
    }
    return count;
}

}  // namespace pathfix
