// The fixed-function pipeline as GLSL ES 3.00: one vertex and one fragment
// source with a switch per feature, and the small family of programs built
// from them on demand, one per combination of switches the engine uses.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "gles/EsFunctions.h"

namespace gles {

// The switches a program is built for, one bit each (see kFeatures).
enum ShaderFeature : uint32_t {
    kTexture0 = 1u << 0,
    kTexture1 = 1u << 1,
    kTexGenS0 = 1u << 2,
    kTexGenT0 = 1u << 3,
    kTexGenS1 = 1u << 4,
    kTexGenT1 = 1u << 5,
    kLighting = 1u << 6,
    kLight0 = 1u << 7,
    kFog = 1u << 8,
    kFogLinear = 1u << 9,
    kFogExp2 = 1u << 10,   // with kFog and not kFogLinear: GL_EXP2, else GL_EXP
    kFogFromDepth = 1u << 11,
    kAlphaTest = 1u << 12,
    kFlat = 1u << 13,
    kTextureOnly = 1u << 14,  // glDrawPixels: the texel as it is, nothing else
    kUnclampedColour = 1u << 15,  // vertex colours already clamped (wide lines' corners)
    // the alpha test's comparison, 3 bits from kAlphaShift (GL_NEVER + n)
};
constexpr int kAlphaShift = 16;

// Attribute slots, bound before linking.
enum Attribute : GLuint {
    kPosition = 0, kColour, kNormal, kTexCoord0, kTexCoord1, kFogCoord, kOffset, kAttributeCount
};

// A linked program and where its uniforms are.
struct Program {
    GLuint id = 0;
    GLint mvp = -1, modelview = -1, normalMatrix = -1, textureMatrix0 = -1, textureMatrix1 = -1;
    GLint pixelToClip = -1, lightBase = -1, lightDiffuse = -1, lightPosition = -1;
    GLint fogColour = -1, fogParams = -1, alphaRef = -1, texture0 = -1, texture1 = -1;
    uint64_t uploaded = 0;          // the state serial its uniforms were last set from
    uint64_t uploadedMatrices = 0;  // and the matrices' serial
};

class ShaderCache {
public:
    // The program for these switches; with a fragment program's GLSL, that
    // replaces the fixed fragment stage. Null when it does not build (the
    // reason is in LastError()).
    Program* Get(const EsFunctions& es, uint32_t features, GLuint fragmentProgram = 0,
                 const std::string* fragmentGlsl = nullptr);
    void Forget(const EsFunctions& es, GLuint fragmentProgram);  // a fragment program changed
    void Clear(const EsFunctions& es);
    const std::string& LastError() const { return error_; }

private:
    std::map<std::pair<uint32_t, GLuint>, Program> programs_;
    std::string error_;
};

// The vertex and fragment sources for these switches (for the tests too).
std::string VertexSource(uint32_t features);
std::string FragmentSource(uint32_t features);

}  // namespace gles
