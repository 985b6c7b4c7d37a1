/*
 * Turns the matrices GL holds at the moment of Update into six planes and tests spheres against
 * them. The planes lie in the space the modelview matrix maps from, so sphere centres must be
 * given in that space. SphereVisible reads only the stored planes, so Update must run again after
 * either matrix changes.
 */
#include "math/CFrustum.h"

#include "math/CVector.h"
#include "platform/GL.h"

namespace {

void SetPlane(float* plane, float a, float b, float c, float d) {
  plane[0] = a;
  plane[1] = b;
  plane[2] = c;
  plane[3] = d;
}

}  // namespace

void CFrustum::Update() {
  float proj[16];
  float model[16];
  glGetFloatv(GL_PROJECTION_MATRIX, proj);
  glGetFloatv(GL_MODELVIEW_MATRIX, model);

  // Clip matrix = projection x modelview, column-major like GL's.
  float clip[16];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      clip[4 * i + j] = model[4 * i + 0] * proj[0 + j] + model[4 * i + 1] * proj[4 + j] +
                        model[4 * i + 2] * proj[8 + j] + model[4 * i + 3] * proj[12 + j];
    }
  }
  const float* c = clip;

  // Inside the right side clip x < w, so the w row minus the x row is positive there.
  SetPlane(m_planes[kRight], c[3] - c[0], c[7] - c[4], c[11] - c[8], c[15] - c[12]);
  NormalizePlane(kRight);
  SetPlane(m_planes[kLeft], c[3] + c[0], c[7] + c[4], c[11] + c[8], c[15] + c[12]);
  NormalizePlane(kLeft);
  SetPlane(m_planes[kBottom], c[3] + c[1], c[7] + c[5], c[11] + c[9], c[15] + c[13]);
  NormalizePlane(kBottom);
  SetPlane(m_planes[kTop], c[3] - c[1], c[7] - c[5], c[11] - c[9], c[15] - c[13]);
  NormalizePlane(kTop);
  SetPlane(m_planes[kFar], c[3] - c[2], c[7] - c[6], c[11] - c[10], c[15] - c[14]);
  NormalizePlane(kFar);
  SetPlane(m_planes[kNear], c[3] + c[2], c[7] + c[6], c[11] + c[10], c[15] + c[14]);
  NormalizePlane(kNear);
}

bool CFrustum::SphereVisible(float x, float y, float z, float radius) const {
  for (int i = 0; i < kPlaneCount; ++i) {
    const float* p = m_planes[i];
    const float s = p[0] * x + p[1] * y + p[2] * z + p[3];
    // At signed distance -3, radius 2 is culled and radius 4 is kept.
    if (s <= -radius) return false;
  }
  return true;
}

void CFrustum::NormalizePlane(int index) {
  float* p = m_planes[index];
  const float m = SqrtF(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  // Scaling d as well makes SphereVisible's sum a true distance, comparable with a radius.
  p[0] /= m;
  p[1] /= m;
  p[2] /= m;
  p[3] /= m;
}
