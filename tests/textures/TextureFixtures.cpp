/*
 * Copies level 0 of the texture bound to GL_TEXTURE_2D into memory, in a buffer sized from the
 * width and height GL reports.
 */
#include "textures/TextureFixtures.h"

#include <fstream>

#include "platform/Platform.h"

namespace texfix {

TexLevel ReadBoundTexture(GLenum format, int components) {
    TexLevel level;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &level.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &level.height);
    level.pixels.resize(static_cast<size_t>(level.width) * level.height * components);
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    // Alignment 1 stops GL padding rows, which the buffer's size leaves no room for.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, level.pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    return level;
}

}  // namespace texfix
