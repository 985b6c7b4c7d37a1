// A timed list of points joined by Catmull-Rom splines, loaded from a .pat
// file; scenes move characters, sparks and cameras along it.
#pragma once

#include <vector>

#include "math/CVector.h"

class Path {
public:
    static constexpr int kMaxPoints = 2000;

    // kMaxPoints zero points, no point loaded.
    Path();
    ~Path();

    // Reads a .pat file: a header word, the point count n, then n groups of
    // seven numbers (x y z, a second triple the show does not use, the
    // point's time). Replaces whatever the path held. Returns false, after
    // reporting, when the file is missing or could not be read whole; the
    // points read whole before the problem are kept.
    bool Load(const char* path);

    // The point on the path at parameter t (no state is kept between calls).
    CVector PointAt(float t) const;

    std::vector<CVector> points;   // kMaxPoints slots; from pointCount on (0, 0, 0)
    std::vector<float> pointTimes; // kMaxPoints slots; from pointCount on 0
    int pointCount = 0;
};
