/*
 * Builds geometric queries out of a few small vector operations. The segment-against-polygon test
 * runs in stages: a plane is taken from the polygon's first three points, the segment's ends are
 * checked against it, the crossing point is computed, and an angle sum decides whether that point
 * lies inside. The sphere test measures the closest points along the edges instead. Curve points
 * are weighted sums of four control points, worked out per component. Nothing is kept between
 * calls, so results depend on the arguments alone.
 */
#include "math/CVector.h"

#include <cmath>

namespace {

// Plain angle used when a direction is undefined.
constexpr double kUndefinedAngle = 1.57;
// Angle sum a point inside a polygon reaches, with a little slack.
constexpr double kFullTurn = 6.283185307179586;
// About 6.28256. Without the slack, rounding in the summed angles could reject interior points.
constexpr double kInsideAngleSum = 0.9999 * kFullTurn;

}  // namespace

void CVector::Fill(float s) {
  x = s;
  y = s;
  z = s;
}

CVector CVector::operator+(const CVector& b) const { return CVector(x + b.x, y + b.y, z + b.z); }

CVector CVector::operator-(const CVector& b) const { return CVector(x - b.x, y - b.y, z - b.z); }

CVector CVector::operator*(float s) const { return CVector(x * s, y * s, z * s); }

CVector CVector::operator/(float s) const { return CVector(x / s, y / s, z / s); }

CVector& CVector::operator+=(const CVector& b) {
  x += b.x;
  y += b.y;
  z += b.z;
  return *this;
}

CVector& CVector::operator+=(float s) {
  x += s;
  y += s;
  z += s;
  return *this;
}

CVector& CVector::operator*=(float s) {
  x *= s;
  y *= s;
  z *= s;
  return *this;
}

// s is a copy, so dividing a vector by its own x uses the old x for all three components.
CVector& CVector::operator/=(float s) {
  x /= s;
  y /= s;
  z /= s;
  return *this;
}

float Dot(const CVector& a, const CVector& b) { return a.x * b.x + (a.y * b.y + a.z * b.z); }

CVector Cross(const CVector& a, const CVector& b) {
  return CVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// out may be a or b, because Cross finishes its result before the assignment.
void CrossTo(const CVector& a, const CVector& b, CVector& out) { out = Cross(a, b); }

CVector Difference(const CVector& a, const CVector& b) { return a - b; }

float Length(const CVector& a) { return SqrtF(a.x * a.x + a.y * a.y + a.z * a.z); }

CVector Normalized(const CVector& a) {
  const float len = Length(a);
  if (len == 0.0f) return CVector();
  return a / len;
}

float Distance(const CVector& a, const CVector& b) { return Length(b - a); }

// The order of the edges sets the side: (0,0,0), (1,0,0), (0,1,0) gives (0,0,-1). Collinear points
// give the zero vector.
CVector TriangleNormal(const CVector* t) { return Normalized(Cross(t[2] - t[0], t[1] - t[0])); }

float PlaneOffset(const CVector& n, const CVector& p) { return -(Dot(n, p)); }

CVector ClosestPointOnSegment(const CVector& a, const CVector& b, const CVector& p) {
  const CVector dir = Normalized(b - a);
  const float len = Distance(a, b);
  // Distance along the segment from a, since dir has unit length. Coinciding ends make dir zero
  // and t 0, which returns a.
  const float t = Dot(dir, p - a);
  if (t <= 0.0f) return a;
  if (t >= len) return b;
  return a + dir * t;
}

double AngleBetween(const CVector& a, const CVector& b) {
  const float dot = Dot(a, b);
  const float m = Length(a) * Length(b);
  const double angle =
      (m == 0.0f) ? kUndefinedAngle : std::acos(static_cast<double>(dot) / static_cast<double>(m));
  if (std::isnan(angle)) return 0.0;
  return angle;
}

float VectorAngle(const float* a, const float* b) {
  const CVector va(a[0], a[1], a[2]);
  const CVector vb(b[0], b[1], b[2]);
  return ACosF(Dot(va, vb) / (Length(va) * Length(vb)));
}

bool SegmentCrossesPlane(const CVector* t, const CVector* seg, CVector& n, float& d) {
  n = TriangleNormal(t);
  d = PlaneOffset(n, t[0]);
  const float d1 = Dot(n, seg[0]) + d;
  // A segment starting on the plane does not count as crossing, nor does one ending on it, as the
  // product is then 0. A degenerate triangle has a zero normal and ends here too. n and d are
  // filled in either way.
  if (d1 == 0.0f) return false;
  const float d2 = Dot(n, seg[1]) + d;
  return d1 * d2 < 0.0f;
}

CVector LinePlanePoint(const CVector& n, const CVector* seg, double d) {
  const CVector dir = Normalized(seg[1] - seg[0]);
  const double num = -(static_cast<double>(Dot(n, seg[0])) + d);
  const float den = Dot(n, dir);
  if (den == 0.0f) return seg[0];
  // With n = (0,0,1), d = -2 and a segment from the origin to (0,0,5), num is 2 and den is 1, so
  // the point is (0,0,2). The result is not clamped to the segment's ends.
  const double along = num / static_cast<double>(den);
  return CVector(static_cast<float>(seg[0].x + dir.x * along),
                 static_cast<float>(seg[0].y + dir.y * along),
                 static_cast<float>(seg[0].z + dir.z * along));
}

CVector SegmentPlaneHit(const CVector* t, const CVector* seg, int /*count*/) {
  const CVector n = TriangleNormal(t);
  return LinePlanePoint(n, seg, PlaneOffset(n, t[0]));
}

bool PointInPolygon(const CVector& p, const CVector* poly, int count) {
  double sum = 0.0;
  for (int i = 0; i < count; ++i) {
    // The modulo closes the polygon with the edge from last point to first. At a corner of a
    // square the angles are 1.57 + 0.785 + 0.785 + 1.57 = 4.71, so a corner counts as outside.
    sum += AngleBetween(poly[i] - p, poly[(i + 1) % count] - p);
  }
  return sum >= kInsideAngleSum;
}

bool SegmentHitsPolygon(const CVector* poly, const CVector* seg, int count) {
  CVector n;
  float d = 0.0f;
  // Must come first: it fills n and d, and ends on opposite sides mean the crossing point lies
  // within the segment.
  if (!SegmentCrossesPlane(poly, seg, n, d)) return false;
  const CVector q = LinePlanePoint(n, seg, d);
  return PointInPolygon(q, poly, count);
}

bool SphereTouchesEdges(const CVector& c, const CVector* poly, int count, float r) {
  for (int i = 0; i < count; ++i) {
    const CVector q = ClosestPointOnSegment(poly[i], poly[(i + 1) % count], c);
    // Only the outline is measured, so a small sphere in the middle of a large polygon gives
    // false.
    if (Distance(q, c) < r) return true;
  }
  return false;
}

CVector BezierPoint(const CVector& p0, const CVector& p1, const CVector& p2, const CVector& p3,
                    float t) {
  const double td = t;
  const double u = 1.0 - td;
  // The weights sum to 1 up to rounding; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
  const float w0 = static_cast<float>(u * u * u);
  const float w1 = static_cast<float>(3.0 * td * u * u);
  const float w2 = static_cast<float>(3.0 * td * td * u);
  const float w3 = static_cast<float>(td * td * td);
  return CVector(w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x,
                 w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y,
                 w0 * p0.z + w1 * p1.z + w2 * p2.z + w3 * p3.z);
}

namespace {

double CatmullRom(double p0, double p1, double p2, double p3, double t) {
  const double t2 = t * t;
  const double t3 = t2 * t;
  // At t = 0.5 this gives (-p0 + 9 p1 + 9 p2 - p3) / 16, so the curve can overshoot its points.
  return 0.5 * (2.0 * p1 + (p2 - p0) * t + (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) * t2 +
                (3.0 * p1 - p0 - 3.0 * p2 + p3) * t3);
}

}  // namespace

CVector CatmullRomPoint(const CVector& p0, const CVector& p1, const CVector& p2,
                        const CVector& p3, double t) {
  return CVector(static_cast<float>(CatmullRom(p0.x, p1.x, p2.x, p3.x, t)),
                 static_cast<float>(CatmullRom(p0.y, p1.y, p2.y, p3.y, t)),
                 static_cast<float>(CatmullRom(p0.z, p1.z, p2.z, p3.z, t)));
}

void SwapInts(int& a, int& b) {
  const int tmp = a;
  a = b;
  b = tmp;
}

float SqrtF(float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); }

float ACosF(float v) { return static_cast<float>(std::acos(static_cast<double>(v))); }

float CosF(float v) { return static_cast<float>(std::cos(static_cast<double>(v))); }

float SinF(float v) { return static_cast<float>(std::sin(static_cast<double>(v))); }
