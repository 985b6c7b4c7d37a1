#include "paths/Path.h"

#include <string>

#include "display/LoadingConsole.h"
#include "display/Messages.h"
#include "paths/TextTokens.h"

namespace {
constexpr const char* kWhere = "Path::Load";
}

Path::Path() : points(kMaxPoints), pointTimes(kMaxPoints, 0.0f) {}

Path::~Path() = default;

bool Path::Load(const char* path) {
    ConsoleLog("*** Loading Path %s", path);
    points.assign(kMaxPoints, CVector());
    pointTimes.assign(kMaxPoints, 0.0f);
    pointCount = 0;

    TextTokens in(path);
    if (!in.Opened()) {
        ReportError(kWhere, (std::string("path file unfound : ") + path).c_str());
        return false;
    }
    int count = 0;
    if (!in.Word("the header") || !in.Count("the number of points", count)) {
        ReportError(kWhere, in.Problem().c_str());
        return false;
    }
    // A longer file keeps its first kMaxPoints points, the rest is not read.
    const int kept = count < kMaxPoints ? count : kMaxPoints;
    for (int i = 0; i < kept; ++i) {
        const std::string what = "point " + std::to_string(i + 1) + " of " + std::to_string(count);
        float v[7];
        for (float& f : v) {
            if (!in.Float(what, f)) {
                ReportError(kWhere, in.Problem().c_str());
                return false;
            }
        }
        // v[3..5], the second triple, has no use in the show.
        points[i] = CVector(v[0], v[1], v[2]);
        pointTimes[i] = v[6];
        pointCount = i + 1;
    }
    if (count > kMaxPoints) {
        const std::string problem = std::string(path) + " : " + std::to_string(count) +
                                    " points, only the first " + std::to_string(kMaxPoints) +
                                    " are kept";
        ReportError(kWhere, problem.c_str());
        return false;
    }
    return true;
}

// Segment search: the last point i (at most n - 2) whose successor's time is
// not after t; u runs from 0 at point i to 1 at point i + 1 and is not
// clamped, so parameters outside the path extrapolate its end segments. The
// segment from point i to i + 1 is shaped by points i - 1 and i + 2:
// - the first segment has no point before it; point 0 serves as its own
//   predecessor (this also covers parameters below pointTimes[1]);
// - on the last segment the point after it is the empty slot past the last
//   point, (0, 0, 0), so the path bends toward the origin there (a full path
//   of kMaxPoints points has no such slot and uses (0, 0, 0) all the same);
// - an empty path is the origin, a single point is the whole path, and two
//   points with the same time give the first of them.
CVector Path::PointAt(float t) const {
    const int n = pointCount;
    if (n <= 0) return CVector();
    if (n == 1) return points[0];
    int i = 0;
    while (pointTimes[i + 1] <= t && i < n - 2) ++i;
    const float span = pointTimes[i + 1] - pointTimes[i];
    const float u = span != 0.0f ? (t - pointTimes[i]) / span : 0.0f;
    const CVector& before = i > 0 ? points[i - 1] : points[0];
    const CVector after = i + 2 < kMaxPoints ? points[i + 2] : CVector();
    return CatmullRomPoint(before, points[i], points[i + 1], after, u);
}
