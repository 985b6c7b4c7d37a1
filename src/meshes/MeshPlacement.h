// How the drawing routines put one object of a mesh in place: translate to
// its position plus the mesh's place, turn about x, z and y by the extra
// angles plus its own, translate by minus its pivot; and the same undone
// step by step, so the modelview comes back exactly without a matrix push.
#pragma once

#include <cstddef>
#include <vector>

#include "math/CVector.h"
#include "meshes/Mesh.h"
#include "platform/GL.h"

inline void PlaceObject(const MeshObject& o, const CVector& P, const CVector& r) {
    glTranslatef(P.x, P.y, P.z);
    glRotatef(r.x + o.rotation.x, 1.0f, 0.0f, 0.0f);
    glRotatef(r.z + o.rotation.z, 0.0f, 0.0f, 1.0f);
    glRotatef(r.y + o.rotation.y, 0.0f, 1.0f, 0.0f);
    glTranslatef(-o.pivot.x, -o.pivot.y, -o.pivot.z);
}

inline void UnplaceObject(const MeshObject& o, const CVector& P, const CVector& r) {
    glTranslatef(o.pivot.x, o.pivot.y, o.pivot.z);
    glRotatef(-o.rotation.y - r.y, 0.0f, 1.0f, 0.0f);
    glRotatef(-o.rotation.z - r.z, 0.0f, 0.0f, 1.0f);
    glRotatef(-o.rotation.x - r.x, 1.0f, 0.0f, 0.0f);
    glTranslatef(-P.x, -P.y, -P.z);
}

// The texture of the object's material; 0 (no texture) when the index does
// not name one.
inline GLuint MaterialTexture(const std::vector<MeshMaterial>& materials, const MeshObject& o) {
    return o.material >= 0 && static_cast<size_t>(o.material) < materials.size()
               ? materials[static_cast<size_t>(o.material)].texture
               : 0;
}
