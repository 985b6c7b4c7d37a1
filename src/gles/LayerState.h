// The GL 1.x state the layer keeps for OpenGL ES 3, one plain struct per
// concern, grouped the way glPushAttrib saves it. What ES has itself (blend,
// depth, cull, scissor, viewport, bindings) is kept here too, so that a
// query or a popped attribute group never has to ask the driver.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gles/EsFunctions.h"
#include "gles/Matrices.h"

namespace gles {

constexpr int kTextureUnits = 2;

// GL_CURRENT_BIT: the values the next vertex takes.
struct CurrentValues {
    float colour[4] = {1, 1, 1, 1};
    float normal[3] = {0, 0, 1};
    float texCoord[kTextureUnits][2] = {};
    float fogCoord = 0.0f;
    float rasterPos[4] = {0, 0, 0, 1};  // window coordinates
    bool rasterValid = true;
};

// GL_ENABLE_BIT: the switches the layer's shaders or ES act on.
struct Switches {
    bool depthTest = false, blend = false, cullFace = false, scissorTest = false;
    bool fog = false, lighting = false, light0 = false, alphaTest = false;
    bool texture2D[kTextureUnits] = {};
    bool texGenS[kTextureUnits] = {}, texGenT[kTextureUnits] = {};
    bool fragmentProgram = false;
};

// GL_FOG_BIT (and the fog coordinate's source, which the layer keeps with it).
struct FogState {
    GLenum mode = GL_EXP;
    float start = 0.0f, end = 1.0f, density = 1.0f;
    float colour[4] = {0, 0, 0, 0};
    GLenum source = GL_FRAGMENT_DEPTH_EXT;
};

// GL_LIGHTING_BIT: light 0, the scene's ambient light and the default
// material the engine draws with (it never sets one).
struct LightingState {
    float ambient[4] = {0, 0, 0, 1};
    float diffuse[4] = {1, 1, 1, 1};
    float position[4] = {0, 0, 1, 0};  // in eye coordinates, as given times the modelview then
    float sceneAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    float materialAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    float materialDiffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    GLenum shadeModel = GL_SMOOTH;
};

// GL_TEXTURE_BIT: per unit, what is bound and how it is applied.
struct TextureUnit {
    GLuint bound = 0;
    GLenum envMode = GL_MODULATE;
    GLenum genModeS = GL_EYE_LINEAR, genModeT = GL_EYE_LINEAR;
};
struct TextureState {
    TextureUnit units[kTextureUnits];
    int active = 0;
};

// GL_COLOR_BUFFER_BIT
struct ColourBufferState {
    GLenum blendSource = GL_ONE, blendDestination = GL_ZERO;
    GLenum alphaFunc = GL_ALWAYS;
    float alphaRef = 0.0f;
    bool colourMask[4] = {true, true, true, true};
    float clearColour[4] = {0, 0, 0, 0};
    GLenum drawBuffer = GL_BACK;
};

// GL_DEPTH_BUFFER_BIT
struct DepthState {
    GLenum func = GL_LESS;
    bool mask = true;
    float clear = 1.0f;
};

// GL_VIEWPORT_BIT, GL_SCISSOR_BIT, GL_POLYGON_BIT, GL_LINE_BIT, GL_LIST_BIT,
// GL_TRANSFORM_BIT
struct ViewportState {
    GLint box[4] = {0, 0, 0, 0};
    float depthRange[2] = {0.0f, 1.0f};
};
struct ScissorState {
    GLint box[4] = {0, 0, 0, 0};
};
struct PolygonState {
    GLenum cullFace = GL_BACK, frontFace = GL_CCW;
};
struct LineState {
    float width = 1.0f;
};
struct ListBaseState {
    GLuint base = 0;
};
struct TransformState {
    GLenum matrixMode = GL_MODELVIEW;
};

// Everything glPushAttrib can save.
struct AttribState {
    CurrentValues current;
    Switches switches;
    FogState fog;
    LightingState lighting;
    TextureState texture;
    ColourBufferState colourBuffer;
    DepthState depth;
    ViewportState viewport;
    ScissorState scissor;
    PolygonState polygon;
    LineState line;
    ListBaseState list;
    TransformState transform;
};

// GL_CLIENT_PIXEL_STORE_BIT
struct PixelStore {
    GLint packAlignment = 4, packRowLength = 0, packSkipRows = 0, packSkipPixels = 0;
    GLint unpackAlignment = 4, unpackRowLength = 0, unpackSkipRows = 0, unpackSkipPixels = 0;
};

// The matrix stacks (the top is the current matrix).
struct MatrixStacks {
    std::vector<Matrix> modelview{IdentityMatrix()};
    std::vector<Matrix> projection{IdentityMatrix()};
    std::vector<Matrix> texture[kTextureUnits]{{IdentityMatrix()}, {IdentityMatrix()}};
};

// What the layer knows of a texture name: ES 3.0 cannot tell a texture's size.
struct TextureInfo {
    GLsizei width = 0, height = 0;
    GLenum baseFormat = GL_RGBA;   // of level 0: GL_RGB, GL_RGBA, GL_LUMINANCE, ...
    GLint internalFormat = GL_RGBA;  // as the engine gave it
};

// A display list: its commands, each a call as the engine made it.
struct DisplayList {
    std::vector<std::function<void()>> commands;
};
struct DisplayLists {
    std::map<GLuint, DisplayList> lists;
    GLuint compiling = 0;        // the list being made, 0 when none
    bool executing = true;       // GL_COMPILE_AND_EXECUTE, or no list being made
    int replaying = 0;           // depth of glCallLists being run
    DisplayList pending;
    GLuint nextName = 1;
};

// The ARB fragment programs, held as GLSL ES.
struct FragmentPrograms {
    struct Program {
        std::string glsl;      // empty until loaded
    };
    std::map<GLuint, Program> programs;
    GLuint bound = 0;
    GLuint nextName = 1;
    GLint errorPosition = -1;
};

}  // namespace gles
