// The GL 1.x matrix arithmetic of the desktop path, on the CPU: what Mesa
// 22.3's glRotatef/glTranslatef/glScalef/glMultMatrix do to the current
// matrix, and what libGLU 9.0's gluPerspective/gluLookAt/gluProject compute,
// operation for operation so that the results are the same bits. The engine
// reads matrices back and decides on them, and pictures are compared pixel
// by pixel with the desktop path.
#pragma once

namespace gles {

// Column-major, as GL keeps it: m[column * 4 + row].
struct Matrix {
    float m[16];
};

Matrix IdentityMatrix();

// a x b as glMultMatrixf multiplies (current = current x b): a full 4x4
// product, and no change at all when b is exactly the identity.
Matrix Multiply(const Matrix& a, const Matrix& b);

// glRotatef, glTranslatef and glScalef on the current matrix m, as Mesa's
// m_matrix.c does them. Mesa multiplies a rotation in 3x4 or in full by its
// notes on how the current matrix was made; Rotate goes by m's bottom row.
// The two part only between a glMultMatrix or glLoadMatrix (gluLookAt's
// too) and the next glPushMatrix or draw, and then only in the sign of a
// zero element.
void Rotate(Matrix& m, float angleDegrees, float x, float y, float z);
void Translate(Matrix& m, float x, float y, float z);
void Scale(Matrix& m, float x, float y, float z);

// glMultMatrixd: b converted to float, then multiplied as by Multiply.
void MultiplyByDoubles(Matrix& m, const double b[16]);

// gluPerspective and gluLookAt applied to the current matrix m, as libGLU
// computes them. Perspective leaves m unchanged where libGLU returns early
// (zFar == zNear, a fovy whose half has a zero sine, aspect == 0).
void Perspective(Matrix& m, double fovy, double aspect, double zNear, double zFar);
void LookAt(Matrix& m, double eyeX, double eyeY, double eyeZ, double centerX, double centerY,
            double centerZ, double upX, double upY, double upZ);

// gluProject: 1 (GL_TRUE) with the window coordinates, or 0 (GL_FALSE) when
// the clip-space w is 0.
int Project(double objX, double objY, double objZ, const double model[16], const double proj[16],
            const int viewport[4], double* winX, double* winY, double* winZ);

// The 3x3 matrix Mesa's fixed-function vertex stage transforms normals by
// for the modelview m: the transpose of the upper 3x3 of m's inverse, the
// inverse computed the way m_matrix.c does for m's kind of matrix (the
// identity when m is singular). Column-major, for
// glUniformMatrix3fv(location, 1, GL_FALSE, out). Mesa's to the bit when
// Mesa tells m's kind by its values (after glLoadMatrix or glMultMatrix);
// where it goes by its notes on the calls instead, a rotation with a uniform
// glScalef is inverted another way and can differ in the last bit.
void NormalMatrix(const Matrix& modelview, float out[9]);

}  // namespace gles
