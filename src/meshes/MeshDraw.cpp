// The three ways a mesh is drawn. All draw the opaque objects first, then
// the glowing ones ('%' names) added onto the frame without writing depth;
// each object is moved into place and the move undone step by step
// afterwards, in immediate mode.

#include "display/GLWindow.h"
#include "meshes/Mesh.h"
#include "meshes/MeshPlacement.h"

namespace {

constexpr int kPasses = 2;  // opaque, then additive

// Whether the object is drawn in this pass. Objects without vertices have
// nothing to draw.
inline bool DrawnInPass(const MeshObject& o, int pass, bool starredToo) {
    return o.type == kMeshObjectTriangles && o.vertexCount > 0 &&
           (starredToo || o.name[0] != '*') && o.glow == (pass == 1);
}

inline void BeginPass(int pass) {
    if (pass != 1) return;
    glDepthMask(GL_FALSE);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_BLEND);
}

inline void EndPass(int pass) {
    if (pass != 1) return;
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

inline void BeginAlphaTest(const MeshObject& o) {
    if (!o.alphaTested) return;
    glAlphaFunc(GL_GREATER, 0.1f);
    glEnable(GL_ALPHA_TEST);
}

inline void EndAlphaTest(const MeshObject& o) {
    if (o.alphaTested) glDisable(GL_ALPHA_TEST);
}

}  // namespace

void Mesh::Draw(const CVector& p, const CVector& r) {
    glEnable(GL_TEXTURE_2D);
    for (int pass = 0; pass < kPasses; ++pass) {
        BeginPass(pass);
        for (const MeshObject& o : objects) {
            if (!DrawnInPass(o, pass, false)) continue;
            const CVector P = o.position + p;
            PlaceObject(o, P, r);
            BeginAlphaTest(o);
            glBindTexture(GL_TEXTURE_2D, MaterialTexture(materials, o));
            const CVector* v = o.vertices.data();
            const MeshTexCoord* uv = o.texCoords.data();
            glBegin(GL_TRIANGLES);
            for (const MeshFace& f : o.faces) {
                glTexCoord2f(uv[f.a].u, uv[f.a].v);
                glVertex3f(v[f.a].x, v[f.a].y, v[f.a].z);
                glTexCoord2f(uv[f.b].u, uv[f.b].v);
                glVertex3f(v[f.b].x, v[f.b].y, v[f.b].z);
                glTexCoord2f(uv[f.c].u, uv[f.c].v);
                glVertex3f(v[f.c].x, v[f.c].y, v[f.c].z);
            }
            glEnd();
            UnplaceObject(o, P, r);
            EndAlphaTest(o);
        }
        EndPass(pass);
    }
    FirstObject();
}

void Mesh::DrawFogged(const CVector& p, const CVector& r, float level) {
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_FOG);
    for (int pass = 0; pass < kPasses; ++pass) {
        BeginPass(pass);
        for (const MeshObject& o : objects) {
            if (!DrawnInPass(o, pass, true)) continue;
            const CVector P = o.position + p;
            glTranslatef(P.x, P.y, P.z);
            glTranslatef(-o.pivot.x, -o.pivot.y, -o.pivot.z);
            glRotatef(r.x + o.rotation.x, 1.0f, 0.0f, 0.0f);
            glRotatef(r.y + o.rotation.y, 0.0f, 1.0f, 0.0f);
            glRotatef(r.z + o.rotation.z, 0.0f, 0.0f, 1.0f);
            BeginAlphaTest(o);
            glBindTexture(GL_TEXTURE_2D, MaterialTexture(materials, o));
            const CVector* v = o.vertices.data();
            const MeshTexCoord* uv = o.texCoords.data();
            // Height of a vertex, rotation left out: ((y + position) + p) - pivot.
            auto corner = [&](uint16_t i) {
                const float h = v[i].y + o.position.y + p.y - o.pivot.y;
                ext::glFogCoordfEXT(h >= level ? 0.0f : level - h);
                glTexCoord2f(uv[i].u, uv[i].v);
                glVertex3f(v[i].x, v[i].y, v[i].z);
            };
            glBegin(GL_TRIANGLES);
            for (const MeshFace& f : o.faces) {
                corner(f.a);
                corner(f.b);
                corner(f.c);
            }
            glEnd();
            glRotatef(-(r.z + o.rotation.z), 0.0f, 0.0f, 1.0f);
            glRotatef(-(r.y + o.rotation.y), 0.0f, 1.0f, 0.0f);
            glRotatef(-(r.x + o.rotation.x), 1.0f, 0.0f, 0.0f);
            glTranslatef(o.pivot.x, o.pivot.y, o.pivot.z);
            glTranslatef(-P.x, -P.y, -P.z);
            EndAlphaTest(o);
        }
        EndPass(pass);
    }
    glDisable(GL_FOG);
    FirstObject();
}

// Faces with vertex colours go out in runs between one glBegin and glEnd;
// each light-mapped face is drawn on its own, white, with its light map on
// the second texture unit. The second unit stays enabled (and the colour
// white) across a run of light-mapped faces. The result is the same as
// drawing every face on its own with white set first, the material bound
// again and the second unit switched on and off around it; the state changes
// left out are what a software renderer pays for most.
void Mesh::DrawLitObject(const MeshObject& o) {
    const CVector* v = o.vertices.data();
    const MeshTexCoord* uv = o.texCoords.data();
    const MeshColour* colour = o.colours.data();
    const bool hasMaps = o.lightMaps.size() >= o.faces.size();
    bool open = false;         // inside glBegin for vertex-coloured faces
    bool secondUnit = false;   // unit 1 enabled and active
    bool white = false;        // the current colour is (1, 1, 1)
    for (size_t i = 0; i < o.faces.size(); ++i) {
        const MeshFace& f = o.faces[i];
        if (f.hasLightMap == 1 && hasMaps) {
            if (open) {
                glEnd();
                open = false;
            }
            if (!white) {
                glColor3f(1.0f, 1.0f, 1.0f);
                white = true;
            }
            if (!secondUnit) {
                ext::glActiveTextureARB(GL_TEXTURE1_ARB);
                glEnable(GL_TEXTURE_2D);
                secondUnit = true;
            }
            glBindTexture(GL_TEXTURE_2D, o.lightMaps[i]);
            glBegin(GL_TRIANGLES);
            ext::glMultiTexCoord2fARB(GL_TEXTURE0_ARB, uv[f.a].u, uv[f.a].v);
            ext::glMultiTexCoord2fARB(GL_TEXTURE1_ARB, 0.01f, 0.01f);
            glVertex3fv(&v[f.a].x);
            ext::glMultiTexCoord2fARB(GL_TEXTURE0_ARB, uv[f.b].u, uv[f.b].v);
            ext::glMultiTexCoord2fARB(GL_TEXTURE1_ARB, 0.99f, 0.01f);
            glVertex3fv(&v[f.b].x);
            ext::glMultiTexCoord2fARB(GL_TEXTURE0_ARB, uv[f.c].u, uv[f.c].v);
            ext::glMultiTexCoord2fARB(GL_TEXTURE1_ARB, 0.01f, 0.99f);
            glVertex3fv(&v[f.c].x);
            glEnd();
            continue;
        }
        if (secondUnit) {
            glDisable(GL_TEXTURE_2D);
            ext::glActiveTextureARB(GL_TEXTURE0_ARB);
            secondUnit = false;
        }
        if (!open) {
            glBegin(GL_TRIANGLES);
            open = true;
        }
        for (uint16_t k : {f.a, f.b, f.c}) {
            ext::glMultiTexCoord2fARB(GL_TEXTURE0_ARB, uv[k].u, uv[k].v);
            glColor3fv(&colour[k].r);
            glVertex3fv(&v[k].x);
        }
        white = false;
    }
    if (open) glEnd();
    if (secondUnit) {
        glDisable(GL_TEXTURE_2D);
        ext::glActiveTextureARB(GL_TEXTURE0_ARB);
    }
}

namespace {

// Whether an object has light-mapped faces laid out in the pages.
bool DrawnFromPages(const MeshObject& o) {
    if (o.lightMapTiles.size() < o.faces.size() || o.lightMaps.size() < o.faces.size()) return false;
    for (const MeshFace& f : o.faces) {
        if (f.hasLightMap == 1) return true;
    }
    return false;
}

}  // namespace

// The whole object in one glBegin per page run, the second unit on: a
// light-mapped face white with its tile's coordinates, any other face with
// its vertex colours and the white patch (colour times one). A light map
// that found no room in the pages is drawn alone from its own texture.
void Mesh::DrawLitObjectFromPages(const MeshObject& o) {
    const CVector* v = o.vertices.data();
    const MeshTexCoord* uv = o.texCoords.data();
    const MeshColour* colour = o.colours.data();
    const float w = lightMapWhite[0];
    const float white[6] = {w, w, w, w, w, w};
    static const float kOwnCorners[6] = {0.01f, 0.01f, 0.99f, 0.01f, 0.01f, 0.99f};
    ext::glActiveTextureARB(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    int32_t bound = -1;
    bool open = false;
    for (size_t i = 0; i < o.faces.size(); ++i) {
        const MeshFace& f = o.faces[i];
        const bool mapped = f.hasLightMap == 1;
        const float* st = white;
        int32_t page = bound >= 0 ? bound : 0;
        if (mapped) {
            const MeshLightMapTile& tile = o.lightMapTiles[i];
            st = tile.page >= 0 ? tile.st : kOwnCorners;
            page = tile.page;
        }
        if (page != bound || page < 0) {
            if (open) {
                glEnd();
                open = false;
            }
            glBindTexture(GL_TEXTURE_2D, page >= 0 ? lightMapPages[static_cast<size_t>(page)]
                                                   : o.lightMaps[i]);
            bound = page;
        }
        if (!open) {
            glBegin(GL_TRIANGLES);
            open = true;
        }
        const uint16_t corner[3] = {f.a, f.b, f.c};
        for (int k = 0; k < 3; ++k) {
            const uint16_t n = corner[k];
            ext::glMultiTexCoord2fARB(GL_TEXTURE0_ARB, uv[n].u, uv[n].v);
            ext::glMultiTexCoord2fARB(GL_TEXTURE1_ARB, st[2 * k], st[2 * k + 1]);
            if (mapped) {
                glColor3f(1.0f, 1.0f, 1.0f);
            } else {
                glColor3fv(&colour[n].r);
            }
            glVertex3fv(&v[n].x);
        }
        if (page < 0) {  // its own texture: nothing else shares this batch
            glEnd();
            open = false;
        }
    }
    if (open) glEnd();
    glDisable(GL_TEXTURE_2D);
    ext::glActiveTextureARB(GL_TEXTURE0_ARB);
}

void Mesh::DrawLit(const CVector& p, const CVector& r) {
    const bool pages = (batchLightMaps || !keepFaceLightMaps) && !lightMapPages.empty();
    for (int pass = 0; pass < kPasses; ++pass) {
        BeginPass(pass);
        for (const MeshObject& o : objects) {
            if (!DrawnInPass(o, pass, false)) continue;
            const CVector P = o.position + p;
            PlaceObject(o, P, r);
            BeginAlphaTest(o);
            ext::glActiveTextureARB(GL_TEXTURE0_ARB);
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, MaterialTexture(materials, o));
            if (pages && DrawnFromPages(o)) {
                DrawLitObjectFromPages(o);
            } else {
                DrawLitObject(o);
            }
            UnplaceObject(o, P, r);
            EndAlphaTest(o);
        }
        EndPass(pass);
    }
    FirstObject();
}
