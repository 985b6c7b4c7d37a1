// The show's one model class: a 3DS file's triangle meshes, lights and
// keyframer tracks, with its textures, keyframe animation and the three
// drawing routines (plain, fogged, lit).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "math/CVector.h"
#include "platform/GL.h"

struct SceneClock;

// Object types.
constexpr uint16_t kMeshObjectOther = 0;
constexpr uint16_t kMeshObjectTriangles = 0x1000;
constexpr uint16_t kMeshObjectLight = 0x3000;

struct MeshFace {
    uint16_t a = 0;
    uint16_t b = 0;
    uint16_t c = 0;
    uint16_t edgeFlags = 0;     // as the file has it; unused
    uint8_t hasLightMap = 0;    // 1 when lightMaps holds this face's texture
};

// Where a face's light map lies in its mesh's light-map pages: the page (-1
// when it is not in one) and the second-unit coordinates of corners a, b, c.
struct MeshLightMapTile {
    int32_t page = -1;
    float st[6] = {};
};

struct MeshColour {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
};

struct MeshTexCoord {
    float u = 0.0f;
    float v = 0.0f;
};

// One keyframer track: Bezier control polygons, keys 0, 3, 6, ... on the
// curve and the two keys between them its handles.
struct MeshTrack {
    uint32_t keyCount = 0;
    std::vector<uint16_t> frames;
    std::vector<CVector> keys;
    int32_t cursor = 0;  // index of the group's last key while animating

    void Clear() {
        keyCount = 0;
        frames.clear();
        keys.clear();
    }
};

struct MeshObject {
    static constexpr int kNameSize = 80;

    char name[kNameSize] = {};
    uint16_t type = kMeshObjectOther;

    // Geometry. texCoords, indexed by vertex index, always has at least
    // vertexCount entries once loading is done (objects without mapping
    // coordinates get zeros); every face index is below vertexCount.
    uint16_t vertexCount = 0;
    std::vector<CVector> vertices;
    std::vector<MeshColour> colours;
    uint16_t faceCount = 0;
    std::vector<MeshFace> faces;
    uint16_t texCoordCount = 0;
    std::vector<MeshTexCoord> texCoords;
    std::vector<GLuint> lightMaps;  // one per face once light maps are loaded (0: none)
    std::vector<MeshLightMapTile> lightMapTiles;  // the same pictures in the pages

    int32_t material = 0;  // index into Mesh::materials

    bool glow = false;            // name "%..." : drawn in the additive pass
    bool alphaTested = false;     // name "%%...": cut-out texture
    bool vertexLitOnly = false;   // name "@...": no light maps

    CVector centre;
    float radius = 0.0f;

    CVector rotation;  // degrees about x, y and z
    CVector position;
    CVector pivot;

    MeshTrack positionTrack;
    MeshTrack rotationTrack;  // accumulated angle vectors in degrees

    // Light part (type kMeshObjectLight).
    CVector lightPosition;
    float lightColour[3] = {0.0f, 0.0f, 0.0f};
    CVector spotTarget;
    float spotRange = 0.0f;
    float hotspot = 0.0f;
    float falloff = 0.0f;
};

struct MeshMaterial {
    static constexpr int kPathSize = 256;

    char path[kPathSize] = {};  // texture file; also the material's key
    GLuint texture = 0;
    bool alphaBuilt = false;
    // CPU copy of the picture: RGB bytes for a plain texture, one alpha byte
    // per pixel for a cut-out texture. Users treat the picture as square, so
    // the copy always holds at least width x width pixels (a shorter picture
    // is padded with zeros). Only a mesh that keeps pixel copies has one.
    std::vector<uint8_t> pixels;
    int32_t width = 0;
};

class Mesh {
public:
    Mesh();
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Reads a 3DS file and finishes the model. False (with nothing shown)
    // when the file cannot be opened or does not start with the main chunk.
    // A damaged file is reported once, and what could be read soundly is
    // kept.
    bool Load(const char* path);

    void FirstObject();
    void NextObject();

    // Sets the key frame for the clock (elapsed 0 without one) and places the
    // objects with animated tracks.
    void Animate(const SceneClock* clock);

    // Textured triangles at position p with extra angles r (degrees).
    void Draw(const CVector& p, const CVector& r);
    // Like Draw, with the fog coordinate of every vertex set by how far it
    // lies below `level`; also draws the '*' objects.
    void DrawFogged(const CVector& p, const CVector& r, float level);
    // Material texture times vertex colour, or times the face's light map on
    // the second texture unit.
    void DrawLit(const CVector& p, const CVector& r);

    // Per-vertex colours (r, g, b floats for every vertex of every triangle
    // mesh, in order). Clears the faces' light maps. A missing file, or one
    // not made for this mesh, is reported and changes nothing (false).
    bool LoadColors(const char* path);
    // Vertex grey levels and per-face light-map pictures. A missing file, or
    // one not made for this mesh, is reported; faces past the point where it
    // went wrong keep their vertex levels (false).
    bool LoadLightMaps(const char* path);

    // Builds the cut-out texture of material `index` from a mask picture and
    // the colour picture: transparent where the mask is bright.
    void BuildAlphaTexture(int index, const char* maskPath, const char* colourPath);

    std::vector<MeshObject> objects;
    uint16_t objectCount = 0;
    MeshObject* cursor = nullptr;

    CVector centre;
    float radius = 0.0f;

    bool keyframesEnabled = true;
    bool animated = false;
    int32_t faceTotal = 0;

    // Whether the materials keep a CPU copy of their pictures (set before
    // Load). Only a world's object meshes need one: the world reads their
    // cut-outs back for its shadow and sun tests. Every other mesh leaves
    // its pictures to the GL alone.
    bool keepPixelCopies = false;

    std::vector<MeshObject*> lights;
    int32_t lightCount = 0;
    std::vector<MeshMaterial> materials;
    int32_t materialCount = 0;

    double frame = 0.0;
    int32_t minFrame = 20000;
    int32_t maxFrame = 0;

    // Every light map of the mesh is also laid out, with a one-texel border
    // repeating its opposite edges, in a few large pages, each with a white
    // patch. DrawLit then draws a light-mapped object in one batch per page
    // (the other faces sample the white patch, which leaves their vertex
    // colours unchanged) instead of binding one texture per face, which a
    // software renderer pays dearly for. The pictures sampled are the same;
    // false draws every light-mapped face with its own texture, which only
    // a mesh that keeps them has (keepFaceLightMaps).
    bool batchLightMaps = true;
    // Set before LoadLightMaps: every light map also gets a texture of its
    // own, a glowing object's too (which is never drawn with one). Otherwise
    // only a picture that found no room in the pages gets one, and the others
    // stay 0 in MeshObject::lightMaps: the pages hold them already.
    bool keepFaceLightMaps = false;
    std::vector<GLuint> lightMapPages;
    float lightMapWhite[2] = {0.0f, 0.0f};  // the white patch's centre

private:
    void Finish();
    // The light-mapped faces of one object, and its other faces in batches.
    void DrawLitObject(const MeshObject& object);
    // The same from the light-map pages.
    void DrawLitObjectFromPages(const MeshObject& object);
};

// The mask picture's path of a cut-out material: the character after the
// second '/' of the texture path becomes '@' (base/trees/leaf.jpg gives
// base/trees/@eaf.jpg). A path with fewer than two '/' has the first
// character after its last '/' replaced.
std::string AlphaMaskPath(const std::string& texturePath);
