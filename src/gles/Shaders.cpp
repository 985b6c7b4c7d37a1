#include "gles/Shaders.h"

#include <vector>

namespace gles {

namespace {

// Each switch is a preprocessor name in the two sources below.
struct Feature {
    uint32_t bit;
    const char* name;
};
constexpr Feature kFeatures[] = {
    {kTexture0, "TEXTURE0"},   {kTexture1, "TEXTURE1"},     {kTexGenS0, "TEXGEN_S0"},
    {kTexGenT0, "TEXGEN_T0"},  {kTexGenS1, "TEXGEN_S1"},    {kTexGenT1, "TEXGEN_T1"},
    {kLighting, "LIGHTING"},   {kLight0, "LIGHT0"},         {kFog, "FOG"},
    {kFogLinear, "FOG_LINEAR"}, {kFogExp2, "FOG_EXP2"},     {kFogFromDepth, "FOG_FROM_DEPTH"},
    {kAlphaTest, "ALPHA_TEST"}, {kFlat, "FLAT"},            {kTextureOnly, "TEXTURE_ONLY"},
    {kUnclampedColour, "UNCLAMPED_COLOUR"},
};

// The alpha test's comparisons, GL_NEVER + n.
constexpr const char* kAlphaComparisons[8] = {"false",          "a < uAlphaRef",  "a == uAlphaRef",
                                              "a <= uAlphaRef", "a > uAlphaRef",  "a != uAlphaRef",
                                              "a >= uAlphaRef", "true"};

// GL 1.x's vertex stage: position by the combined matrix, colour clamped
// (or lit: light 0 and the ambient light on the default material, no
// highlights since that material reflects none), texture coordinates generated
// from the object's position where asked and then by each unit's matrix,
// the fog coordinate as given or the eye's distance to the vertex's plane.
// Wide lines arrive as quads whose corners are moved by aOffset pixels in
// the window, after the transform, so every other value is the line's own.
constexpr const char* kVertexBody = R"(
in vec4 aPosition;
in vec4 aColour;
in vec3 aNormal;
in vec2 aTexCoord0;
in vec2 aTexCoord1;
in float aFogCoord;
in vec2 aOffset;
uniform mat4 uMVP;
uniform mat4 uModelView;
uniform mat3 uNormalMatrix;
uniform mat4 uTextureMatrix0;
uniform mat4 uTextureMatrix1;
uniform vec2 uPixelToClip;
uniform vec4 uLightBase;      // emission + scene ambient x material, plus light 0's ambient x material
uniform vec4 uLightDiffuse;   // light 0's diffuse x material
uniform vec4 uLightPosition;  // eye coordinates
#ifdef FLAT
flat out vec4 vColor;
#else
out vec4 vColor;
#endif
out vec4 vTexCoord0;
out vec4 vTexCoord1;
out float vFogCoord;
void main() {
    gl_Position = uMVP * aPosition;
    gl_Position.xy += aOffset * uPixelToClip * gl_Position.w;
    vec4 eye = uModelView * aPosition;
#ifdef LIGHTING
    vec3 n = uNormalMatrix * aNormal;
    vec4 c = uLightBase;
#ifdef LIGHT0
    vec3 l = uLightPosition.w == 0.0 ? normalize(uLightPosition.xyz)
                                     : normalize(uLightPosition.xyz * eye.w - eye.xyz * uLightPosition.w);
    c.rgb += max(dot(n, l), 0.0) * uLightDiffuse.rgb;
#endif
    c.a = uLightDiffuse.a;
    vColor = clamp(c, 0.0, 1.0);
#else
#ifdef UNCLAMPED_COLOUR
    vColor = aColour;
#else
    vColor = clamp(aColour, 0.0, 1.0);
#endif
#endif
    vec4 t0 = vec4(aTexCoord0, 0.0, 1.0);
#ifdef TEXGEN_S0
    t0.s = aPosition.x;
#endif
#ifdef TEXGEN_T0
    t0.t = aPosition.y;
#endif
    vTexCoord0 = uTextureMatrix0 * t0;
    vec4 t1 = vec4(aTexCoord1, 0.0, 1.0);
#ifdef TEXGEN_S1
    t1.s = aPosition.x;
#endif
#ifdef TEXGEN_T1
    t1.t = aPosition.y;
#endif
    vTexCoord1 = uTextureMatrix1 * t1;
    // Mesa's vertex stage takes the magnitude of either source, so a
    // negative fog coordinate fogs as its positive.
#ifdef FOG_FROM_DEPTH
    vFogCoord = abs(eye.z);
#else
    vFogCoord = abs(aFogCoord);
#endif
}
)";

// GL 1.x's fragment stage: each enabled unit modulates the colour by its
// texel, fog blends towards the fog colour by the fog factor, the alpha
// test drops what fails it.
constexpr const char* kFragmentBody = R"(
#ifdef FLAT
flat in vec4 vColor;
#else
in vec4 vColor;
#endif
in vec4 vTexCoord0;
in vec4 vTexCoord1;
in float vFogCoord;
uniform sampler2D uTexture0;
uniform sampler2D uTexture1;
uniform vec4 uFogColour;
uniform vec4 uFogParams;   // -1 / (end - start), end / (end - start), density
uniform float uAlphaRef;
out vec4 oColor;
void main() {
#ifdef TEXTURE_ONLY
    oColor = texture(uTexture0, vTexCoord0.xy);
    return;
#else
    vec4 c = vColor;
// Projected as GL 1.x does (s/q, t/q): q is 1 here, but the level of
// detail llvmpipe picks follows the division too.
#ifdef TEXTURE0
    c *= textureProj(uTexture0, vTexCoord0);
#endif
#ifdef TEXTURE1
    c *= textureProj(uTexture1, vTexCoord1);
#endif
#ifdef FOG
#if defined(FOG_LINEAR)
    float f = vFogCoord * uFogParams.x + uFogParams.y;
#elif defined(FOG_EXP2)
    float d = uFogParams.z * vFogCoord;
    float f = exp(-d * d);
#else
    float f = exp(-uFogParams.z * vFogCoord);
#endif
    c.rgb = mix(uFogColour.rgb, c.rgb, clamp(f, 0.0, 1.0));
#endif
#ifdef ALPHA_TEST
    // In the colour buffer's 8 bits, as llvmpipe tests (uAlphaRef is in
    // those units too): 0.1 is 26, so GREATER 0.1 fails an alpha of 26.
    float a = roundEven(clamp(c.a, 0.0, 1.0) * 255.0);
    if (!(ALPHA_COMPARISON)) discard;
#endif
    oColor = c;
#endif
}
)";

std::string Header(uint32_t features) {
    // Samplers are lowp unless asked otherwise, and Mesa then returns texels
    // a little short of their stored levels.
    std::string s = "#version 300 es\nprecision highp float;\nprecision highp sampler2D;\n";
    for (const Feature& f : kFeatures)
        if (features & f.bit) s += std::string("#define ") + f.name + "\n";
    if (features & kAlphaTest)
        s += std::string("#define ALPHA_COMPARISON ") + kAlphaComparisons[(features >> kAlphaShift) & 7] + "\n";
    return s;
}

GLuint Compile(const EsFunctions& es, GLenum type, const std::string& source, std::string& error) {
    GLuint shader = es.CreateShader(type);
    const char* text = source.c_str();
    es.ShaderSource(shader, 1, &text, nullptr);
    es.CompileShader(shader);
    GLint ok = 0;
    es.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        es.GetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = log;
        es.DeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

std::string VertexSource(uint32_t features) { return Header(features) + kVertexBody; }
std::string FragmentSource(uint32_t features) { return Header(features) + kFragmentBody; }

Program* ShaderCache::Get(const EsFunctions& es, uint32_t features, GLuint fragmentProgram,
                          const std::string* fragmentGlsl) {
    if (fragmentProgram) features &= ~kFlat;  // a program's colour input is smooth
    const auto key = std::make_pair(features, fragmentProgram);
    auto found = programs_.find(key);
    if (found != programs_.end()) return found->second.id ? &found->second : nullptr;

    Program& p = programs_[key];
    GLuint vs = Compile(es, GL_VERTEX_SHADER, VertexSource(features), error_);
    GLuint fs = vs ? Compile(es, GL_FRAGMENT_SHADER, fragmentGlsl ? *fragmentGlsl : FragmentSource(features), error_)
                   : 0;
    if (!vs || !fs) {
        if (vs) es.DeleteShader(vs);
        return nullptr;
    }
    GLuint id = es.CreateProgram();
    es.AttachShader(id, vs);
    es.AttachShader(id, fs);
    static const char* kNames[kAttributeCount] = {"aPosition",  "aColour",   "aNormal", "aTexCoord0",
                                                  "aTexCoord1", "aFogCoord", "aOffset"};
    for (GLuint a = 0; a < kAttributeCount; ++a) es.BindAttribLocation(id, a, kNames[a]);
    es.LinkProgram(id);
    es.DeleteShader(vs);
    es.DeleteShader(fs);
    GLint ok = 0;
    es.GetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        es.GetProgramInfoLog(id, sizeof log, nullptr, log);
        error_ = log;
        es.DeleteProgram(id);
        return nullptr;
    }
    p.id = id;
    p.mvp = es.GetUniformLocation(id, "uMVP");
    p.modelview = es.GetUniformLocation(id, "uModelView");
    p.normalMatrix = es.GetUniformLocation(id, "uNormalMatrix");
    p.textureMatrix0 = es.GetUniformLocation(id, "uTextureMatrix0");
    p.textureMatrix1 = es.GetUniformLocation(id, "uTextureMatrix1");
    p.pixelToClip = es.GetUniformLocation(id, "uPixelToClip");
    p.lightBase = es.GetUniformLocation(id, "uLightBase");
    p.lightDiffuse = es.GetUniformLocation(id, "uLightDiffuse");
    p.lightPosition = es.GetUniformLocation(id, "uLightPosition");
    p.fogColour = es.GetUniformLocation(id, "uFogColour");
    p.fogParams = es.GetUniformLocation(id, "uFogParams");
    p.alphaRef = es.GetUniformLocation(id, "uAlphaRef");
    p.texture0 = es.GetUniformLocation(id, "uTexture0");
    p.texture1 = es.GetUniformLocation(id, "uTexture1");
    return &p;  // its samplers are set with its other uniforms, on first use
}

void ShaderCache::Forget(const EsFunctions& es, GLuint fragmentProgram) {
    for (auto it = programs_.begin(); it != programs_.end();) {
        if (it->first.second == fragmentProgram) {
            if (it->second.id) es.DeleteProgram(it->second.id);
            it = programs_.erase(it);
        } else {
            ++it;
        }
    }
}

void ShaderCache::Clear(const EsFunctions& es) {
    for (auto& [key, p] : programs_)
        if (p.id && es.DeleteProgram) es.DeleteProgram(p.id);
    programs_.clear();
}

}  // namespace gles
