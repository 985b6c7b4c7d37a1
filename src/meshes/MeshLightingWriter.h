// Writers of the baked-lighting files Mesh::LoadColors and
// Mesh::LoadLightMaps read. Both files are made for one model: their
// contents follow its triangle-mesh objects in order and carry no counts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "meshes/Mesh.h"

// The vertex-colour file: r, g, b of every vertex of every triangle-mesh
// object, objects in order, vertices in order.
bool WriteVertexColourFile(const std::filesystem::path& file,
                           const std::vector<MeshColour>& colours);

// One face's light-map picture: size S (0 for none) and its S (S + 1) / 2
// grey texels, row by row (row 0 has S texels, the last row 1).
struct LightMapFace {
    int32_t size = 0;
    std::vector<uint8_t> texels;
};

// One triangle-mesh object: its vertex grey levels (0..1), and for an object
// that takes light maps (name not starting with '@') one entry per face.
struct LightMapObject {
    std::vector<float> vertexLevels;
    bool vertexLitOnly = false;  // its faces are not written
    std::vector<LightMapFace> faces;
};

// The light-map file's bytes; false when a face's texels do not match its
// size or a size is negative.
bool EncodeLightMapFile(const std::vector<LightMapObject>& objects, std::vector<uint8_t>& bytes);
bool WriteLightMapFile(const std::filesystem::path& file,
                       const std::vector<LightMapObject>& objects);
