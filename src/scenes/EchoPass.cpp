#include "scenes/EchoPass.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>

#include "display/CutTransitions.h"
#include "display/GLWindow.h"
#include "display/SceneClock.h"
#include "display/ScreenOverlays.h"

namespace {

// The copies lie on the picture plane z = -2 moved by -1.6 + i x step: copy
// i is D_i = 3.6 - i x step in front of the eye. A screen-parallel quad shows
// its picture without perspective, so where copy f shows texture coordinate
// c, copy i shows 0.5 + (c - 0.5) D_i / D_f: a scale and an offset per copy.
constexpr float kFirstShift = -1.6f;
constexpr float kPlane = -2.0f;

float Depth(int i, float step) { return -(kPlane + kFirstShift) - static_cast<float>(i) * step; }

// Whether the clipper keeps copy i, decided as the layers' drawing decides
// it: the copy's eye depth is the plane moved by the layer's own translation
// (kFirstShift + i x step, in single precision as glTranslatef gets it), and
// clip z against clip w in single precision, as the GL's transform works;
// a copy exactly on the near plane (clip z = -w) is kept, as the clipper
// keeps it.
bool KeptByClipper(const GLfloat* projection, int i, float step) {
    const float shift = kFirstShift + static_cast<float>(i) * step;
    const float z = kPlane + shift;
    const float clipZ = projection[10] * z + projection[14];
    const float clipW = projection[11] * z + projection[15];
    return -clipW <= clipZ && clipZ <= clipW;
}

// Window coordinates of an eye-space point under `projection`; false when
// it lies outside the depth range.
bool Project(const GLdouble* projection, const GLint* viewport, double x, double y, double z,
             double& wx, double& wy) {
    static const GLdouble kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GLdouble wz;
    if (gluProject(x, y, z, kIdentity, projection, viewport, &wx, &wy, &wz) != GL_TRUE)
        return false;
    return wz >= 0.0 && wz <= 1.0;
}

// Every program made (0: refused), for as long as the context, by what its
// text is made from: the run of copies and the pass's step and levels.
using ProgramKey = std::tuple<int, int, float, float, float>;
std::map<ProgramKey, GLuint>& Programs() {
    static std::map<ProgramKey, GLuint> programs;
    return programs;
}

}  // namespace

std::string EchoProgramText(int first, int last, float step, float startLevel, float fall) {
    std::string text = "!!ARBfp1.0\nTEMP sum, at, texel;\nMOV sum, {0, 0, 0, 0};\n";
    char line[512];
    for (int i = first; i <= last; ++i) {
        const float scale = Depth(i, step) / Depth(first, step);
        const float offset = 0.5f - 0.5f * scale;
        // glColor clamps a grey to 0..1, so the program does too.
        const float level = std::clamp(startLevel - static_cast<float>(i) * fall, 0.0f, 1.0f);
        std::snprintf(line, sizeof line,
                      "MAD at, fragment.texcoord[0], {%.9g, %.9g, 0, 1}, {%.9g, %.9g, 0, 0};\n"
                      "TEX texel, at, texture[0], 2D;\n"
                      "MUL texel, texel, {%.9g, %.9g, %.9g, %.9g};\n"
                      "MAD texel, texel, {255, 255, 255, 255}, {0.5, 0.5, 0.5, 0.5};\n"
                      "FLR texel, texel;\n"
                      "ADD sum, sum, texel;\n",
                      scale, scale, offset, offset, level, level, level, level);
        text += line;
    }
    text += "MUL_SAT result.color, sum, 0.003921568627;\nEND\n";
    return text;
}

EchoPass::EchoPass(int count, float step, float startLevel, float fall)
    : count_(count), step_(step), startLevel_(startLevel), fall_(fall) {}

EchoPass::~EchoPass() = default;

void ReleaseEchoPrograms() {
    for (auto& [key, program] : Programs())
        if (program && ext::glDeleteProgramsARB) ext::glDeleteProgramsARB(1, &program);
    Programs().clear();
}

bool EchoPass::Ready() const {
    return ext::glGenProgramsARB && ext::glDeleteProgramsARB && ext::glProgramStringARB &&
           ext::glBindProgramARB;
}

GLuint EchoPass::Program(int first, int last) const {
    const ProgramKey key{first, last, step_, startLevel_, fall_};
    if (auto found = Programs().find(key); found != Programs().end()) return found->second;
    const std::string text = EchoProgramText(first, last, step_, startLevel_, fall_);
    GLuint program = 0;
    ext::glGenProgramsARB(1, &program);
    ext::glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, program);
    ext::glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB,
                            static_cast<GLsizei>(text.size()), text.c_str());
    GLint errorAt = 0;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorAt);
    if (errorAt != -1) {
        ext::glDeleteProgramsARB(1, &program);
        program = 0;
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    Programs()[key] = program;
    return program;
}

bool EchoPass::Draw(const TextureTable& table, int slot) const {
    if (!Ready() || count_ <= 0 || step_ <= 0.0f) return false;
    GLdouble projection[16];
    GLfloat lens[16];
    GLint viewport[4];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_PROJECTION_MATRIX, lens);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The copies the lens keeps, farthest first.
    int first = -1, last = -1;
    for (int i = 0; i < count_; ++i) {
        if (!KeptByClipper(lens, i, step_)) continue;
        if (first < 0) first = i;
        last = i;
    }
    if (first < 0) return false;
    // The farthest is the smallest: if it covers the viewport, so do the others.
    const double z = kPlane + (kFirstShift + static_cast<float>(first) * step_);
    double left, bottom, right, top;
    if (!Project(projection, viewport, -2.0, -1.5, z, left, bottom) ||
        !Project(projection, viewport, 2.0, 1.5, z, right, top))
        return false;
    if (left > viewport[0] || bottom > viewport[1] || right < viewport[0] + viewport[2] ||
        top < viewport[1] + viewport[3])
        return false;
    const GLuint program = Program(first, last);
    if (!program) return false;

    BlendAdditive();
    glDisable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, table[slot]);
    {
        // Every copy magnifies the picture when the smallest does: the
        // program's many samples then skip choosing a filter (half the time).
        const MagnifiedOnly filter(right - left, top - bottom);
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
        ext::glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, program);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0.0f, 0.0f, kFirstShift + static_cast<float>(first) * step_);
        CapturedPictureQuad(kPlane);
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
    }
    // The layers leave the last copy's place and grey as the modelview and
    // the current colour, and what is drawn next may rely on them.
    const float lastCopy = static_cast<float>(count_ - 1);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, kFirstShift + lastCopy * step_);
    const float lastLevel = startLevel_ - lastCopy * fall_;
    glColor3f(lastLevel, lastLevel, lastLevel);
    glEnable(GL_DEPTH_TEST);
    BlendOff();
    return true;
}
