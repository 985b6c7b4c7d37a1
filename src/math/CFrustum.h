// The six clipping planes of the current GL view, for culling bounding
// spheres against the screen.
#pragma once

class CFrustum {
 public:
  // Plane indices, in storage order.
  enum PlaneIndex { kRight = 0, kLeft = 1, kBottom = 2, kTop = 3, kFar = 4, kNear = 5 };
  static constexpr int kPlaneCount = 6;

  // Rebuilds all planes from the current GL projection and modelview
  // matrices. Each plane (a, b, c, d) ends up with (a, b, c) of unit length;
  // points with a x + b y + c z + d > 0 are on its inner side.
  void Update();

  // False when the sphere lies wholly outside some plane (its signed distance
  // is <= -radius). Conservative near the frustum's corners.
  bool SphereVisible(float x, float y, float z, float radius) const;

  // Divides the four coefficients of one plane by the length of its (a, b, c).
  void NormalizePlane(int index);

  // The four coefficients (a, b, c, d) of one plane. Meaningful after the
  // first Update; all zero before.
  const float* Plane(int index) const { return m_planes[index]; }

 private:
  float m_planes[kPlaneCount][4] = {};
};
