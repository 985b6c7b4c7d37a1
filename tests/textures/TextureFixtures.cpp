#include "textures/TextureFixtures.h"

#include <fstream>

#include "platform/Platform.h"

namespace texfix {

namespace {
std::vector<std::pair<std::string, std::string>> g_messages;

void Record(const char* caption, const char* text) { g_messages.emplace_back(caption, text); }
}  // namespace

std::string TempDir::Write(const std::string& name, const Bytes& bytes) const {
    const std::string path = File(name);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

MessageRecorder::MessageRecorder() {
    g_messages.clear();
    platform::SetInteractiveMessages(false);  // never block a test
    platform::SetMessageObserver(Record);
}

MessageRecorder::~MessageRecorder() { platform::SetMessageObserver(nullptr); }

const std::vector<std::pair<std::string, std::string>>& MessageRecorder::Messages() const {
    return g_messages;
}

TexLevel ReadBoundTexture(GLenum format, int components) {
    TexLevel level;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &level.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &level.height);
    level.pixels.resize(static_cast<size_t>(level.width) * level.height * components);
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, level.pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    return level;
}

}  // namespace texfix
