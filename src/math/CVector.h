// Three-component vector type, geometric queries on triangles, segments and
// spheres, cubic curve points, and single-precision math wrappers.
//
// Every stored component is a 32-bit float; intermediate arithmetic may be
// wider. Angles are radians. Triangles, segments and polygons are passed as
// pointers to consecutive vectors (3, 2 and `count` of them).
#pragma once

struct CVector {
  float x;
  float y;
  float z;

  CVector() : x(0.0f), y(0.0f), z(0.0f) {}
  CVector(float px, float py, float pz) : x(px), y(py), z(pz) {}
  // All three components set to s.
  explicit CVector(float s) : x(s), y(s), z(s) {}

  // Sets x = y = z = s.
  void Fill(float s);

  CVector operator+(const CVector& b) const;
  CVector operator-(const CVector& b) const;
  CVector operator*(float s) const;
  CVector operator/(float s) const;

  CVector& operator+=(const CVector& b);
  // Adds the scalar s to each component.
  CVector& operator+=(float s);
  CVector& operator*=(float s);
  CVector& operator/=(float s);
};

// a.x * b.x + (a.y * b.y + a.z * b.z).
float Dot(const CVector& a, const CVector& b);
CVector Cross(const CVector& a, const CVector& b);
void CrossTo(const CVector& a, const CVector& b, CVector& out);
// a - b.
CVector Difference(const CVector& a, const CVector& b);
float Length(const CVector& a);
// a / Length(a), or the zero vector when the length is exactly 0.
CVector Normalized(const CVector& a);
// Length(b - a).
float Distance(const CVector& a, const CVector& b);

// Normalized(Cross(t[2] - t[0], t[1] - t[0])) of the triangle t[0..2].
CVector TriangleNormal(const CVector* t);
// -(Dot(n, p)): points q of the plane satisfy Dot(n, q) + offset = 0.
float PlaneOffset(const CVector& n, const CVector& p);
// Point of the segment a..b closest to p.
CVector ClosestPointOnSegment(const CVector& a, const CVector& b, const CVector& p);
// Angle between a and b; 1.57 when either has zero length, 0 when rounding
// pushes the cosine outside [-1, 1].
double AngleBetween(const CVector& a, const CVector& b);
// acos of the normalised dot product of two 3-float arrays. Not guarded: a
// zero-length argument gives NaN.
float VectorAngle(const float* a, const float* b);
// Hands back the plane (n, d) of triangle t and tells whether the segment's
// ends lie strictly on opposite sides of it.
bool SegmentCrossesPlane(const CVector* t, const CVector* seg, CVector& n, float& d);
// Where the line through seg[0..1] meets the plane (n unit, offset d);
// seg[0] when the segment is parallel to the plane.
CVector LinePlanePoint(const CVector& n, const CVector* seg, double d);
// LinePlanePoint of the segment with the plane of the polygon's first three
// points, whether or not the segment reaches it.
CVector SegmentPlaneHit(const CVector* t, const CVector* seg, int count);
// Angle-sum inside test for a convex polygon.
bool PointInPolygon(const CVector& p, const CVector* poly, int count);
// True when the segment crosses the polygon's plane inside the polygon.
bool SegmentHitsPolygon(const CVector* poly, const CVector* seg, int count);
// True when some edge of the polygon comes closer than r to c.
bool SphereTouchesEdges(const CVector& c, const CVector* poly, int count, float r);

// Cubic Bezier point, p0 at t = 0 and p3 at t = 1.
CVector BezierPoint(const CVector& p0, const CVector& p1, const CVector& p2,
                    const CVector& p3, float t);
// Catmull-Rom point between p1 (t = 0) and p2 (t = 1); t outside [0, 1]
// extrapolates the same cubic.
CVector CatmullRomPoint(const CVector& p0, const CVector& p1, const CVector& p2,
                        const CVector& p3, double t);

void SwapInts(int& a, int& b);

// C library functions evaluated in double and rounded to float.
float SqrtF(float v);
float ACosF(float v);
float CosF(float v);
float SinF(float v);
