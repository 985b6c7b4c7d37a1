// The tears of scene 6: eight drops slide down the face at their own speeds,
// following the face's surface, each drawn as additive streaks made from the
// faces of a small ball mesh and fading as it falls. A drop that leaves the
// bottom starts again at the top at a new random place across the face.
#pragma once

#include <vector>

#include "math/CVector.h"

class Mesh;

namespace TearDrops {

// The drop table, made at load time and freed at the end of the run.
struct Table {
    int count = 0;                 // 8 once made, 0 once freed
    std::vector<CVector> drops;    // each drop's place in the face's units
    std::vector<int> wraps;        // how often the drop had wrapped when last placed
    std::vector<float> speeds;     // 10 + 5 i units a second for drop i
};
extern Table Drops;

// Where the drops are at scene time t: each falls from y = -0.2 at its own
// speed, folded into -70 <= y < 0; a drop whose pass count changed since it
// was last placed gets a new x (one Rand() call) in -50 < x <= 0.
void Move(float t);

// The depth (z) of the face's head object (the first object whose name
// starts with "he") where the line along z through (x, y) first crosses one
// of its front faces near the eyes and cheeks; -1000 when there is no head
// object or the line misses them.
float SurfaceDepth(Mesh& face, float x, float y);

// Every drop whose two probes hit the face, as thin additive triangles from
// the ball mesh's current object, in the current view.
void Draw(Mesh& face, Mesh& ball);

}  // namespace TearDrops

// Makes the drop table (logging "... Init_Ball") and frees it (logging
// "... Free_Ball").
void Init_Ball();
void Free_Ball();
