// The twisting mesh of scene 4: base/meshes/deform.3ds tumbling in front of
// the camera while every object but the first is twisted about the mesh
// origin, by angles that grow with a vertex's distance from its object's
// pivot and with the object's index, and pulse with time.
#pragma once

#include <vector>

#include "math/CVector.h"

class Mesh;
struct SceneClock;

namespace TwistDeform {

// The mesh drawn and the work buffer: as many vertices as the largest
// geometry object after the first; allocated once so drawing allocates
// nothing.
struct State {
    Mesh* mesh = nullptr;
    std::vector<CVector> work;
};
extern State Twist;

// Takes the mesh and sizes the work buffer (zeroed) for it.
void Init(Mesh* mesh);
// Forgets the mesh and frees the work buffer.
void Free();
// Draws the mesh for the clock's elapsed time.
void Draw(const SceneClock& clock);

}  // namespace TwistDeform

// Replaces v by the transpose of Rz(c) Ry(b) Rx(a) applied to it (angles in
// radians), about the mesh origin.
void RotateVertex(CVector& v, float a, float b, float c);
