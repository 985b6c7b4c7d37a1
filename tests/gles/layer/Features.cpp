// The drawings of Features.h. Each uses only the GL 1.x and GLU calls of
// the layer's contract (gles/Contract.h) and the engine's extension
// pointers, so that the same source draws on the desktop GL and, built
// against engine_gles, through the layer.
#include "gles/layer/Features.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "display/GLWindow.h"
#include "platform/GL.h"
#include "scenes/EchoPass.h"

#ifdef MIRELUNE_GL_LAYER
#include "gles/Layer.h"
#endif

namespace {

std::string* g_values = nullptr;  // the running drawing's notes

void NoteLine(const char* label, const std::string& numbers) {
    if (g_values) *g_values += std::string(label) + ":" + numbers + "\n";
}

// Floats and doubles are written with every digit they have, so that notes
// compare equal only for the same bits.
void Note(const char* label, const GLfloat* v, int n) {
    std::string s;
    char number[40];
    for (int i = 0; i < n; ++i) {
        std::snprintf(number, sizeof number, " %.9g", static_cast<double>(v[i]));
        s += number;
    }
    NoteLine(label, s);
}
void Note(const char* label, const GLdouble* v, int n) {
    std::string s;
    char number[40];
    for (int i = 0; i < n; ++i) {
        std::snprintf(number, sizeof number, " %.17g", v[i]);
        s += number;
    }
    NoteLine(label, s);
}
void Note(const char* label, const GLint* v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += " " + std::to_string(v[i]);
    NoteLine(label, s);
}
void Note(const char* label, const GLubyte* v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += " " + std::to_string(static_cast<int>(v[i]));
    NoteLine(label, s);
}
void NoteInt(const char* label, GLint v) { Note(label, &v, 1); }

// Normalized device x or y of a pixel edge in the 128 x 128 viewport.
float P(float pixel) { return pixel / (kFeatureSize / 2.0f) - 1.0f; }

// An axis-aligned quad in the current coordinates with texture
// coordinates (s0, t0) .. (s1, t1).
void Rect(float x0, float y0, float x1, float y1, float s0 = 0, float t0 = 0, float s1 = 1, float t1 = 1,
          float z = 0) {
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t0);
    glVertex3f(x0, y0, z);
    glTexCoord2f(s1, t0);
    glVertex3f(x1, y0, z);
    glTexCoord2f(s1, t1);
    glVertex3f(x1, y1, z);
    glTexCoord2f(s0, t1);
    glVertex3f(x0, y1, z);
    glEnd();
}

// A quad whose four corners have their own colours (lower left first, counter-clockwise).
void ColouredRect(float x0, float y0, float x1, float y1, const float colours[4][4], float z = 0) {
    glBegin(GL_QUADS);
    glColor4fv(colours[0]);
    glVertex3f(x0, y0, z);
    glColor4fv(colours[1]);
    glVertex3f(x1, y0, z);
    glColor4fv(colours[2]);
    glVertex3f(x1, y1, z);
    glColor4fv(colours[3]);
    glVertex3f(x0, y1, z);
    glEnd();
}

constexpr float kCorners[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};

GLuint MakeTexture(int width, int height, GLint internalFormat, GLenum format, const void* pixels, GLint filter,
                   GLint wrap = GL_REPEAT) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    return t;
}

// A hand-made 4 x 4 RGB picture: every texel its own colour.
constexpr GLubyte kRgb4x4[4 * 4 * 3] = {
    255, 0,   0,   0,   255, 0,   0,   0,   255, 255, 255, 0,    //
    0,   255, 255, 255, 0,   255, 128, 128, 128, 255, 255, 255,  //
    64,  32,  200, 200, 100, 0,   10,  250, 90,  0,   0,   0,    //
    180, 60,  30,  30,  180, 60,  60,  30,  180, 240, 200, 160,
};
GLuint MakeRgb4x4(GLint filter) { return MakeTexture(4, 4, GL_RGB, GL_RGB, kRgb4x4, filter); }

// ---- the start state -------------------------------------------------------------

// What every drawing starts from: no switch on, identity matrices, GL's
// default blend, depth, fog and light values, the viewport on the square.
void ResetState() {
    while (glGetError() != GL_NO_ERROR) {
    }
    for (int u = 1; u >= 0; --u) {
        ext::glActiveTextureARB(GL_TEXTURE0_ARB + u);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glBindTexture(GL_TEXTURE_2D, 0);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        ext::glMultiTexCoord2fARB(GL_TEXTURE0_ARB + u, 0, 0);
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (GLenum cap : {GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE, GL_SCISSOR_TEST, GL_FOG, GL_LIGHTING, GL_LIGHT0,
                       GL_ALPHA_TEST, GL_FRAGMENT_PROGRAM_ARB})
        glDisable(cap);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDepthRange(0.0, 1.0);
    glAlphaFunc(GL_ALWAYS, 0.0f);
    glShadeModel(GL_SMOOTH);
    glLineWidth(1.0f);
    glListBase(0);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glFogi(GL_FOG_MODE, GL_EXP);
    glFogf(GL_FOG_START, 0.0f);
    glFogf(GL_FOG_END, 1.0f);
    glFogf(GL_FOG_DENSITY, 1.0f);
    const GLfloat black[4] = {0, 0, 0, 0};
    glFogfv(GL_FOG_COLOR, black);
    glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FRAGMENT_DEPTH_EXT);
    const GLfloat ambient[4] = {0, 0, 0, 1}, diffuse[4] = {1, 1, 1, 1}, position[4] = {0, 0, 1, 0};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glColor4f(1, 1, 1, 1);
    glNormal3f(0, 0, 1);
    ext::glFogCoordfEXT(0.0f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    ext::glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 0);
    glViewport(0, 0, kFeatureSize, kFeatureSize);
    glScissor(0, 0, 640, 480);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// A camera for the drawings in depth: 60 degrees, square, near 0.5.
void ViewInDepth(double fovy = 60.0, double zNear = 0.5, double zFar = 30.0) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fovy, 1.0, zNear, zFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// ---- 1. fog ---------------------------------------------------------------------

// A floor, a ceiling and a back wall receding from z = -1 to z = -25.
void RecedingScene() {
    ViewInDepth();
    glBegin(GL_QUADS);
    glColor3f(1.0f, 0.4f, 0.2f);
    glVertex3f(-2, -1, -1);
    glVertex3f(2, -1, -1);
    glColor3f(0.9f, 0.9f, 0.3f);
    glVertex3f(2, -1, -25);
    glVertex3f(-2, -1, -25);
    glColor3f(0.2f, 0.3f, 1.0f);
    glVertex3f(-2, 1, -25);
    glVertex3f(2, 1, -25);
    glColor3f(0.1f, 1.0f, 0.6f);
    glVertex3f(2, 1, -1);
    glVertex3f(-2, 1, -1);
    glColor3f(1.0f, 1.0f, 1.0f);
    glVertex3f(-1.5f, -1, -9);
    glVertex3f(0.5f, -1, -5);
    glVertex3f(0.5f, 1, -5);
    glVertex3f(-1.5f, 1, -9);
    glEnd();
}

template <GLenum kMode>
void FogFromDepth() {
    const GLfloat colour[4] = {0.5f, 0.6f, 0.7f, 1.0f};
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, kMode);
    glFogfv(GL_FOG_COLOR, colour);
    glFogf(GL_FOG_START, 2.0f);
    glFogf(GL_FOG_END, 15.0f);
    glFogf(GL_FOG_DENSITY, kMode == GL_EXP ? 0.15f : 0.11f);
    RecedingScene();
}

// The fog coordinate as given per vertex: linear, then exponential, and
// coordinates beyond the end (the factor clamps).
void FogFromCoordinate() {
    const GLfloat colour[4] = {0.9f, 0.2f, 0.4f, 1.0f};
    glEnable(GL_FOG);
    glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
    glFogfv(GL_FOG_COLOR, colour);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, 1.0f);
    glFogf(GL_FOG_END, 9.0f);
    const float fog[4] = {0.0f, 4.0f, 10.0f, 7.0f};
    const float x[4] = {P(4), P(124), P(124), P(4)}, y[4] = {P(4), P(4), P(80), P(80)};
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
        glColor3f(0.1f + 0.2f * i, 0.8f, 0.3f);
        ext::glFogCoordfEXT(fog[i]);
        glVertex2f(x[i], y[i]);
    }
    glEnd();
    glFogi(GL_FOG_MODE, GL_EXP);
    glFogf(GL_FOG_DENSITY, 0.35f);
    glColor3f(0.2f, 0.4f, 1.0f);
    glBegin(GL_QUADS);
    ext::glFogCoordfEXT(-2.0f);
    glVertex2f(P(4), P(86));
    ext::glFogCoordfEXT(0.0f);
    glVertex2f(P(124), P(86));
    ext::glFogCoordfEXT(6.0f);
    glVertex2f(P(124), P(124));
    ext::glFogCoordfEXT(14.0f);
    glVertex2f(P(4), P(124));
    glEnd();
}

// ---- 2. textures ------------------------------------------------------------------

// Texel edges fall between pixel centres (the quad's edges are off the grid).
void TextureNearest() {
    const GLuint t = MakeRgb4x4(GL_NEAREST);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor3f(1.0f, 0.8f, 0.6f);
    Rect(P(6.3f), P(7.2f), P(121.1f), P(119.7f));
    glDeleteTextures(1, &t);
}

void TextureLinearRepeat() {
    const GLuint t = MakeRgb4x4(GL_LINEAR);
    glEnable(GL_TEXTURE_2D);
    glColor3f(0.9f, 1.0f, 0.7f);
    Rect(P(2), P(2), P(126), P(126), -0.5f, -0.25f, 2.5f, 1.75f);
    glDeleteTextures(1, &t);
}

// An RGBA texture blended over stripes by its alpha times the vertex alpha.
void TextureRgbaBlend() {
    GLubyte rgba[4 * 4 * 4];
    for (int i = 0; i < 16; ++i) {
        rgba[i * 4 + 0] = static_cast<GLubyte>(i * 16);
        rgba[i * 4 + 1] = static_cast<GLubyte>(255 - i * 12);
        rgba[i * 4 + 2] = static_cast<GLubyte>((i * 71) & 255);
        rgba[i * 4 + 3] = static_cast<GLubyte>(i * 17);
    }
    glColor3f(0.2f, 0.5f, 0.9f);
    Rect(P(0), P(0), P(128), P(40));
    glColor3f(0.9f, 0.8f, 0.1f);
    Rect(P(0), P(70), P(128), P(100));
    const GLuint t = MakeTexture(4, 4, GL_RGBA, GL_RGBA, rgba, GL_LINEAR);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, 0.8f);
    Rect(P(10), P(10), P(118), P(118));
    glDeleteTextures(1, &t);
}

// ---- 3. two texture units ----------------------------------------------------------

void TwoUnits() {
    const GLubyte checker[2 * 2 * 3] = {255, 255, 255, 60, 60, 60, 120, 200, 255, 255, 160, 40};
    const GLuint first = MakeRgb4x4(GL_NEAREST);
    ext::glActiveTextureARB(GL_TEXTURE1_ARB);
    const GLuint second = MakeTexture(2, 2, GL_RGB, GL_RGB, checker, GL_LINEAR);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    ext::glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    const float x[4] = {P(5), P(123), P(110), P(12)}, y[4] = {P(8), P(3), P(125), P(118)};
    const float s1[4] = {0.0f, 2.0f, 2.5f, -0.3f}, t1[4] = {0.2f, 0.0f, 1.7f, 2.0f};
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
        glColor4fv(kCorners[i]);
        ext::glMultiTexCoord2fARB(GL_TEXTURE0_ARB, i == 1 || i == 2 ? 1.0f : 0.0f, i >= 2 ? 1.0f : 0.0f);
        ext::glMultiTexCoord2fARB(GL_TEXTURE1_ARB, s1[i], t1[i]);
        glVertex2f(x[i], y[i]);
    }
    glEnd();
    glDeleteTextures(1, &first);
    glDeleteTextures(1, &second);
}

// ---- 4. texture coordinate generation --------------------------------------------------

// S and T from the object's x and y (not the eye's: the modelview turns the
// quad), scaled by the texture matrix; then S generated and T as given.
void TexGenObjectLinear() {
    const GLuint t = MakeRgb4x4(GL_NEAREST);
    glEnable(GL_TEXTURE_2D);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glMatrixMode(GL_TEXTURE);
    glScalef(1.5f, 2.25f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glRotatef(17.0f, 0, 0, 1);
    Rect(-0.7f, -0.1f, 0.7f, 0.75f, 0.3f, 0.3f, 0.6f, 0.6f);
    glDisable(GL_TEXTURE_GEN_T);
    Rect(-0.7f, -0.85f, 0.7f, -0.2f, 0.0f, 0.0f, 1.0f, 1.0f);
    glDeleteTextures(1, &t);
}

// ---- 5. lighting --------------------------------------------------------------------

// Four quads turned about odd axes, a normal per vertex, lit by light 0
// (the glColor calls must change nothing while lighting is on).
template <int kLight, bool kTextured>
void Lighting() {
    static const GLfloat kPositional[4] = {0, 0, 2, 1}, kDirectional[4] = {0.3f, 0.5f, 1, 0};
    const GLfloat ambient[4] = {0.2f, 0.15f, 0.1f, 1.0f}, diffuse[4] = {0.9f, 0.8f, 0.7f, 1.0f};
    ViewInDepth(50.0, 1.0, 20.0);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_POSITION, kLight == 0 ? kPositional : kDirectional);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    GLuint t = 0;
    if (kTextured) {
        t = MakeRgb4x4(GL_LINEAR);
        glEnable(GL_TEXTURE_2D);
    }
    glTranslatef(0, 0, -4);
    const float place[4][2] = {{-0.9f, -0.9f}, {0.9f, -0.9f}, {0.9f, 0.9f}, {-0.9f, 0.9f}};
    const float turn[4][4] = {{35, 0, 1, 0}, {-50, 1, 0.3f, 0}, {70, 0.2f, 0.4f, 1}, {125, 1, 1, 0}};
    for (int q = 0; q < 4; ++q) {
        glPushMatrix();
        glTranslatef(place[q][0], place[q][1], 0);
        glRotatef(turn[q][0], turn[q][1], turn[q][2], turn[q][3]);
        glColor3f(1, 0, 0);
        glBegin(GL_QUADS);
        const float c[4][2] = {{-0.7f, -0.7f}, {0.7f, -0.7f}, {0.7f, 0.7f}, {-0.7f, 0.7f}};
        for (int i = 0; i < 4; ++i) {
            const float nx = 0.3f * c[i][0], ny = 0.3f * c[i][1];
            const float nz = std::sqrt(1.0f - nx * nx - ny * ny);
            glNormal3f(nx, ny, nz);
            glTexCoord2f(c[i][0] > 0 ? 1.0f : 0.0f, c[i][1] > 0 ? 1.0f : 0.0f);
            glVertex3f(c[i][0], c[i][1], 0);
        }
        glEnd();
        glPopMatrix();
    }
    if (t) glDeleteTextures(1, &t);
}

// ---- 6. alpha test ------------------------------------------------------------------

void AlphaTest() {
    GLubyte ramp[8 * 4];
    for (int i = 0; i < 8; ++i) {
        ramp[i * 4 + 0] = 255;
        ramp[i * 4 + 1] = static_cast<GLubyte>(200 - i * 20);
        ramp[i * 4 + 2] = static_cast<GLubyte>(i * 30);
        ramp[i * 4 + 3] = static_cast<GLubyte>(i * 255 / 7);
    }
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.1f);
    // The texture's alpha, texel by texel (the first texel's 0 fails).
    const GLuint t = MakeTexture(8, 1, GL_RGBA, GL_RGBA, ramp, GL_NEAREST);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    Rect(P(3), P(70), P(125), P(124));
    glDisable(GL_TEXTURE_2D);
    // The vertex alpha from 0 to 1 across: the left part fails.
    glBegin(GL_QUADS);
    glColor4f(0.3f, 0.9f, 0.5f, 0.0f);
    glVertex2f(P(3), P(4));
    glColor4f(0.9f, 0.3f, 0.5f, 1.0f);
    glVertex2f(P(125), P(4));
    glVertex2f(P(125), P(64));
    glColor4f(0.3f, 0.9f, 0.5f, 0.0f);
    glVertex2f(P(3), P(64));
    glEnd();
    glDeleteTextures(1, &t);
}

// ---- 7. shading ---------------------------------------------------------------------

// Quads with four corner colours (the diagonal they are split on shows),
// separate triangles and a strip, smooth or flat.
template <GLenum kModel>
void Shading() {
    glShadeModel(kModel);
    ColouredRect(P(4), P(68), P(60), P(124), kCorners);
    // An irregular quad: the split shows more.
    glBegin(GL_QUADS);
    const float qx[4] = {P(68), P(122), P(116), P(72)}, qy[4] = {P(70), P(66), P(124), P(110)};
    for (int i = 0; i < 4; ++i) {
        glColor4fv(kCorners[(i + 1) % 4]);
        glVertex2f(qx[i], qy[i]);
    }
    glEnd();
    glBegin(GL_TRIANGLES);
    glColor3f(1, 0, 0);
    glVertex2f(P(4), P(4));
    glColor3f(0, 1, 0);
    glVertex2f(P(60), P(8));
    glColor3f(0, 0, 1);
    glVertex2f(P(30), P(60));
    glColor3f(1, 1, 0);
    glVertex2f(P(8), P(30));
    glColor3f(0, 1, 1);
    glVertex2f(P(58), P(40));
    glColor3f(1, 0, 1);
    glVertex2f(P(20), P(62));
    glEnd();
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i < 6; ++i) {
        glColor3f(i % 3 == 0 ? 1.0f : 0.2f, i % 3 == 1 ? 1.0f : 0.2f, i % 3 == 2 ? 1.0f : 0.2f);
        glVertex2f(P(68.0f + 11.0f * static_cast<float>(i)), P(i % 2 ? 60.0f : 6.0f));
    }
    glEnd();
}

// Quads that cross the viewport's edge, flat on the screen and turned in
// depth: the diagonal a quad is split on must not change where it is clipped.
void ShadingClipped() {
    ColouredRect(P(70), P(-20), P(150), P(60), kCorners);
    ViewInDepth(50.0, 1.0, 20.0);
    glTranslatef(0.9f, 0.9f, -4.0f);
    glRotatef(70.0f, 0.2f, 0.4f, 1.0f);
    ColouredRect(-0.7f, -0.7f, 0.7f, 0.7f, kCorners);
    glLoadIdentity();
    glTranslatef(-0.6f, 0.6f, -4.0f);
    glRotatef(70.0f, 0.2f, 0.4f, 1.0f);
    ColouredRect(-0.7f, -0.7f, 0.7f, 0.7f, kCorners);
}

// ---- 8. display lists ---------------------------------------------------------------

// Lists like a font's: each draws a glyph-sized quad and moves on.
void DisplayLists() {
    const GLuint base = glGenLists(256);
    for (int c = 'A'; c <= 'F'; ++c) {
        glNewList(base + static_cast<GLuint>(c), GL_COMPILE);
        const float k = static_cast<float>(c - 'A') / 5.0f;
        glColor3f(1.0f - k, 0.3f + 0.5f * k, k);
        glBegin(GL_QUADS);
        glVertex2f(0, 0);
        glVertex2f(0.12f, 0);
        glVertex2f(0.12f, 0.1f + 0.03f * static_cast<float>(c - 'A'));
        glVertex2f(0, 0.12f);
        glEnd();
        glTranslatef(0.16f, 0, 0);
        glEndList();
    }
    // A list that calls two others by code, under whatever base is set.
    glNewList(base + 'N', GL_COMPILE);
    const GLubyte pair[2] = {'B', 'E'};
    glCallLists(2, GL_UNSIGNED_BYTE, pair);
    glTranslatef(0.05f, 0, 0);
    glEndList();
    glListBase(base);
    glTranslatef(-0.95f, 0.7f, 0);
    glPushMatrix();
    for (GLubyte code : {'A', 'C', 'F'}) glCallLists(1, GL_UNSIGNED_BYTE, &code);
    glPopMatrix();
    glTranslatef(0, -0.35f, 0);
    glPushMatrix();
    const char* text = "FEDCBA";
    glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
    glPopMatrix();
    glTranslatef(0, -0.35f, 0);
    glPushMatrix();
    const GLubyte nested[3] = {'N', 'A', 'N'};
    glCallLists(3, GL_UNSIGNED_BYTE, nested);
    glPopMatrix();
    // Made and run at once: drawn here, and once more below.
    glTranslatef(0, -0.35f, 0);
    glNewList(base + 'X', GL_COMPILE_AND_EXECUTE);
    glColor3f(0.9f, 0.9f, 0.9f);
    glBegin(GL_TRIANGLES);
    glVertex2f(0, 0);
    glVertex2f(0.3f, 0);
    glVertex2f(0.15f, 0.25f);
    glEnd();
    glEndList();
    // Inside a pushed list group the base changes; the pop brings it back.
    glPushAttrib(GL_LIST_BIT);
    glListBase(base + 1);
    glTranslatef(0.4f, 0, 0);
    const GLubyte shifted = 'A';  // base + 1 + 'A' is 'B'
    glCallLists(1, GL_UNSIGNED_BYTE, &shifted);
    glPopAttrib();
    GLint listBase = 0;
    glGetIntegerv(GL_LIST_BASE, &listBase);
    NoteInt("list base restored", listBase == static_cast<GLint>(base));
    const GLubyte again[2] = {'X', 'D'};
    glCallLists(2, GL_UNSIGNED_BYTE, again);
    glDeleteLists(base, 256);
}

// ---- 9. attribute stacks --------------------------------------------------------------

// Culling set inside a pushed polygon group, gone after the pop.
void PushPolygon() {
    auto twoQuads = [](float y) {
        glColor3f(0.9f, 0.5f, 0.1f);
        Rect(P(8), y, P(56), y + 0.6f);  // counter-clockwise
        glColor3f(0.1f, 0.6f, 0.9f);
        Rect(P(120), y, P(72), y + 0.6f);  // clockwise
    };
    glPushAttrib(GL_POLYGON_BIT);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glFrontFace(GL_CW);
    twoQuads(0.2f);
    glCullFace(GL_BACK);
    twoQuads(-0.2f);
    glPopAttrib();
    twoQuads(-0.9f);
    GLint values[3] = {glIsEnabled(GL_CULL_FACE), 0, 0};
    glGetIntegerv(GL_CULL_FACE_MODE, &values[1]);
    glGetIntegerv(GL_FRONT_FACE, &values[2]);
    Note("cull, cull face, front face", values, 3);
}

// Everything changed inside a push of all groups, then drawn again after the pop.
void PushAll() {
    const GLfloat fogColour[4] = {0.2f, 0.8f, 0.3f, 1.0f};
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_SCISSOR_TEST);
    glScissor(4, 4, 100, 110);
    glViewport(0, 0, 120, 120);
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, 0.0f);
    glFogf(GL_FOG_END, 2.0f);
    glFogfv(GL_FOG_COLOR, fogColour);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_SRC_COLOR);
    glDisable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_EXP);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_FALSE);
    glDisable(GL_SCISSOR_TEST);
    glScissor(60, 60, 10, 10);
    glViewport(64, 64, 64, 64);
    glEnable(GL_CULL_FACE);
    glColor3f(0.7f, 0.1f, 0.7f);
    Rect(-1, -1, 1, 1, 0, 0, 1, 1, 0.5f);  // in the upper right quarter, not fogged, not blended
    glPopAttrib();
    // Blended (ONE, ONE) and fogged over what was there, in the first
    // viewport and scissor box; the depth test with LEQUAL lets equal depths pass.
    glColor3f(0.5f, 0.2f, 0.1f);
    Rect(-0.9f, -0.9f, 0.9f, 0.9f, 0, 0, 1, 1, -0.5f);
    Rect(-0.5f, -0.5f, 0.5f, 0.5f, 0, 0, 1, 1, -0.5f);
    GLint v[14] = {};
    glGetIntegerv(GL_VIEWPORT, v);
    glGetIntegerv(GL_SCISSOR_BOX, v + 4);
    glGetIntegerv(GL_BLEND_SRC, v + 8);
    glGetIntegerv(GL_BLEND_DST, v + 9);
    glGetIntegerv(GL_DEPTH_FUNC, v + 10);
    glGetIntegerv(GL_DEPTH_WRITEMASK, v + 11);
    glGetIntegerv(GL_FOG_MODE, v + 12);
    v[13] = glIsEnabled(GL_BLEND) | glIsEnabled(GL_FOG) << 1 | glIsEnabled(GL_SCISSOR_TEST) << 2 |
            glIsEnabled(GL_DEPTH_TEST) << 3 | glIsEnabled(GL_CULL_FACE) << 4;
    Note("viewport, scissor, blend, depth, fog mode, switches", v, 14);
}

// The unpack alignment of 1 set before the push comes back with the pop: a
// 3 x 3 RGB picture, tightly packed, then reads right.
void PushClientPixelStore() {
    GLubyte odd[3 * 3 * 3];
    for (int i = 0; i < 27; ++i) odd[i] = static_cast<GLubyte>(i * 9);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    glPopClientAttrib();
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    NoteInt("unpack alignment", alignment);
    const GLuint t = MakeTexture(3, 3, GL_RGB, GL_RGB, odd, GL_NEAREST);
    glEnable(GL_TEXTURE_2D);
    Rect(P(5.2f), P(5.2f), P(122.6f), P(122.6f));
    glDeleteTextures(1, &t);
}

// ---- 10. lines --------------------------------------------------------------------

// A star of lines at many angles and a zigzag strip, at one width.
template <int kWidthTenths, bool kBlend>
void Lines() {
    glLineWidth(static_cast<float>(kWidthTenths) / 10.0f);
    if (kBlend) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
    }
    const float level = kBlend ? 0.45f : 1.0f;
    glBegin(GL_LINES);
    for (int i = 0; i < 24; ++i) {
        const float a = static_cast<float>(i) * 0.2618f + 0.05f;
        glColor3f(level, level * static_cast<float>(i) / 24.0f, level * 0.3f);
        glVertex2f(P(64) + 0.08f * std::cos(a), P(76) + 0.08f * std::sin(a));
        glColor3f(level * 0.2f, level, level);
        glVertex2f(P(64) + 0.7f * std::cos(a), P(76) + 0.7f * std::sin(a));
    }
    glEnd();
    glColor3f(level, level, 0.2f);
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < 9; ++i) glVertex2f(P(6.0f + 14.5f * static_cast<float>(i)), P(i % 2 ? 22.3f : 4.6f));
    glEnd();
}

// The same lines drawn as quads, as on a GL that draws no line wider than a
// pixel (WebGL): only the layer has that path, the desktop draws its own.
template <int kWidthTenths, bool kBlend>
void LinesAsQuads() {
#ifdef MIRELUNE_GL_LAYER
    gles::LimitLineWidth(1.0f);
#endif
    Lines<kWidthTenths, kBlend>();
#ifdef MIRELUNE_GL_LAYER
    gles::LimitLineWidth(0.0f);
#endif
}

// ---- 11. blending, depth, scissor ---------------------------------------------------

// The four blend functions the show uses, one a quarter, each over a
// gradient, a second time over its own result.
void BlendModes() {
    const GLenum modes[4][2] = {
        {GL_ONE, GL_ONE}, {GL_DST_COLOR, GL_ZERO}, {GL_ONE, GL_SRC_ALPHA}, {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}};
    const float gradient[4][4] = {
        {0.1f, 0.2f, 0.8f, 1}, {0.9f, 0.3f, 0.1f, 1}, {0.5f, 0.9f, 0.2f, 1}, {0.2f, 0.6f, 0.6f, 1}};
    for (int m = 0; m < 4; ++m) {
        const float x = P(static_cast<float>(m % 2) * 64.0f), y = P(static_cast<float>(m / 2) * 64.0f);
        glDisable(GL_BLEND);
        ColouredRect(x, y, x + 1.0f, y + 1.0f, gradient);
        glEnable(GL_BLEND);
        glBlendFunc(modes[m][0], modes[m][1]);
        glColor4f(0.7f, 0.3f, 0.5f, 0.6f);
        Rect(x + 0.1f, y + 0.1f, x + 0.7f, y + 0.7f);
        glColor4f(0.2f, 0.6f, 0.9f, 0.3f);
        Rect(x + 0.4f, y + 0.4f, x + 0.9f, y + 0.9f);
    }
}

// Depth: two quads crossing (LESS), the same quad again with EQUAL, a
// quad drawn without writing depth, and a sky at the far end with
// glDepthRange(1, 1) that fills only what nothing covers.
void DepthTests() {
    ViewInDepth(60.0, 1.0, 10.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    auto tilted = [] {
        glBegin(GL_QUADS);
        glVertex3f(-1.6f, -1.0f, -2.5f);
        glVertex3f(0.6f, -1.0f, -4.5f);
        glVertex3f(0.6f, 0.8f, -4.5f);
        glVertex3f(-1.6f, 0.8f, -2.5f);
        glEnd();
    };
    glColor3f(0.9f, 0.3f, 0.2f);
    tilted();
    glColor3f(0.2f, 0.8f, 0.3f);
    Rect(-1.2f, -0.6f, 1.2f, 0.4f, 0, 0, 1, 1, -3.4f);
    glDepthFunc(GL_EQUAL);
    glColor3f(0.3f, 0.4f, 1.0f);
    tilted();  // only where the first one is still in front
    glDepthFunc(GL_LESS);
    glDepthMask(GL_FALSE);
    glColor3f(1.0f, 1.0f, 0.3f);
    Rect(0.2f, 0.3f, 1.0f, 1.4f, 0, 0, 1, 1, -2.2f);  // near, but not in the depth buffer
    glDepthMask(GL_TRUE);
    glColor3f(0.6f, 0.2f, 0.8f);
    Rect(0.5f, 0.6f, 1.6f, 1.6f, 0, 0, 1, 1, -4.0f);  // farther, drawn over it
    glDepthRange(1.0, 1.0);
    glDepthFunc(GL_LEQUAL);
    glColor3f(0.4f, 0.7f, 0.9f);
    Rect(-5, -5, 5, 5, 0, 0, 1, 1, -8.0f);
    GLfloat range[2] = {};
    glGetFloatv(GL_DEPTH_RANGE, range);
    Note("depth range", range, 2);
}

void Scissor() {
    glEnable(GL_SCISSOR_TEST);
    glScissor(10, 20, 50, 60);
    glClearColor(0.3f, 0.3f, 0.8f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(0.9f, 0.6f, 0.1f);
    Rect(-1, -1, 1, 1);
    glScissor(70, 5, 41, 100);
    glColor3f(0.1f, 0.9f, 0.4f);
    Rect(P(30), P(30), P(120), P(90));
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    Note("scissor box", box, 4);
}

// ---- 12. pixels --------------------------------------------------------------------

std::vector<GLubyte> Pattern(int width, int height, int components, int seed) {
    std::vector<GLubyte> p(static_cast<size_t>(width * height * components));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                p[static_cast<size_t>((y * width + x) * components + c)] =
                    static_cast<GLubyte>((x * (37 + c * 11) + y * (53 - c * 7) + seed * (c + 1)) & 255);
    return p;
}

// A background with four corner colours, for the reads and copies.
void Backdrop() { ColouredRect(-1, -1, 1, 1, kCorners); }

void DrawPixelsAt() {
    Backdrop();
    const std::vector<GLubyte> picture = Pattern(37, 23, 4, 3);
    glRasterPos2f(P(20), P(30));
    glDrawPixels(37, 23, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
    glRasterPos2f(P(70.4f), P(80.6f));
    glDrawPixels(37, 23, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
}

// Part of the frame copied into a texture, then drawn enlarged.
void CopyTexImage() {
    Backdrop();
    glColor3f(0.1f, 0.1f, 0.1f);
    Rect(P(8), P(8), P(20), P(28));
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 4, 2, 32, 32, 0);
    GLint size[3] = {};
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &size[0]);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &size[1]);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &size[2]);
    Note("copied width, height, internal format", size, 3);
    glEnable(GL_TEXTURE_2D);
    glColor3f(1, 1, 1);
    Rect(P(40), P(40), P(124), P(124));
    glDeleteTextures(1, &t);
}

// Reads of the frame in RGB (rows padded to the pack alignment of 4) and BGRA.
void ReadPixelsFormats() {
    Backdrop();
    GLubyte rgb[3 * 24] = {};  // 3 rows of 7 pixels: 21 bytes a row, 24 with padding
    glReadPixels(3, 5, 7, 3, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    Note("rgb", rgb, 3 * 24);
    GLubyte bgra[4 * 4 * 2] = {};
    glReadPixels(100, 90, 4, 2, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
    Note("bgra", bgra, 4 * 4 * 2);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    GLubyte tight[3 * 5 * 2] = {};
    glReadPixels(60, 61, 5, 2, GL_RGB, GL_UNSIGNED_BYTE, tight);
    Note("rgb, alignment 1", tight, 3 * 5 * 2);
}

// An RGB texture read back (rows padded to 4), its size and format.
void GetTexImage() {
    const std::vector<GLubyte> picture = Pattern(5, 3, 3, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLuint t = MakeTexture(5, 3, GL_RGB, GL_RGB, picture.data(), GL_NEAREST);
    GLubyte back[16 * 3] = {};  // 15 bytes a row, 16 with padding
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back);
    Note("texels", back, 16 * 3);
    GLint size[3] = {};
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &size[0]);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &size[1]);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &size[2]);
    Note("width, height, internal format", size, 3);
    glEnable(GL_TEXTURE_2D);
    Rect(P(4), P(4), P(124), P(124));
    glDeleteTextures(1, &t);
}

// Luminance bytes into an RGB texture: grey texels, read back as RGB too.
void LuminanceIntoRgb() {
    const std::vector<GLubyte> grey = Pattern(4, 4, 1, 5);
    const GLuint t = MakeTexture(4, 4, GL_RGB, GL_LUMINANCE, grey.data(), GL_NEAREST);
    GLubyte back[4 * 4 * 3] = {};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back);
    Note("texels", back, 4 * 4 * 3);
    glEnable(GL_TEXTURE_2D);
    glColor3f(1.0f, 0.7f, 0.9f);
    Rect(P(4.4f), P(4.4f), P(123.3f), P(123.3f));
    glDeleteTextures(1, &t);
}

// Internal format 3 from unsigned ints, as the show makes an empty
// texture: black texels; then a part replaced with RGB bytes.
void UintZerosAndSubImage() {
    const std::vector<GLuint> zeros(8 * 8 * 3, 0u);
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, 8, 8, 0, GL_RGB, GL_UNSIGNED_INT, zeros.data());
    GLint format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    NoteInt("internal format", format);
    // 3 x 2 RGB bytes under the default alignment of 4: 9 bytes a row, 12 with padding.
    const GLubyte part[12 * 2] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0,
                                  255, 255, 0, 0, 255, 255, 255, 0, 255, 0, 0, 0};
    glTexSubImage2D(GL_TEXTURE_2D, 0, 2, 3, 3, 2, GL_RGB, GL_UNSIGNED_BYTE, part);
    glEnable(GL_TEXTURE_2D);
    glColor3f(1.0f, 1.0f, 1.0f);
    Backdrop();  // modulated by the texture: black but for the replaced part
    glDeleteTextures(1, &t);
}

// Mipmaps built by GLU and drawn small, at several sizes and receding.
template <int kWidth, int kHeight>
void Mipmaps() {
    const std::vector<GLubyte> picture = Pattern(kWidth, kHeight, 3, 7);
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    NoteInt("gluBuild2DMipmaps", gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB, kWidth, kHeight, GL_RGB,
                                                   GL_UNSIGNED_BYTE, picture.data()));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glEnable(GL_TEXTURE_2D);
    float x = 2;
    for (int size : {40, 20, 11, 6, 3, 1}) {
        Rect(P(x), P(80), P(x + static_cast<float>(size)), P(80.0f + static_cast<float>(size)));
        x += static_cast<float>(size) + 3.0f;
    }
    ViewInDepth();
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(-1.5f, -1, -1.2f);
    glTexCoord2f(3, 0);
    glVertex3f(1.5f, -1, -1.2f);
    glTexCoord2f(3, 12);
    glVertex3f(1.5f, -1, -20);
    glTexCoord2f(0, 12);
    glVertex3f(-1.5f, -1, -20);
    glEnd();
    glDeleteTextures(1, &t);
}

// ---- 13. fragment program -----------------------------------------------------------

// Three copies of a texture at shrinking scales and fading levels, each
// rounded to bytes, summed: the echo pass's program, as the engine makes it.
void FragmentProgramEcho() {
    const std::string text = EchoProgramText(0, 2, 0.8f, 0.5f, 0.15f);  // the engine's own program
    const std::vector<GLubyte> picture = Pattern(8, 8, 3, 2);
    const GLuint t = MakeTexture(8, 8, GL_RGB, GL_RGB, picture.data(), GL_LINEAR, GL_CLAMP_TO_EDGE);
    GLuint program = 0;
    ext::glGenProgramsARB(1, &program);
    ext::glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, program);
    ext::glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                            text.c_str());
    GLint errorAt = 0;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorAt);
    NoteInt("error position", errorAt);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    glEnable(GL_TEXTURE_2D);
    Rect(P(3), P(3), P(125), P(125));
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    ext::glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 0);
    ext::glDeleteProgramsARB(1, &program);
    glDeleteTextures(1, &t);
}

// ---- 14. matrices and GLU ------------------------------------------------------------

// A camera and a chain of odd turns, moves and scales; every matrix read
// back, points projected, and a cube drawn with it.
void Matrices() {
    glMatrixMode(GL_PROJECTION);
    gluPerspective(47.3, 1.37, 0.31, 517.0);
    GLdouble projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    Note("projection", projection, 16);
    glMatrixMode(GL_MODELVIEW);
    gluLookAt(3.1, 2.2, 5.7, 0.2, -0.3, 0.1, 0.1, 1.0, 0.2);
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    Note("look", m, 16);
    glRotatef(33.3f, 0.3f, 1.0f, 0.2f);
    glTranslated(0.37, -1.1, 0.9);
    glScalef(1.3f, 0.7f, 1.1f);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    Note("turned, moved, scaled", m, 16);
    glPushMatrix();
    glRotatef(-71.7f, 2.0f, 0.0f, 0.0f);
    glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
    glRotatef(180.0f, 0.0f, 1.0f, 0.0f);
    glRotatef(1234.5f, -0.4f, 0.3f, -0.8f);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    Note("pushed and turned", m, 16);
    glPopMatrix();
    GLdouble model[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    Note("popped", model, 16);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    static const double kPoints[3][3] = {{0, 0, 0}, {1, -1, 1}, {-3, 2, 40}};
    for (const double* p : kPoints) {
        GLdouble win[3];
        const GLint ok = gluProject(p[0], p[1], p[2], model, projection, viewport, &win[0], &win[1], &win[2]);
        NoteInt("projected", ok);
        Note("window", win, 3);
    }
    glMatrixMode(GL_TEXTURE);
    glRotatef(12.0f, 0, 0, 1);
    glScalef(2.0f, 0.5f, 1.0f);
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    Note("texture", m, 16);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    const float faces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f) {
        glColor3f(0.3f + 0.7f * std::fabs(faces[f][0]), 0.3f + 0.7f * std::fabs(faces[f][1]),
                  0.3f + 0.7f * std::fabs(faces[f][2]) + (f % 2 ? -0.3f : 0.0f));
        glPushMatrix();
        if (faces[f][0] != 0) glRotatef(90.0f * faces[f][0], 0, 1, 0);
        if (faces[f][1] != 0) glRotatef(-90.0f * faces[f][1], 1, 0, 0);
        if (faces[f][2] < 0) glRotatef(180.0f, 0, 1, 0);
        Rect(-1, -1, 1, 1, 0, 0, 1, 1, 1);
        glPopMatrix();
    }
    // A matrix loaded whole, then changed on top of.
    const GLfloat loaded[16] = {0.5f, 0.1f, 0, 0, -0.1f, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.2f, -0.6f, 0, 1};
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(loaded);
    glRotatef(30.0f, 0, 0, 1);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    Note("loaded and turned", m, 16);
    glDisable(GL_DEPTH_TEST);
    glColor3f(1.0f, 0.9f, 0.2f);
    Rect(-0.5f, -0.5f, 0.5f, 0.5f);
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    NoteInt("modelview depth", depth);
}

}  // namespace

const std::vector<Feature>& Features() {
    // Tolerances are 0 unless a comment says why.
    static const std::vector<Feature> kTable = {
        {"fog_linear_depth", FogFromDepth<GL_LINEAR>, 0},
        {"fog_exp_depth", FogFromDepth<GL_EXP>, 0},
        {"fog_exp2_depth", FogFromDepth<GL_EXP2>, 0},
        {"fog_coordinate", FogFromCoordinate, 0},
        {"texture_nearest", TextureNearest, 0},
        {"texture_linear_repeat", TextureLinearRepeat, 0},
        {"texture_rgba_blend", TextureRgbaBlend, 0},
        {"two_units", TwoUnits, 0},
        {"texgen_object_linear", TexGenObjectLinear, 0},
        // Light 0 as Mesa's fixed-function vertex program computes it and as
        // the layer's GLSL does: the same terms summed in another order.
        {"lighting_positional", Lighting<0, false>, 1},
        {"lighting_directional", Lighting<1, false>, 1},
        {"lighting_textured", Lighting<0, true>, 0},
        {"alpha_test", AlphaTest, 0},
        {"shading_smooth", Shading<GL_SMOOTH>, 0},
        {"shading_flat", Shading<GL_FLAT>, 0},
        {"shading_clipped", ShadingClipped, 0},
        {"display_lists", DisplayLists, 0},
        {"push_polygon", PushPolygon, 0},
        {"push_all", PushAll, 0},
        {"push_client_pixel_store", PushClientPixelStore, 0},
        {"lines_1", Lines<10, false>, 0},
        {"lines_2", Lines<20, false>, 0},
        {"lines_3", Lines<30, false>, 0},
        {"lines_1_5", Lines<15, false>, 0},
        {"lines_2_added", Lines<20, true>, 0},
        // As quads, the colours along the lines are exact; of their 64 ends
        // a few keep or lose a pixel: a one-pixel line decides its end pixel
        // by the diamond rule, which for an end off the pixel's middle row
        // differs from the square end (20 pixels at width 2, 24 at width 3).
        {"lines_2_as_quads", LinesAsQuads<20, false>, 0, 24},
        {"lines_3_as_quads", LinesAsQuads<30, false>, 0, 30},
        {"lines_2_added_as_quads", LinesAsQuads<20, true>, 0, 24},
        {"blend_modes", BlendModes, 0},
        // A colour of 0.3 is 76.5 levels, on the rounding edge; in depth, the
        // colour is interpolated over w, which Mesa's vertex program and the
        // layer's GLSL compute in another order, so it rounds either way.
        {"depth_tests", DepthTests, 1},
        {"scissor", Scissor, 0},
        {"draw_pixels", DrawPixelsAt, 0},
        {"copy_tex_image", CopyTexImage, 0},
        {"read_pixels_formats", ReadPixelsFormats, 0},
        {"get_tex_image", GetTexImage, 0},
        {"luminance_into_rgb", LuminanceIntoRgb, 0},
        {"uint_zeros_and_sub_image", UintZerosAndSubImage, 0},
        {"mipmaps_64x64", Mipmaps<64, 64>, 0},
        {"mipmaps_50x30", Mipmaps<50, 30>, 0},
        {"fragment_program_echo", FragmentProgramEcho, 0},
        {"matrices", Matrices, 1},  // the cube's faces of 0.3 in depth, as for depth_tests
    };
    return kTable;
}

std::vector<uint8_t> DrawFeature(const Feature& feature, std::string& values) {
    values.clear();
    ResetState();
    g_values = &values;
    feature.draw();
    NoteInt("error", static_cast<GLint>(glGetError()));
    g_values = nullptr;
    glFinish();
    std::vector<uint8_t> pixels(static_cast<size_t>(kFeatureSize) * kFeatureSize * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, kFeatureSize, kFeatureSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    ResetState();
    return pixels;
}
