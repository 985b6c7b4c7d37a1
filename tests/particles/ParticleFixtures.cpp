/*
 * Prepares the files that particle tests load: a sprite, a definition that names it, and a system
 * read back from that definition on disk.
 */
#include "particles/ParticleFixtures.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <fstream>

#include "platform/Platform.h"
#include "textures/JpegWriter.h"

namespace partfix {

std::string WhiteSprite(const TempDir& dir) {
    const std::string path = dir.File("white.jpg");
    // Three bytes per pixel, all at full value, so the sprite does not tint the particle colours.
    const std::vector<uint8_t> pixels(8 * 8 * 3, 255);
    WriteJpeg(path, 8, 8, 3, pixels.data());
    return path;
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
    // The running number keeps systems made in the same folder from overwriting each other's file.
    static int serial = 0;
    const std::string path = dir.File("system" + std::to_string(serial++) + ".pst");
    if (!WritePstFile(path, definition)) return nullptr;
    return std::make_unique<CPart_System>(path.c_str());
}

}  // namespace partfix
