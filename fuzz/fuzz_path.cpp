// The .pat path reader on any bytes, and the spline through what it read.
#include <cmath>
#include <cstdlib>

#include "FuzzSupport.h"
#include "paths/Path.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("p.pat", {reinterpret_cast<const char*>(data), size});
    Path path;
    path.Load("p.pat");
    if (path.pointCount < 0 || path.pointCount > Path::kMaxPoints) std::abort();
    if (path.points.size() != Path::kMaxPoints) std::abort();
    const int n = path.pointCount;
    // A path with no points has no last time, and n - 1 would be index -1.
    const float last = n > 0 ? path.pointTimes[n - 1] : 0.0f;
    // The times fall before, within, on and past the path, and NAN makes every ordered comparison
    // false. The points returned are not checked, only that the calls come back.
    for (float t : {-1.0f, 0.0f, 0.5f, last * 0.5f, last, last + 1.0f, INFINITY, NAN}) {
        path.PointAt(t);
    }
    return 0;
}
