// Shared helpers of the mesh tests: 3DS chunks assembled byte by byte, a
// scratch working folder (meshes name their textures relative to it), small
// JPEG pictures and the messages the loaders report.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "math/CVector.h"
#include "support/TestFiles.h"

namespace meshfix {

using Bytes = std::vector<uint8_t>;

// Little-endian pieces.
Bytes U16(uint16_t v);
Bytes U32(uint32_t v);
Bytes F32(float v);
Bytes F32s(std::initializer_list<float> values);
Bytes Str(const std::string& s);  // with its NUL
Bytes Cat(std::initializer_list<Bytes> parts);

// A chunk: id, length (payload + 6), payload.
Bytes Chunk(uint16_t id, const Bytes& payload);

// The usual chunks. Points are given as the file stores them (z up).
Bytes Main(std::initializer_list<Bytes> children);
Bytes Editor(std::initializer_list<Bytes> children);
Bytes ObjectBlock(const std::string& name, std::initializer_list<Bytes> children);
Bytes TriMesh(std::initializer_list<Bytes> children);
Bytes Vertices(const std::vector<std::array<float, 3>>& points);
Bytes Faces(const std::vector<std::array<uint16_t, 3>>& faces, const Bytes& children = {});
Bytes FaceMaterial(const std::string& name, uint16_t faceCount);
Bytes Mapping(const std::vector<std::array<float, 2>>& uv);
Bytes Light(float x, float y, float z, std::initializer_list<Bytes> children = {});
Bytes LightColour(float r, float g, float b);
Bytes Spot(float tx, float ty, float tz, float hotspot, float falloff);
Bytes Keyframer(std::initializer_list<Bytes> children);
Bytes Node(uint16_t id, std::initializer_list<Bytes> children);
Bytes NodeName(const std::string& name);
Bytes Pivot(float x, float y, float z);

struct PosKey {
    PosKey(uint32_t f, float px, float py, float pz, uint16_t keyFlags = 0,
           std::vector<float> splineFloats = {})
        : frame(f), x(px), y(py), z(pz), flags(keyFlags), extras(std::move(splineFloats)) {}
    uint32_t frame;
    float x, y, z;
    uint16_t flags;
    std::vector<float> extras;  // the spline floats the flags announce
};
struct RotKey {
    RotKey(uint32_t f, float a, float x, float y, float z, uint16_t keyFlags = 0,
           std::vector<float> splineFloats = {})
        : frame(f), angle(a), ax(x), ay(y), az(z), flags(keyFlags), extras(std::move(splineFloats)) {}
    uint32_t frame;
    float angle;
    float ax, ay, az;
    uint16_t flags;
    std::vector<float> extras;
};
Bytes PositionTrack(const std::vector<PosKey>& keys);
Bytes RotationTrack(const std::vector<RotKey>& keys);

// A triangle-mesh object block with the given file-axis vertices, faces and
// optional material.
Bytes SimpleObject(const std::string& name, const std::vector<std::array<float, 3>>& points,
                   const std::vector<std::array<uint16_t, 3>>& faces,
                   const std::string& material = "");

// A fresh folder (one per process) that is the working folder while the
// object lives.
class WorkDir {
public:
    explicit WorkDir(const std::string& name);
    ~WorkDir();
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;
    // Writes the bytes at the relative path (folders made) and returns it.
    std::string Write(const std::string& relative, const Bytes& bytes) const;
    std::string WriteText(const std::string& relative, const std::string& text) const;

private:
    std::filesystem::path root_;
    std::filesystem::path previous_;
};

// A JPEG of width x height filled with one colour.
void WriteFlatJpeg(const std::string& path, int width, int height, uint8_t r, uint8_t g, uint8_t b);

using testsupport::MessageRecorder;

void ExpectNear(const CVector& actual, const CVector& expected, float tolerance = 1e-5f);

}  // namespace meshfix
