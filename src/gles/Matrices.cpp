// Mesa 22.3 (src/mesa/math/m_matrix.c, src/mesa/main/matrix.c,
// src/util/u_math.c) and libGLU 9.0 (src/libutil/project.c), step by step:
// the same operations in the same order and precision, so that the floats
// come out identical. Nothing here may be "simplified" into an equivalent
// formula: a different order of additions is a different last bit. (Nor
// may a * b + c become one fused multiply-add: x86-64 and WebAssembly builds
// have none by default; a build that fuses, like -ffp-contract=fast on a CPU
// with FMA, computes other bits, as Mesa built that way would.)
#include "gles/Matrices.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace gles {
namespace {

constexpr Matrix kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
constexpr double kPi = 3.14159265358979323846;  // M_PI, and libGLU's __glPi

// Element (row, col) of a column-major matrix.
float& At(float* m, int row, int col) { return m[col * 4 + row]; }
float At(const float* m, int row, int col) { return m[col * 4 + row]; }

// Mesa's matmul4: each element the four products of a's row and b's column,
// summed left to right.
Matrix Product4(const Matrix& a, const Matrix& b) {
    Matrix p;
    for (int i = 0; i < 4; ++i) {
        const float ai0 = At(a.m, i, 0), ai1 = At(a.m, i, 1), ai2 = At(a.m, i, 2), ai3 = At(a.m, i, 3);
        for (int j = 0; j < 4; ++j)
            At(p.m, i, j) = ai0 * At(b.m, 0, j) + ai1 * At(b.m, 1, j) + ai2 * At(b.m, 2, j) +
                            ai3 * At(b.m, 3, j);
    }
    return p;
}

// Mesa's matmul34, for two matrices whose bottom row is 0 0 0 1: the terms
// that would multiply by that row's zeros are left out and the bottom row is
// written as constants. The values are those of Product4; only the sign of a
// zero element can differ (-0 + 0 is +0).
Matrix Product34(const Matrix& a, const Matrix& b) {
    Matrix p;
    for (int i = 0; i < 3; ++i) {
        const float ai0 = At(a.m, i, 0), ai1 = At(a.m, i, 1), ai2 = At(a.m, i, 2), ai3 = At(a.m, i, 3);
        for (int j = 0; j < 3; ++j)
            At(p.m, i, j) = ai0 * At(b.m, 0, j) + ai1 * At(b.m, 1, j) + ai2 * At(b.m, 2, j);
        At(p.m, i, 3) = ai0 * At(b.m, 0, 3) + ai1 * At(b.m, 1, 3) + ai2 * At(b.m, 2, 3) + ai3;
    }
    At(p.m, 3, 0) = 0;
    At(p.m, 3, 1) = 0;
    At(p.m, 3, 2) = 0;
    At(p.m, 3, 3) = 1;
    return p;
}

bool BottomRowIsAffine(const Matrix& m) {
    return m.m[3] == 0 && m.m[7] == 0 && m.m[11] == 0 && m.m[15] == 1;
}

// ---- Mesa's inverses (m_matrix.c), for the normal matrix -------------------

// SQ(1e-6F), the tolerance of Mesa's matrix analysis.
constexpr float kTolerance = 1e-6F * 1e-6F;
float Sq(float x) { return x * x; }
float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// util_invert_mat4x4: Gauss-Jordan elimination with partial pivoting.
bool InvertGeneral(const float* m, float* out) {
    float wtmp[4][8];
    float *r0 = wtmp[0], *r1 = wtmp[1], *r2 = wtmp[2], *r3 = wtmp[3];
    float* rows[4] = {r0, r1, r2, r3};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) rows[r][c] = At(m, r, c);
        for (int c = 4; c < 8; ++c) rows[r][c] = (c - 4 == r) ? 1.0f : 0.0f;
    }
    // The row operations, with Mesa's skipping of zero multipliers kept:
    // subtracting m * 0 would turn a -0 into +0.
    auto eliminate = [](float* row, const float* pivotRow, float mul, int from) {
        for (int c = from; c < 4; ++c) row[c] -= mul * pivotRow[c];
    };

    if (std::fabs(r3[0]) > std::fabs(r2[0])) std::swap(r3, r2);
    if (std::fabs(r2[0]) > std::fabs(r1[0])) std::swap(r2, r1);
    if (std::fabs(r1[0]) > std::fabs(r0[0])) std::swap(r1, r0);
    if (0.0F == r0[0]) return false;
    float m1 = r1[0] / r0[0], m2 = r2[0] / r0[0], m3 = r3[0] / r0[0];
    eliminate(r1, r0, m1, 1);
    eliminate(r2, r0, m2, 1);
    eliminate(r3, r0, m3, 1);
    for (int c = 4; c < 8; ++c) {
        const float s = r0[c];
        if (s != 0.0F) {
            r1[c] -= m1 * s;
            r2[c] -= m2 * s;
            r3[c] -= m3 * s;
        }
    }

    if (std::fabs(r3[1]) > std::fabs(r2[1])) std::swap(r3, r2);
    if (std::fabs(r2[1]) > std::fabs(r1[1])) std::swap(r2, r1);
    if (0.0F == r1[1]) return false;
    m2 = r2[1] / r1[1];
    m3 = r3[1] / r1[1];
    eliminate(r2, r1, m2, 2);
    eliminate(r3, r1, m3, 2);
    for (int c = 4; c < 8; ++c) {
        const float s = r1[c];
        if (0.0F != s) {
            r2[c] -= m2 * s;
            r3[c] -= m3 * s;
        }
    }

    if (std::fabs(r3[2]) > std::fabs(r2[2])) std::swap(r3, r2);
    if (0.0F == r2[2]) return false;
    m3 = r3[2] / r2[2];
    for (int c = 3; c < 8; ++c) r3[c] -= m3 * r2[c];

    if (0.0F == r3[3]) return false;
    float s = 1.0F / r3[3];  // back substitute row 3
    for (int c = 4; c < 8; ++c) r3[c] *= s;

    float m0;
    m2 = r2[3];  // row 2
    s = 1.0F / r2[2];
    for (int c = 4; c < 8; ++c) r2[c] = s * (r2[c] - r3[c] * m2);
    m1 = r1[3];
    for (int c = 4; c < 8; ++c) r1[c] -= r3[c] * m1;
    m0 = r0[3];
    for (int c = 4; c < 8; ++c) r0[c] -= r3[c] * m0;

    m1 = r1[2];  // row 1
    s = 1.0F / r1[1];
    for (int c = 4; c < 8; ++c) r1[c] = s * (r1[c] - r2[c] * m1);
    m0 = r0[2];
    for (int c = 4; c < 8; ++c) r0[c] -= r2[c] * m0;

    m0 = r0[1];  // row 0
    s = 1.0F / r0[0];
    for (int c = 4; c < 8; ++c) r0[c] = s * (r0[c] - r1[c] * m0);

    const float* solved[4] = {r0, r1, r2, r3};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) At(out, r, c) = solved[r][c + 4];
    return true;
}

// invert_matrix_3d_general's upper 3x3: the adjugate over the determinant,
// whose six terms are summed positives first, then negatives.
bool Invert3DGeneral(const float* in, float* out) {
    float pos = 0, neg = 0;
    const float terms[6] = {
        At(in, 0, 0) * At(in, 1, 1) * At(in, 2, 2),  At(in, 1, 0) * At(in, 2, 1) * At(in, 0, 2),
        At(in, 2, 0) * At(in, 0, 1) * At(in, 1, 2),  -At(in, 2, 0) * At(in, 1, 1) * At(in, 0, 2),
        -At(in, 1, 0) * At(in, 0, 1) * At(in, 2, 2), -At(in, 0, 0) * At(in, 2, 1) * At(in, 1, 2)};
    for (float t : terms) {
        if (t >= 0.0F) pos += t;
        else neg += t;
    }
    float det = pos + neg;
    if (std::fabs(det) < 1e-25F) return false;
    det = 1.0F / det;
    At(out, 0, 0) = ((At(in, 1, 1) * At(in, 2, 2) - At(in, 2, 1) * At(in, 1, 2)) * det);
    At(out, 0, 1) = (-(At(in, 0, 1) * At(in, 2, 2) - At(in, 2, 1) * At(in, 0, 2)) * det);
    At(out, 0, 2) = ((At(in, 0, 1) * At(in, 1, 2) - At(in, 1, 1) * At(in, 0, 2)) * det);
    At(out, 1, 0) = (-(At(in, 1, 0) * At(in, 2, 2) - At(in, 2, 0) * At(in, 1, 2)) * det);
    At(out, 1, 1) = ((At(in, 0, 0) * At(in, 2, 2) - At(in, 2, 0) * At(in, 0, 2)) * det);
    At(out, 1, 2) = (-(At(in, 0, 0) * At(in, 1, 2) - At(in, 1, 0) * At(in, 0, 2)) * det);
    At(out, 2, 0) = ((At(in, 1, 0) * At(in, 2, 1) - At(in, 2, 0) * At(in, 1, 1)) * det);
    At(out, 2, 1) = (-(At(in, 0, 0) * At(in, 2, 1) - At(in, 2, 0) * At(in, 0, 1)) * det);
    At(out, 2, 2) = ((At(in, 0, 0) * At(in, 1, 1) - At(in, 1, 0) * At(in, 0, 1)) * det);
    return true;
}

// invert_matrix_3d's upper 3x3, given the flags the analysis found: a pure
// rotation inverts by transposing, a rotation with uniform scale by
// transposing and dividing by the squared scale, anything else in full.
bool Invert3D(const float* in, float* out, bool generalScale, bool uniformScale, bool rotation) {
    if (generalScale || !rotation) return Invert3DGeneral(in, out);
    float scale = 1.0F;
    if (uniformScale) {
        scale = At(in, 0, 0) * At(in, 0, 0) + At(in, 0, 1) * At(in, 0, 1) + At(in, 0, 2) * At(in, 0, 2);
        if (scale == 0.0F) return false;
        scale = 1.0F / scale;
    }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            At(out, r, c) = uniformScale ? scale * At(in, c, r) : At(in, c, r);
    return true;
}

// Mesa's analyse_from_scratch (which kind of matrix m is, from which of its
// elements are 0 or 1 and how its columns relate) followed by the inverse
// routine for that kind. Only the upper 3x3 of out is meant; false when Mesa
// finds m singular (it then uses the identity).
bool InvertAsMesa(const float* m, float* out) {
    constexpr auto zero = [](int i) { return 1u << i; };
    constexpr auto one = [](int i) { return 1u << (i + 16); };
    constexpr unsigned kIdentityMask = one(0) | zero(4) | zero(8) | zero(12) | zero(1) | one(5) |
                                       zero(9) | zero(13) | zero(2) | zero(6) | one(10) | zero(14) |
                                       zero(3) | zero(7) | zero(11) | one(15);
    constexpr unsigned k2DNoRot = zero(4) | zero(8) | zero(1) | zero(9) | zero(2) | zero(6) |
                                  one(10) | zero(14) | zero(3) | zero(7) | zero(11) | one(15);
    constexpr unsigned k2D = zero(8) | zero(9) | zero(2) | zero(6) | one(10) | zero(14) | zero(3) |
                             zero(7) | zero(11) | one(15);
    constexpr unsigned k3DNoRot = zero(4) | zero(8) | zero(1) | zero(9) | zero(2) | zero(6) |
                                  zero(3) | zero(7) | zero(11) | one(15);
    constexpr unsigned k3D = zero(3) | zero(7) | zero(11) | one(15);

    unsigned mask = 0;
    for (int i = 0; i < 16; ++i)
        if (m[i] == 0.0F) mask |= zero(i);
    for (int i : {0, 5, 10, 15})
        if (m[i] == 1.0F) mask |= one(i);

    std::memcpy(out, kIdentity.m, sizeof(kIdentity.m));
    if (mask == kIdentityMask) return true;
    if ((mask & k2DNoRot) == k2DNoRot) {
        if (m[0] == 0 || m[5] == 0) return false;
        out[0] = 1.0F / m[0];
        out[5] = 1.0F / m[5];
        return true;
    }
    if ((mask & k2D) == k2D) {
        const float mm = m[0] * m[0] + m[1] * m[1];
        const float m4m4 = m[4] * m[4] + m[5] * m[5];
        const float mm4 = m[0] * m[4] + m[1] * m[5];
        const bool generalScale = Sq(mm - 1) > kTolerance || Sq(m4m4 - 1) > kTolerance;
        return Invert3D(m, out, generalScale, false, !(Sq(mm4) > kTolerance));
    }
    if ((mask & k3DNoRot) == k3DNoRot) {
        if (m[0] == 0 || m[5] == 0 || m[10] == 0) return false;
        out[0] = 1.0F / m[0];
        out[5] = 1.0F / m[5];
        out[10] = 1.0F / m[10];
        return true;
    }
    if ((mask & k3D) == k3D) {
        const float c1 = Dot3(m, m), c2 = Dot3(m + 4, m + 4), c3 = Dot3(m + 8, m + 8);
        const float d1 = Dot3(m, m + 4);
        bool generalScale = false, uniformScale = false, rotation = false;
        if (Sq(c1 - c2) < kTolerance && Sq(c1 - c3) < kTolerance)
            uniformScale = Sq(c1 - 1.0F) > kTolerance;
        else
            generalScale = true;
        if (Sq(d1) < kTolerance) {
            // A rotation's third column is the cross product of the first two.
            float cp[3] = {m[1] * m[6] - m[2] * m[5], m[2] * m[4] - m[0] * m[6],
                           m[0] * m[5] - m[1] * m[4]};
            for (int i = 0; i < 3; ++i) cp[i] = cp[i] - m[8 + i];
            rotation = Dot3(cp, cp) < kTolerance;
        }
        return Invert3D(m, out, generalScale, uniformScale, rotation);
    }
    return InvertGeneral(m, out);  // perspective and general matrices alike
}

// ---- libGLU's helpers (project.c) -------------------------------------------

void NormalizeFloat(float v[3]) {
    // The float sum goes through double sqrt and back, as in C.
    const float sum = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    const float r = static_cast<float>(std::sqrt(static_cast<double>(sum)));
    if (r == 0.0) return;
    v[0] /= r;
    v[1] /= r;
    v[2] /= r;
}

void CrossFloat(const float v1[3], const float v2[3], float result[3]) {
    result[0] = v1[1] * v2[2] - v1[2] * v2[1];
    result[1] = v1[2] * v2[0] - v1[0] * v2[2];
    result[2] = v1[0] * v2[1] - v1[1] * v2[0];
}

void MultMatrixVecDouble(const double matrix[16], const double in[4], double out[4]) {
    for (int i = 0; i < 4; ++i)
        out[i] = in[0] * matrix[0 * 4 + i] + in[1] * matrix[1 * 4 + i] + in[2] * matrix[2 * 4 + i] +
                 in[3] * matrix[3 * 4 + i];
}

}  // namespace

Matrix IdentityMatrix() { return kIdentity; }

Matrix Multiply(const Matrix& a, const Matrix& b) {
    // Mesa's glMultMatrixf returns at once for an exact identity (compared
    // bytewise, so a -0 makes it a real product), and otherwise always takes
    // the full 4x4 product.
    if (std::memcmp(b.m, kIdentity.m, sizeof(b.m)) == 0) return a;
    return Product4(a, b);
}

void Rotate(Matrix& mat, float angleDegrees, float x, float y, float z) {
    // glRotatef with a zero angle does nothing at all.
    if (angleDegrees == 0.0F) return;
    // Mesa: sinf(angle * M_PI / 180.0): the radians computed in double, then
    // rounded to float for the float sine and cosine.
    const float radians = static_cast<float>(static_cast<double>(angleDegrees) * kPi / 180.0);
    const float s = sinf(radians);
    const float c = cosf(radians);

    Matrix r = kIdentity;
    auto M = [&r](int row, int col) -> float& { return At(r.m, row, col); };
    // A rotation about one coordinate axis writes c and s straight into the
    // identity: the axis keeps exact ones and zeros (the general formula's
    // (1 - c) * 1 + c need not be 1), the axis is not normalized, and only
    // its sign counts.
    bool optimized = false;
    if (x == 0.0F) {
        if (y == 0.0F) {
            if (z != 0.0F) {
                optimized = true;
                M(0, 0) = c;
                M(1, 1) = c;
                M(0, 1) = z < 0.0F ? s : -s;
                M(1, 0) = z < 0.0F ? -s : s;
            }
        } else if (z == 0.0F) {
            optimized = true;
            M(0, 0) = c;
            M(2, 2) = c;
            M(0, 2) = y < 0.0F ? -s : s;
            M(2, 0) = y < 0.0F ? s : -s;
        }
    } else if (y == 0.0F && z == 0.0F) {
        optimized = true;
        M(1, 1) = c;
        M(2, 2) = c;
        M(1, 2) = x < 0.0F ? s : -s;
        M(2, 1) = x < 0.0F ? -s : s;
    }
    if (!optimized) {
        const float mag = sqrtf(x * x + y * y + z * z);
        if (mag <= 1.0e-4F) return;  // no axis: Mesa leaves the matrix as it is
        x /= mag;
        y /= mag;
        z /= mag;
        const float xx = x * x, yy = y * y, zz = z * z;
        const float xy = x * y, yz = y * z, zx = z * x;
        const float xs = x * s, ys = y * s, zs = z * s;
        const float one_c = 1.0F - c;
        M(0, 0) = (one_c * xx) + c;
        M(0, 1) = (one_c * xy) - zs;
        M(0, 2) = (one_c * zx) + ys;
        M(1, 0) = (one_c * xy) + zs;
        M(1, 1) = (one_c * yy) + c;
        M(1, 2) = (one_c * yz) - xs;
        M(2, 0) = (one_c * zx) - ys;
        M(2, 1) = (one_c * yz) + xs;
        M(2, 2) = (one_c * zz) + c;
    }
    // Mesa picks the 3x4 product when its bookkeeping says both matrices are
    // affine (no glMultMatrix, glLoadMatrix or glFrustum since it last
    // classified the current matrix). The matrix's own bottom row stands in
    // for that bookkeeping here; the two products differ at most in the sign
    // of a zero element.
    mat = BottomRowIsAffine(mat) ? Product34(mat, r) : Product4(mat, r);
}

void Translate(Matrix& mat, float x, float y, float z) {
    float* m = mat.m;
    m[12] = m[0] * x + m[4] * y + m[8] * z + m[12];
    m[13] = m[1] * x + m[5] * y + m[9] * z + m[13];
    m[14] = m[2] * x + m[6] * y + m[10] * z + m[14];
    m[15] = m[3] * x + m[7] * y + m[11] * z + m[15];
}

void Scale(Matrix& mat, float x, float y, float z) {
    float* m = mat.m;
    for (int row = 0; row < 4; ++row) {
        m[row] *= x;
        m[4 + row] *= y;
        m[8 + row] *= z;
    }
}

void MultiplyByDoubles(Matrix& m, const double b[16]) {
    Matrix f;
    for (int i = 0; i < 16; ++i) f.m[i] = static_cast<float>(b[i]);
    m = Multiply(m, f);
}

void Perspective(Matrix& mat, double fovy, double aspect, double zNear, double zFar) {
    const double radians = fovy / 2 * kPi / 180;
    const double deltaZ = zFar - zNear;
    const double sine = std::sin(radians);
    if ((deltaZ == 0) || (sine == 0) || (aspect == 0)) return;
    const double cotangent = std::cos(radians) / sine;

    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    m[0] = cotangent / aspect;
    m[5] = cotangent;
    m[10] = -(zFar + zNear) / deltaZ;
    m[11] = -1;
    m[14] = -2 * zNear * zFar / deltaZ;
    m[15] = 0;
    MultiplyByDoubles(mat, m);  // libGLU hands it to glMultMatrixd
}

void LookAt(Matrix& mat, double eyeX, double eyeY, double eyeZ, double centerX, double centerY,
            double centerZ, double upX, double upY, double upZ) {
    // libGLU works in float from here: the differences are taken in double
    // and rounded once.
    float forward[3] = {static_cast<float>(centerX - eyeX), static_cast<float>(centerY - eyeY),
                        static_cast<float>(centerZ - eyeZ)};
    float up[3] = {static_cast<float>(upX), static_cast<float>(upY), static_cast<float>(upZ)};
    float side[3];
    NormalizeFloat(forward);
    CrossFloat(forward, up, side);  // side = forward x up
    NormalizeFloat(side);
    CrossFloat(side, forward, up);  // up = side x forward

    Matrix m = kIdentity;
    for (int i = 0; i < 3; ++i) {
        At(m.m, 0, i) = side[i];
        At(m.m, 1, i) = up[i];
        At(m.m, 2, i) = -forward[i];
    }
    mat = Multiply(mat, m);  // glMultMatrixf
    // glTranslated, which Mesa turns into glTranslatef.
    Translate(mat, static_cast<float>(-eyeX), static_cast<float>(-eyeY), static_cast<float>(-eyeZ));
}

int Project(double objX, double objY, double objZ, const double model[16], const double proj[16],
            const int viewport[4], double* winX, double* winY, double* winZ) {
    double in[4] = {objX, objY, objZ, 1.0};
    double out[4];
    MultMatrixVecDouble(model, in, out);
    MultMatrixVecDouble(proj, out, in);
    if (in[3] == 0.0) return 0;
    in[0] /= in[3];
    in[1] /= in[3];
    in[2] /= in[3];
    // Map x, y and z to the range 0 to 1, then x and y to the viewport.
    in[0] = in[0] * 0.5 + 0.5;
    in[1] = in[1] * 0.5 + 0.5;
    in[2] = in[2] * 0.5 + 0.5;
    in[0] = in[0] * viewport[2] + viewport[0];
    in[1] = in[1] * viewport[3] + viewport[1];
    *winX = in[0];
    *winY = in[1];
    *winZ = in[2];
    return 1;
}

void NormalMatrix(const Matrix& modelview, float out[9]) {
    float inverse[16];
    if (!InvertAsMesa(modelview.m, inverse)) std::memcpy(inverse, kIdentity.m, sizeof(inverse));
    // The transpose of the inverse's upper 3x3, stored column by column.
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) out[col * 3 + row] = At(inverse, col, row);
}

}  // namespace gles
