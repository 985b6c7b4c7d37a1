// A terrain world: a square height field with per-point textures and shade,
// optional water and ground fog, a sky box, a set of placed 3DS objects and
// the camera that flies over it. Loaded from a ".map" file; drawn once per
// frame from its own camera.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "math/CFrustum.h"
#include "math/CVector.h"
#include "paths/CCamera.h"
#include "textures/TextureTable.h"
#include "world/CObjects.h"
#include "world/CSkyBox.h"

struct SceneClock;
struct WorldFile;

class CMap {
public:
    static constexpr int kMaxTextures = 40;
    // Sane limits of a map file.
    static constexpr int kMinGridSize = 2;
    static constexpr int kMaxGridSize = 4096;
    static constexpr float kMaxHeightScale = 1.0e6f;

    // Loads the whole world from its ".map" file. A missing or broken map
    // file, or a missing placement file, ends the run after its message.
    explicit CMap(const char* path);
    // Writes the shade cache first when the shade was computed at load.
    ~CMap();
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;

    // Stores the view wedge and sets the projection: 45 degrees, the window's
    // aspect, near 2, far distance * 1400 / 55. Leaves an identity modelview.
    void SetViewRange(float halfAngle, float distance, float backOffset);

    // Integer vertex height of grid point (i, j); 0 outside the grid.
    int GridHeight(int i, int j) const;
    // Smoothed ground height at world (x, z): the point's height blended
    // with its eight neighbours by distance; 0 on and beyond the outer ring.
    float GroundHeight(float x, float z) const;
    // Grey level 0..255 of plane 0 of the shade at world (x, z), the point
    // clamped into the grid.
    uint8_t ShadeAt(float x, float z) const;

    // ---- drawing ----------------------------------------------------------
    void Draw();
    void FollowGround();
    void KeepAboveGround();
    void CullObjects();
    // The ground, then what stands on it (objects, water, the lens flare).
    void DrawTerrain();
    // The ground under the view wedge; false when the wedge is empty, and
    // nothing stands on the ground then.
    bool DrawGround();
    void DrawOnGround();
    void DrawColumn(int a, int b, int c);
    void DrawObjects();
    void DrawWater();
    void DrawLensFlare();
    // Smallest clearance between the sun ray and the ground (at most 10000),
    // or a negative value when the sun is hidden.
    float SunVisibility();
    bool SunBlockedByObjects();

    // ---- shade ------------------------------------------------------------
    // Sun brightness of grid point (x, z) for the sky box's sun angle.
    uint8_t SunBrightness(int x, int z) const;
    void PrecalculateLighting();
    void PrecalculateSunShadow();
    void SunShadowColumn(int x);
    void UpdateSunShadow();
    void UpdateSunShadowColumn(int a, int b, int c);
    // Reads or writes the shade cache file: plane 0, and planes 1 and 2 when
    // the object set has lights. False (after a message) when it could not:
    // a missing or short cache leaves the shade as it was; writing goes
    // through a temporary file renamed into place, only inside the map's own
    // folder and never over the world's own files.
    bool ReadShadowCache(const char* path);
    bool WriteShadowCache(const char* path);
    // Bytes of the shade cache for this map.
    size_t ShadowCacheSize() const;

    int gridSize = 0;
    int cellSize = 32;
    int textureRepeat = 128;
    float heightScale = 1.0f;
    std::vector<uint8_t> heights;
    std::vector<uint8_t> textureIndices;
    std::vector<uint8_t> shade;  // three planes of N x N
    bool hasLights = false;
    TextureTable terrainTextures{kMaxTextures};
    int textureCount = 0;
    bool textureWobble[kMaxTextures] = {};
    bool textureGroundFog[kMaxTextures] = {};
    bool waterEnabled = false;
    TextureTable waterTexture{1};
    bool fogEnabled = false;
    float fogColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float fogHeight = 0.0f;
    int shadowMode = 0;
    std::string shadowFileName;
    float viewHalfAngle = 0.0f;
    float viewDistance = 0.0f;
    float viewBackOffset = 0.0f;
    std::string objectsFileName;
    std::vector<int> visibleObjects;
    int visibleCount = 0;
    bool columnParity = false;
    CFrustum frustum;
    std::unique_ptr<CCamera> camera;
    std::unique_ptr<CSkyBox> skyBox;
    std::unique_ptr<CObjects> objects;
    SceneClock* clock = nullptr;

private:
    // One column of the view wedge: row bounds a and b (grid rows), column c.
    using ColumnVisitor = void (CMap::*)(int a, int b, int c);
    // Builds, sorts and scans the view wedge in 16.16 fixed point, calling
    // `visit` for every column; false when the wedge has no extent along x.
    bool ScanWedge(ColumnVisitor visit);
    void ReadTerrain(WorldFile& in, const std::string& mapPath);
    // Fills the whole shade with the terrain's sun brightness (the base of
    // the per-frame pass).
    void FillSunShade();
    // Copies column N - 2 of every plane into column N - 1, which the sun
    // passes leave out.
    void CopyLastColumn();
    // The triangles of one mesh's 0x1000 objects in mesh coordinates (object
    // transforms left out), each with its bounding box, for the shadow and
    // sun occlusion tests.
    struct ShadowFace {
        CVector corner[3];
        CVector low, high;  // bounding box
        const MeshObject* object;
        uint16_t a, b, c;
    };
    struct ShadowMesh {
        const Mesh* mesh = nullptr;
        std::vector<ShadowFace> faces;
        CVector low, high;  // bounding box of all faces
    };
    // Builds the face lists and, for every grid row, the placements whose
    // bounding sphere reaches that row's z (once per map).
    void PrepareShadowTests();
    // Whether the shade cache may be written at `path`: inside the map's own
    // folder and none of the world's own files.
    bool CacheLocationAllowed(const std::string& path) const;
    // Whether the segment crosses a face of placement j. With `cutOuts`,
    // faces of glowing objects never block and faces of cut-out objects
    // block only where their mask is opaque.
    bool SegmentHitsPlacement(int j, const CVector* segment, bool cutOuts) const;
    // Seconds of the bound clock, 0 without one.
    float Elapsed() const;
    // Shows a percentage on the loading console (a frame is presented only
    // when the number changes).
    void ShowProgress(int percent);

    std::vector<ShadowMesh> shadowMeshes_;  // one per mesh of the object set
    std::vector<std::vector<int>> rowPlacements_;
    bool shadowTestsReady_ = false;
    std::vector<uint8_t> rowMaxHeight_;     // highest height byte of every row
    std::vector<float> vertexHeights_;  // GridHeight of every point, as floats
    std::string mapFolder_;              // canonical folder of the ".map" file
    std::vector<std::string> ownFiles_;  // canonical paths of the world's files
    int lastProgress_ = -1;
};
