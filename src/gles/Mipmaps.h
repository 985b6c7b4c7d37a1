// gluBuild2DMipmaps on the CPU: the pictures libGLU 9.0 hands to
// glTexImage2D level by level for an unsigned-byte picture, byte for byte,
// so that the layer's textures are those of the desktop path.
#pragma once

#include <cstdint>
#include <vector>

#include <GL/gl.h>

namespace gles {

// One level as GL stores it: rows bottom-up, tightly packed (no row padding),
// 1 to 4 bytes a pixel by the format.
struct MipmapLevel {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// What gluBuild2DMipmaps(GL_TEXTURE_2D, internalFormat, width, height,
// format, GL_UNSIGNED_BYTE, pixels) uploads, levels 0 to 1x1, when pixels is
// read with the given GL_UNPACK_ALIGNMENT (row length and skips 0) and the
// driver's largest texture is maxTextureSize. Formats: GL_RGB, GL_RGBA,
// GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_ALPHA. Empty for anything else, a
// size below 1 or null pixels.
std::vector<MipmapLevel> BuildMipmapLevels(GLenum format, int width, int height, const uint8_t* pixels,
                                           int unpackAlignment, int maxTextureSize);

}  // namespace gles
