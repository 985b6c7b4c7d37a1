#include "particles/ParticleFixtures.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <fstream>

#include "platform/Platform.h"
#include "textures/JpegWriter.h"

namespace partfix {

namespace {
std::vector<std::pair<std::string, std::string>> g_messages;

void Record(const char* caption, const char* text) { g_messages.emplace_back(caption, text); }
}  // namespace

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    root_ = std::filesystem::temp_directory_path() /
            ("mirelune-particles-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
}

TempDir::~TempDir() {
    std::error_code error;
    std::filesystem::remove_all(root_, error);
}

std::string TempDir::Write(const std::string& name, const std::string& text) const {
    const std::string path = File(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return path;
}

std::string TempDir::WhiteSprite() const {
    const std::string path = File("white.jpg");
    const std::vector<uint8_t> pixels(8 * 8 * 3, 255);
    WriteJpeg(path, 8, 8, 3, pixels.data());
    return path;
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

PstDefinition PlainDefinition(const std::string& texture) {
    PstDefinition d;
    d.capacity = 100;
    d.emissionRate = 10.0f;
    d.lifetime = 1.0f;
    d.startSize = 1.0f;
    d.texture = texture;
    d.colour = CVector(1.0f, 1.0f, 1.0f);
    d.startAlpha = 1.0f;
    d.endAlpha = 1.0f;
    return d;
}

std::unique_ptr<CPart_System> MakeSystem(const TempDir& dir, const PstDefinition& definition) {
    static int serial = 0;
    const std::string path = dir.File("system" + std::to_string(serial++) + ".pst");
    if (!WritePstFile(path, definition)) return nullptr;
    return std::make_unique<CPart_System>(path.c_str());
}

}  // namespace partfix
