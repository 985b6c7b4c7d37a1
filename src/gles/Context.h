// The layer's context: the GL 1.x state of one ES context, the ES objects
// the layer draws with, and the internal calls its entry points share.
// Like GL's own current context, there is one current layer context, set
// up by StartLayer when the platform has made its ES context current.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gles/LayerState.h"
#include "gles/Shaders.h"

namespace gles {

// One vertex as the immediate mode hands it over.
struct Vertex {
    float position[4];
    float colour[4];
    float normal[3];
    float texCoord0[2];
    float texCoord1[2];
    float fogCoord;
    float offset[2];  // pixels, for the corners of wide lines
};

// The vertex buffer's store: a megabyte, as Mesa's own immediate mode takes.
constexpr size_t kStreamBytes = size_t{1} << 20;

struct LayerContext {
    EsFunctions es;
    AttribState state;
    std::vector<std::pair<GLbitfield, AttribState>> attribStack;
    PixelStore pixelStore;
    std::vector<PixelStore> clientStack;
    MatrixStacks matrices;
    std::map<GLuint, TextureInfo> textures;
    DisplayLists lists;
    FragmentPrograms programs;
    ShaderCache shaders;

    // glBegin .. glEnd
    GLenum primitive = 0;
    bool inBegin = false;
    std::vector<Vertex> vertices;
    std::vector<Vertex> expanded;

    // ES objects of the layer's own
    GLuint vertexArray = 0, vertexBuffer = 0, readFramebuffer = 0, pixelTexture = 0;
    size_t vertexBufferSize = 0, streamUsed = 0;  // bytes: the store's, and those drawn from
    GLuint programInUse = 0;
    GLuint drawFramebufferBinding = 0, readFramebufferBinding = 0;

    float maxLineWidth = 1.0f;  // the widest line ES draws itself; wider ones are quads
    float esMaxLineWidth = 1.0f;  // the widest the context can draw
    GLenum error = GL_NO_ERROR;
    uint64_t serial = 1;         // bumped by every change a program's uniforms follow
    uint64_t matrixSerial = 1;   // bumped by every change of a matrix
    uint64_t mvpSerial = 0;
    Matrix mvp;
    std::string version, extensions;
};

LayerContext& Current();
void SetError(GLenum error);
void Changed();  // something a program's uniforms follow
Matrix& CurrentMatrix();
void ApplyEsState();  // hands every piece of ES state the layer keeps to ES
void ApplyPixelStore();
// Draws `vertices` (already in ES primitives) with the program for the
// current state, or with the texture-only one for glDrawPixels.
// `more` adds shader switches to those of the state (kUnclampedColour).
void DrawVertices(GLenum mode, const Vertex* vertices, size_t count, bool textureOnly = false, uint32_t more = 0);
const Matrix& ModelviewProjection();

// Texture upload as GL 1.x takes it (any base format, unsigned bytes or
// ints, the unpack store), to ES in the texture's own base format.
void TexImage(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
              GLenum format, GLenum type, const void* pixels, bool tightBytes = false);

}  // namespace gles
