// Writer of 3DS files in the layout Mesh::Load reads: object blocks with
// triangle meshes (vertices, faces, face material, mapping coordinates) or
// lights (colour, spot data), material blocks naming their texture maps, and
// keyframer nodes with position and rotation tracks.
//
// Points are given in the show's axes (y up) and written in the file's
// (z up): (x, y, z) is stored as (x, -z, y).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "math/CVector.h"
#include "meshes/Mesh.h"

struct ThreeDsFace {
    uint16_t a = 0;
    uint16_t b = 0;
    uint16_t c = 0;
    uint16_t flags = 7;  // edge visibility bits, as modellers write them
};

struct ThreeDsLight {
    CVector position;
    float colour[3] = {1.0f, 1.0f, 1.0f};
    bool spot = false;  // the spot data below is written
    CVector target;
    float hotspot = 0.0f;
    float falloff = 0.0f;
};

// One object block: a triangle mesh, or a light when isLight is set.
struct ThreeDsObject {
    std::string name;  // at most 79 characters
    bool isLight = false;
    ThreeDsLight light;
    std::vector<CVector> vertices;
    std::vector<ThreeDsFace> faces;
    // The texture file the faces name (the reader turns it into the texture
    // path); empty for none. At most 255 characters.
    std::string material;
    std::vector<MeshTexCoord> texCoords;  // none, or one per vertex
};

struct ThreeDsPositionKey {
    uint32_t frame = 0;
    CVector position;
};

// A turn of `angle` radians about `axis`, relative to the key before.
struct ThreeDsRotationKey {
    uint32_t frame = 0;
    float angle = 0.0f;
    CVector axis{0.0f, 1.0f, 0.0f};
};

struct ThreeDsNode {
    std::string name;        // the object it animates
    bool spotlight = false;  // written as a spot light node
    CVector pivot;
    std::vector<ThreeDsPositionKey> positions;  // no chunk when empty
    std::vector<ThreeDsRotationKey> rotations;  // no chunk when empty
};

struct ThreeDsModel {
    std::vector<ThreeDsObject> objects;
    std::vector<ThreeDsNode> nodes;  // no keyframer chunk when empty
};

// The file's bytes; false (and nothing written) when the model does not fit
// the format: a name too long or holding a NUL, more than 65535 vertices,
// faces or mapping coordinates, or a face naming a missing vertex.
bool Encode3ds(const ThreeDsModel& model, std::vector<uint8_t>& bytes);
// Encodes and writes, creating folders as needed.
bool Write3dsFile(const std::filesystem::path& file, const ThreeDsModel& model);

// Writes bytes to a file, creating its folder; false when it cannot.
bool WriteBinaryFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);
