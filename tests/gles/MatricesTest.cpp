// The layer's matrix arithmetic against the desktop path itself: the same
// calls made on the test context's Mesa and libGLU, the matrices read back
// and required to be the same bits.
#include "gles/Matrices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "display/GLWindow.h"
#include "platform/GL.h"
#include "support/GLTestContext.h"

namespace {

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// One matrix call, made on GL and on a gles::Matrix alike.
struct Op {
    enum Kind { kRotate, kTranslate, kScale, kLookAt, kPerspective } kind;
    std::vector<double> v;
};

Op Rotate(float angle, float x, float y, float z) { return {Op::kRotate, {angle, x, y, z}}; }
Op Translate(float x, float y, float z) { return {Op::kTranslate, {x, y, z}}; }
Op Scale(float x, float y, float z) { return {Op::kScale, {x, y, z}}; }
Op LookAt(std::vector<double> v) { return {Op::kLookAt, std::move(v)}; }
Op Perspective(double fovy, double aspect, double zNear, double zFar) {
    return {Op::kPerspective, {fovy, aspect, zNear, zFar}};
}

void ApplyToGL(const Op& op) {
    const std::vector<double>& v = op.v;
    const auto f = [&v](int i) { return static_cast<float>(v[i]); };
    switch (op.kind) {
    case Op::kRotate: glRotatef(f(0), f(1), f(2), f(3)); break;
    case Op::kTranslate: glTranslatef(f(0), f(1), f(2)); break;
    case Op::kScale: glScalef(f(0), f(1), f(2)); break;
    case Op::kLookAt: gluLookAt(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]); break;
    case Op::kPerspective: gluPerspective(v[0], v[1], v[2], v[3]); break;
    }
}

void ApplyToMatrix(gles::Matrix& m, const Op& op) {
    const std::vector<double>& v = op.v;
    const auto f = [&v](int i) { return static_cast<float>(v[i]); };
    switch (op.kind) {
    case Op::kRotate: gles::Rotate(m, f(0), f(1), f(2), f(3)); break;
    case Op::kTranslate: gles::Translate(m, f(0), f(1), f(2)); break;
    case Op::kScale: gles::Scale(m, f(0), f(1), f(2)); break;
    case Op::kLookAt: gles::LookAt(m, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]); break;
    case Op::kPerspective: gles::Perspective(m, v[0], v[1], v[2], v[3]); break;
    }
}

struct Case {
    const char* name;
    GLenum mode;
    std::vector<Op> ops;
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"rotate about z", GL_MODELVIEW, {Rotate(33.3f, 0, 0, 1)}},
        {"rotate 90 about x", GL_MODELVIEW, {Rotate(90, 1, 0, 0)}},
        {"rotate about -y", GL_MODELVIEW, {Rotate(-45, 0, -1, 0)}},
        {"rotate about a long z axis", GL_MODELVIEW, {Rotate(90, 0, 0, 5)}},
        {"rotate 180 and 270", GL_MODELVIEW, {Rotate(180, 0, 1, 0), Rotate(270, 0, 0, -1)}},
        {"general rotation", GL_MODELVIEW, {Rotate(33.3f, 1, 2, 3)}},
        {"general rotations", GL_MODELVIEW, {Rotate(123.456f, 0.3f, -0.5f, 0.8f), Rotate(-77.7f, 1, 1, 0)}},
        {"zero angle", GL_MODELVIEW, {Scale(-1, 1, 1), Rotate(0, 1, 0, 0)}},
        {"no axis", GL_MODELVIEW, {Translate(1, 2, 3), Rotate(30, 0, 0, 0), Rotate(30, 1e-5f, 0, 1e-5f)}},
        {"translate", GL_MODELVIEW, {Translate(1.5f, -2, 3.25f)}},
        {"rotate, then translate far",
         GL_MODELVIEW,
         {Rotate(33.3f, 1, 2, 3), Translate(1000.1f, -0.3f, 77.7f), Rotate(-12.3f, 0, 1, 0),
          Translate(0.7f, 1.9f, -3.1f)}},
        {"translate twice after a rotation",
         GL_MODELVIEW,
         {Rotate(33.3f, 1, 2, 3), Translate(2.5f, -1.25f, 4), Translate(1.1f, -2.7f, 3.3f)}},
        {"negative scales",
         GL_MODELVIEW,
         {Scale(-1, -1, 1), Rotate(90, 0, 0, 1), Translate(0.1f, 0.2f, 0.3f)}},
        // Off-diagonal -0s, which Mesa's 3x4 product keeps and a full one
        // would turn into +0.
        {"mirrored in all axes, then rotated", GL_MODELVIEW, {Scale(-1, -1, -1), Rotate(90, 0, 0, 1)}},
        {"mirror then rotate",
         GL_MODELVIEW,
         {Scale(1, -1, -2.5f), Rotate(33.3f, 0, 1, 0), Scale(-0.5f, 3, 1)}},
        {"a model's placement",
         GL_MODELVIEW,
         {Translate(0, 0, -10), Rotate(33.3f, 1, 0, 0), Rotate(-77.7f, 0, 1, 0), Scale(1.5f, 1.5f, 1.5f),
          Rotate(12.345f, 0, 0, 1), Translate(2, 0, 0)}},
        {"look at", GL_MODELVIEW, {LookAt({0, 2, 5, 0, 0, 0, 0, 1, 0})}},
        {"look at, oblique", GL_MODELVIEW, {LookAt({3.7, 1.2, -4.4, 0.5, 0.25, 0, 0.1, 1, 0.2})}},
        {"look down an axis", GL_MODELVIEW, {LookAt({0, 0, 5, 0, 0, 0, 0, 1, 0})}},
        {"look at, then place",
         GL_MODELVIEW,
         {LookAt({3.7, 1.2, -4.4, 0.5, 0.25, 0, 0.1, 1, 0.2}), Translate(1, 0, -2), Rotate(33.3f, 0, 1, 0),
          Rotate(45, 1, 1, 1), Scale(2, 2, 2)}},
        {"look at the same point", GL_MODELVIEW, {LookAt({1, 1, 1, 1, 1, 1, 0, 1, 0})}},
        {"perspective", GL_PROJECTION, {Perspective(45, 640.0 / 480.0, 0.1, 100)}},
        {"perspective, wide", GL_PROJECTION, {Perspective(90, 16.0 / 9.0, 0.5, 50)}},
        {"perspective, odd", GL_PROJECTION, {Perspective(33.3, 1.25, 1, 1000)}},
        {"perspective, narrow", GL_PROJECTION, {Perspective(1.7, 0.75, 0.01, 5000)}},
        {"perspective, odd angles",
         GL_PROJECTION,
         {Perspective(37.5, 1.6, 0.3, 300), Perspective(70.3, 1.1, 2, 9), Perspective(123.4, 0.9, 1, 2)}},
        {"perspective, composed", GL_PROJECTION, {Translate(0.25f, 0, 0), Perspective(60, 1, 1, 20)}},
        {"perspective then rotate", GL_PROJECTION, {Perspective(60, 1, 1, 20), Rotate(90, 0, 0, 1)}},
        // The early returns of gluPerspective.
        {"perspective, zero fovy", GL_PROJECTION, {Perspective(0, 1, 1, 20)}},
        {"perspective, zero aspect", GL_PROJECTION, {Perspective(45, 0, 1, 20)}},
        {"perspective, near is far", GL_PROJECTION, {Perspective(45, 1, 5, 5)}},
    };
    return cases;
}

// The inverse of m worked out in double (Gauss-Jordan with partial
// pivoting), column-major.
std::vector<double> InverseInDouble(const gles::Matrix& m) {
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c) a[r][c] = c < 4 ? m.m[c * 4 + r] : (c - 4 == r ? 1 : 0);
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        std::swap(a[c], a[pivot]);
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            const double f = a[r][c] / a[c][c];
            for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
        }
    }
    std::vector<double> inv(16);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) inv[c * 4 + r] = a[r][c + 4] / a[r][r];
    return inv;
}

std::string Hex(float f) {
    char text[32];
    std::snprintf(text, sizeof(text), "%a", f);
    return text;
}

void ExpectSameBits(const float* gl, const gles::Matrix& ours, const std::string& what) {
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(std::bit_cast<uint32_t>(gl[i]), std::bit_cast<uint32_t>(ours.m[i]))
            << what << ", element " << i << ": GL " << Hex(gl[i]) << ", ours " << Hex(ours.m[i]);
}

// Each test works one level down both matrix stacks and puts back the matrix
// mode, so the shared context's matrices come out as they went in.
class MatricesTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureGLTestContext());
        glGetIntegerv(GL_MATRIX_MODE, &savedMode_);
        for (GLenum mode : {GL_PROJECTION, GL_MODELVIEW}) {
            glMatrixMode(mode);
            glPushMatrix();
        }
    }
    void TearDown() override {
        for (GLenum mode : {GL_PROJECTION, GL_MODELVIEW}) {
            glMatrixMode(mode);
            glPopMatrix();
        }
        glMatrixMode(static_cast<GLenum>(savedMode_));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // The identity, with Mesa's notes on it cleared as a new context has
    // them. Mesa remembers what kind of matrix the current one is (it takes
    // a cheaper product for two affine matrices, which can differ from the
    // full one in the sign of a zero) and glLoadIdentity keeps that note;
    // a loaded matrix is classified afresh, and glPushMatrix does that.
    static void FreshIdentity(GLenum mode) {
        glMatrixMode(mode);
        glLoadIdentity();
        glTranslatef(1, 0, 0);  // glLoadMatrixf of an equal matrix is skipped
        glLoadMatrixf(kIdentity);
        glPushMatrix();
        glPopMatrix();
    }

    static void Read(GLenum mode, float out[16]) {
        glGetFloatv(mode == GL_PROJECTION ? GL_PROJECTION_MATRIX : GL_MODELVIEW_MATRIX, out);
    }

    GLint savedMode_ = GL_MODELVIEW;
};

}  // namespace

TEST_F(MatricesTest, CallSequencesGiveMesasBits) {
    for (const Case& c : Cases()) {
        FreshIdentity(c.mode);
        gles::Matrix ours = gles::IdentityMatrix();
        std::string steps;
        for (size_t i = 0; i < c.ops.size(); ++i) {
            ApplyToGL(c.ops[i]);
            ApplyToMatrix(ours, c.ops[i]);
            float gl[16];
            Read(c.mode, gl);
            ExpectSameBits(gl, ours, std::string(c.name) + ", after step " + std::to_string(i + 1));
        }
    }
}

// Where Rotate cannot follow Mesa bit for bit. Mesa notes that a matrix
// came from glMultMatrix (gluLookAt's) and multiplies the next rotation in
// full until it classifies the matrix again (at glPushMatrix or a draw);
// Rotate goes by the matrix's bottom row and takes the 3x4 product. The
// values are equal; a zero may differ in sign.
TEST_F(MatricesTest, RightAfterLookAtARotationCanDifferInTheSignOfAZero) {
    const Op view[] = {LookAt({0, 0, 5, 0, 0, 0, 0, 1, 0}), Scale(-1, -1, -1)};
    const Op rotation = Rotate(90, 0, 0, 1);
    for (bool classified : {false, true}) {
        FreshIdentity(GL_MODELVIEW);
        gles::Matrix ours = gles::IdentityMatrix();
        for (const Op& op : view) {
            ApplyToGL(op);
            ApplyToMatrix(ours, op);
        }
        if (classified) {
            glPushMatrix();
            glPopMatrix();
        }
        ApplyToGL(rotation);
        ApplyToMatrix(ours, rotation);
        float gl[16];
        Read(GL_MODELVIEW, gl);
        if (classified) {
            // Once Mesa has classified the matrix, the two agree to the bit.
            ExpectSameBits(gl, ours, "classified by glPushMatrix");
            continue;
        }
        int signsDiffering = 0;
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(gl[i], ours.m[i]) << "element " << i;
            signsDiffering += std::signbit(gl[i]) != std::signbit(ours.m[i]);
        }
        EXPECT_GT(signsDiffering, 0) << "Mesa took the 3x4 product: Rotate can follow it after gluLookAt";
    }
}

TEST_F(MatricesTest, IdentityIsGLs) {
    FreshIdentity(GL_MODELVIEW);
    float gl[16];
    Read(GL_MODELVIEW, gl);
    ExpectSameBits(gl, gles::IdentityMatrix(), "identity");
}

TEST_F(MatricesTest, MultiplyIsGlMultMatrixf) {
    const gles::Matrix start = [] {
        gles::Matrix m = gles::IdentityMatrix();
        gles::Rotate(m, 33.3f, 1, 2, 3);
        gles::Translate(m, 0.5f, -1, 2);
        gles::Scale(m, -1, 1, 1);
        return m;
    }();
    const gles::Matrix factors[] = {
        {{0.5f, 1, -2, 0, 3, 0.25f, 1, 0, -1, 2, 0.75f, 0.1f, 4, -3, 2, 1}},
        {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},   // skipped by Mesa
        {{1, -0.0f, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},  // not bytewise the identity
        {{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1, -1, 0, 0, -3, 0}},
    };
    int n = 0;
    for (const gles::Matrix& b : factors) {
        FreshIdentity(GL_MODELVIEW);
        glLoadMatrixf(start.m);
        glMultMatrixf(b.m);
        float gl[16];
        Read(GL_MODELVIEW, gl);
        ExpectSameBits(gl, gles::Multiply(start, b), "factor " + std::to_string(n++));
    }
}

TEST_F(MatricesTest, MultiplyByDoublesIsGlMultMatrixd) {
    const double b[16] = {0.1, 1.0 / 3.0, -2.5, 0, 3.14159265358979, 0.25, 1e-9, 0, -1, 2, 0.7, 0.125,
                          4, -3.3, 2, 1};
    FreshIdentity(GL_MODELVIEW);
    glRotatef(33.3f, 0, 1, 0);
    glMultMatrixd(b);
    gles::Matrix ours = gles::IdentityMatrix();
    gles::Rotate(ours, 33.3f, 0, 1, 0);
    gles::MultiplyByDoubles(ours, b);
    float gl[16];
    Read(GL_MODELVIEW, gl);
    ExpectSameBits(gl, ours, "glMultMatrixd");
}

TEST_F(MatricesTest, ProjectIsGluProject) {
    // Matrices as the engine has them: read back from GL as doubles.
    FreshIdentity(GL_PROJECTION);
    gluPerspective(45, 640.0 / 480.0, 0.1, 100);
    FreshIdentity(GL_MODELVIEW);
    gluLookAt(3.7, 1.2, -4.4, 0.5, 0.25, 0, 0.1, 1, 0.2);
    glRotatef(33.3f, 0, 1, 0);
    double model[16], proj[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    const double hand[16] = {0.3, 0.1, -0.2, 0, 1.0 / 3.0, 0.9, 0.05, 0, -0.1, 0.2, 1.1, 0, 7, -2, 0.5, 1};
    const int viewports[][4] = {{0, 0, 640, 480}, {17, -3, 333, 201}};
    const double points[][3] = {{0, 0, 0}, {1.5, -2.25, 3}, {0.1, 0.2, 0.3}, {-40, 12, 7.77}};
    const double* models[] = {model, hand};
    for (const double* m : models)
        for (const auto& vp : viewports)
            for (const auto& p : points) {
                double glX = -1, glY = -1, glZ = -1, x = -2, y = -2, z = -2;
                const GLint glResult = gluProject(p[0], p[1], p[2], m, proj, vp, &glX, &glY, &glZ);
                const int result = gles::Project(p[0], p[1], p[2], m, proj, vp, &x, &y, &z);
                ASSERT_EQ(result, glResult);
                EXPECT_EQ(std::bit_cast<uint64_t>(x), std::bit_cast<uint64_t>(glX)) << x << " " << glX;
                EXPECT_EQ(std::bit_cast<uint64_t>(y), std::bit_cast<uint64_t>(glY)) << y << " " << glY;
                EXPECT_EQ(std::bit_cast<uint64_t>(z), std::bit_cast<uint64_t>(glZ)) << z << " " << glZ;
            }

    // A point in the eye's plane has clip w 0: both refuse, writing nothing.
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double x = 7, y = 8, z = 9;
    EXPECT_EQ(gluProject(1, 2, 0, identity, proj, viewports[0], &x, &y, &z), GL_FALSE);
    EXPECT_EQ(gles::Project(1, 2, 0, identity, proj, viewports[0], &x, &y, &z), GL_FALSE);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    EXPECT_EQ(z, 9);
}

// The normal matrix against the inverse worked out in double, to float
// precision: the kinds of matrix Mesa tells apart, each inverted its way.
// (Mesa's own inverse is compared bit for bit in the test after this one.)
TEST(MatricesNormal, NormalMatrixIsTheInverseTranspose) {
    struct NormalCase {
        const char* name;
        std::vector<Op> ops;
    };
    const NormalCase cases[] = {
        {"identity", {}},
        {"rotation", {Rotate(33.3f, 1, 2, 3)}},
        {"rotation and translation", {Translate(1, -2, 3), Rotate(-77.7f, 0, 1, 0)}},
        {"2D rotation", {Rotate(33.3f, 0, 0, 1), Translate(4, 5, 0)}},
        {"uniform scale", {Rotate(45, 1, 1, 0), Scale(2, 2, 2)}},
        {"scale in the plane", {Scale(2, 3, 1)}},
        {"scale", {Translate(1, 2, 3), Scale(2, -3, 0.5f)}},
        {"shear-free general", {Rotate(33.3f, 1, 0, 0), Scale(1, 2, 3), Rotate(12.345f, 0, 1, 1)}},
        {"camera", {LookAt({3.7, 1.2, -4.4, 0.5, 0.25, 0, 0.1, 1, 0.2}), Rotate(33.3f, 0, 1, 0)}},
        {"projective", {Perspective(45, 1.5, 1, 10), Rotate(10, 1, 0, 0)}},
    };
    for (const NormalCase& c : cases) {
        gles::Matrix m = gles::IdentityMatrix();
        for (const Op& op : c.ops) ApplyToMatrix(m, op);
        float normal[9];
        gles::NormalMatrix(m, normal);

        const std::vector<double> inv = InverseInDouble(m);
        for (int col = 0; col < 3; ++col)
            for (int r = 0; r < 3; ++r) {
                const double expected = inv[r * 4 + col];  // the transpose: (col, row) of the inverse
                EXPECT_NEAR(normal[col * 3 + r], expected, 4e-7 * std::max(1.0, std::fabs(expected)))
                    << c.name << ", row " << r << " column " << col;
            }
    }
}

TEST(MatricesNormal, SingularModelviewGivesTheIdentity) {
    // Mesa uses the identity when it cannot invert the modelview.
    gles::Matrix m = gles::IdentityMatrix();
    gles::Rotate(m, 33.3f, 1, 2, 3);
    gles::Scale(m, 1, 0, 1);
    float normal[9];
    gles::NormalMatrix(m, normal);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(normal[i], identity[i]) << i;
}

// Mesa keeps the inverse it transforms normals by to itself, and glGet gives
// no way to read it; but an ARB fragment program can
// (state.matrix.modelview.invtrans), and a float target keeps its rows to the
// bit, the sign of a zero too (a varying would not: interpolation makes -0
// +0). Mesa picks its inverse routine from notes on how the matrix was made;
// after glLoadMatrixf it goes by the values alone, as NormalMatrix does, and
// the two must agree to the bit. A matrix made by glRotatef and a uniform
// glScalef instead is inverted by another routine (transpose and divide by
// the squared scale) and can differ in the last bit; the engine's lit
// glyphs are only translated and rotated, which both invert by transposing.
TEST_F(MatricesTest, NormalMatrixIsMesasToTheBit) {
    if (!ext::glGenProgramsARB || !ext::HasFramebuffers())
        GTEST_SKIP() << "no fragment programs or framebuffers";
    constexpr int kRows = 3;
    GLint drawFramebuffer = 0, readFramebuffer = 0, texture = 0, vertexProgram = 0, fragmentProgram = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    ext::glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &vertexProgram);
    ext::glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &fragmentProgram);
    glPushAttrib(GL_ALL_ATTRIB_BITS);

    // A 3x1 float target, one pixel per row of the matrix.
    GLuint target = 0, framebuffer = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kRows, 1, 0, GL_RGBA, GL_FLOAT, nullptr);
    ext::glGenFramebuffers(1, &framebuffer);
    ext::glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    ext::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    ASSERT_EQ(ext::glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    // Points placed in clip space whatever the modelview; each pixel gets a
    // row of the inverse transpose.
    GLuint programs[1 + kRows];
    ext::glGenProgramsARB(1 + kRows, programs);
    auto load = [](GLenum kind, GLuint program, const std::string& text) {
        ext::glBindProgramARB(kind, program);
        ext::glProgramStringARB(kind, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                                text.c_str());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << glGetString(GL_PROGRAM_ERROR_STRING_ARB);
    };
    load(GL_VERTEX_PROGRAM_ARB, programs[0], "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n");
    for (int r = 0; r < kRows; ++r)
        load(GL_FRAGMENT_PROGRAM_ARB, programs[1 + r],
             "!!ARBfp1.0\nMOV result.color, state.matrix.modelview.invtrans.row[" + std::to_string(r) +
                 "];\nEND\n");
    glEnable(GL_VERTEX_PROGRAM_ARB);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    for (GLenum cap : {GL_DEPTH_TEST, GL_BLEND, GL_ALPHA_TEST, GL_SCISSOR_TEST, GL_STENCIL_TEST,
                       GL_POINT_SMOOTH})
        glDisable(cap);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPointSize(1);
    glViewport(0, 0, kRows, 1);

    struct Made {
        const char* name;
        std::vector<Op> ops;
    };
    const Made matrices[] = {
        {"identity", {}},
        {"rotation and translation", {Rotate(33.3f, 1, 2, 3), Translate(1, 2, 3)}},
        {"2D rotation", {Rotate(33.3f, 0, 0, 1), Translate(4, 5, 0)}},
        {"2D, scaled", {Rotate(33.3f, 0, 0, 1), Scale(2, 3, 1)}},
        {"scale in the plane", {Scale(2, 3, 1)}},
        {"scale", {Translate(1, 2, 3), Scale(2, -3, 0.5f)}},
        {"uniformly scaled rotation", {Rotate(45, 1, 1, 0), Scale(2, 2, 2)}},
        {"general", {Rotate(33.3f, 1, 0, 0), Scale(1, 2, 3), Rotate(12.345f, 0, 1, 1)}},
        {"mirror", {Scale(-1, -1, -1), Rotate(90, 0, 0, 1)}},
        {"camera", {LookAt({3.7, 1.2, -4.4, 0.5, 0.25, 0, 0.1, 1, 0.2}), Rotate(33.3f, 0, 1, 0)}},
        {"projective", {Perspective(45, 1.5, 1, 10), Rotate(10, 1, 0, 0)}},
        {"singular", {Rotate(33.3f, 1, 2, 3), Scale(1, 0, 1)}},
    };
    for (const Made& made : matrices) {
        gles::Matrix m = gles::IdentityMatrix();
        for (const Op& op : made.ops) ApplyToMatrix(m, op);
        FreshIdentity(GL_MODELVIEW);
        glTranslatef(1, 0, 0);  // so that loading m is never skipped as no change
        glLoadMatrixf(m.m);
        for (int r = 0; r < kRows; ++r) {
            ext::glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, programs[1 + r]);
            glBegin(GL_POINTS);
            glVertex4f(-1.0f + (2.0f * r + 1.0f) / kRows, 0, 0, 1);
            glEnd();
        }
        float rows[kRows * 4];
        glReadPixels(0, 0, kRows, 1, GL_RGBA, GL_FLOAT, rows);
        float ours[9];
        gles::NormalMatrix(m, ours);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(std::bit_cast<uint32_t>(rows[r * 4 + c]), std::bit_cast<uint32_t>(ours[c * 3 + r]))
                    << made.name << ", row " << r << " column " << c << ": Mesa " << Hex(rows[r * 4 + c])
                    << ", ours " << Hex(ours[c * 3 + r]);
    }

    glPopAttrib();
    ext::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, static_cast<GLuint>(vertexProgram));
    ext::glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, static_cast<GLuint>(fragmentProgram));
    ext::glDeleteProgramsARB(1 + kRows, programs);
    ext::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    ext::glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    ext::glDeleteFramebuffers(1, &framebuffer);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glDeleteTextures(1, &target);
}
