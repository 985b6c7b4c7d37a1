/*
 * Gives tests a scratch folder to write in and a record of the messages shown meanwhile. The
 * observer is a plain function that carries no object, so all recorders share one file-level list:
 * creating another one empties it for those already alive.
 */
#include "support/TestFiles.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

#include "platform/Platform.h"

namespace testsupport {

TempDir::TempDir(const std::string& label) {
    // mkdtemp replaces the six X characters in place, so it needs a writable string of our own,
    // and that string holds the real path only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / ("mirelune-" + label + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch folder for " + label);
    root_ = pattern;
}

TempDir::~TempDir() {
    // With an error code given, remove_all reports a failure there instead of throwing out of the
    // destructor.
    std::error_code error;
    std::filesystem::remove_all(root_, error);
}

std::string TempDir::Write(const std::string& name, std::string_view text) const {
    const std::filesystem::path path = root_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return path.string();
}

std::string TempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    return Write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

namespace {
std::vector<std::pair<std::string, std::string>> g_messages;

void Record(const char* caption, const char* text) { g_messages.emplace_back(caption, text); }
}  // namespace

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

}  // namespace testsupport
