/*
 * Builds 3DS files in memory as nested byte vectors and gives the mesh tests a scratch folder to
 * write them into. The chunk builders hand a finished payload to Chunk, so children are complete
 * before their parent and the length at each level follows from real sizes. WorkDir makes its
 * folder the process's working folder, and the bare file names the tests pass to the loaders
 * resolve there. A list shared by the WorkDir objects and an exit handler covers folders whose
 * destructor does not run.
 */
#include "meshes/MeshFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <unistd.h>

#include "platform/Platform.h"
#include "textures/JpegWriter.h"

namespace meshfix {

// Shifts fix the byte order whatever the host uses: 0x4110 becomes 10 41.
Bytes U16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }

Bytes U32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

Bytes F32(float v) {
    uint32_t u = 0;
    // Copies the bit pattern rather than converting the number, so 1.0f (0x3F800000) comes out of
    // U32 as 00 00 80 3F.
    std::memcpy(&u, &v, 4);
    return U32(u);
}

Bytes F32s(std::initializer_list<float> values) {
    Bytes out;
    for (float v : values) {
        const Bytes b = F32(v);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

Bytes Str(const std::string& s) {
    Bytes out(s.begin(), s.end());
    out.push_back(0);
    return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Chunk(uint16_t id, const Bytes& payload) {
    // The 6 is the 2-byte id plus the 4-byte length itself. A Pivot, with three floats as payload,
    // therefore announces 18.
    return Cat({U16(id), U32(static_cast<uint32_t>(payload.size() + 6)), payload});
}

Bytes Main(std::initializer_list<Bytes> children) { return Chunk(0x4D4D, Cat(children)); }
Bytes Editor(std::initializer_list<Bytes> children) { return Chunk(0x3D3D, Cat(children)); }

Bytes ObjectBlock(const std::string& name, std::initializer_list<Bytes> children) {
    return Chunk(0x4000, Cat({Str(name), Cat(children)}));
}

Bytes TriMesh(std::initializer_list<Bytes> children) { return Chunk(0x4100, Cat(children)); }

Bytes Vertices(const std::vector<std::array<float, 3>>& points) {
    // The count has 16 bits, so a list must stay within 65535 points to be described correctly.
    Bytes out = U16(static_cast<uint16_t>(points.size()));
    for (const auto& p : points) out = Cat({out, F32s({p[0], p[1], p[2]})});
    return Chunk(0x4110, out);
}

Bytes Faces(const std::vector<std::array<uint16_t, 3>>& faces, const Bytes& children) {
    Bytes out = U16(static_cast<uint16_t>(faces.size()));
    // Each face takes 8 bytes: three vertex indices and a fixed fourth word. The children follow
    // the last face inside the same chunk, so a reader finds them only by way of the count.
    for (const auto& f : faces) out = Cat({out, U16(f[0]), U16(f[1]), U16(f[2]), U16(7)});
    return Chunk(0x4120, Cat({out, children}));
}

Bytes FaceMaterial(const std::string& name, uint16_t faceCount) {
    Bytes out = Cat({Str(name), U16(faceCount)});
    // Lists faces 0 to faceCount - 1, so the material covers the first faceCount faces in order.
    for (uint16_t i = 0; i < faceCount; ++i) out = Cat({out, U16(i)});
    return Chunk(0x4130, out);
}

Bytes Mapping(const std::vector<std::array<float, 2>>& uv) {
    Bytes out = U16(static_cast<uint16_t>(uv.size()));
    for (const auto& t : uv) out = Cat({out, F32s({t[0], t[1]})});
    return Chunk(0x4140, out);
}

Bytes Light(float x, float y, float z, std::initializer_list<Bytes> children) {
    return Chunk(0x4600, Cat({F32s({x, y, z}), Cat(children)}));
}

Bytes LightColour(float r, float g, float b) { return Chunk(0x0010, F32s({r, g, b})); }

Bytes Spot(float tx, float ty, float tz, float hotspot, float falloff) {
    return Chunk(0x4610, F32s({tx, ty, tz, hotspot, falloff}));
}

Bytes Keyframer(std::initializer_list<Bytes> children) { return Chunk(0xB000, Cat(children)); }
Bytes Node(uint16_t id, std::initializer_list<Bytes> children) { return Chunk(id, Cat(children)); }

Bytes NodeName(const std::string& name) {
    return Chunk(0xB010, Cat({Str(name), U16(0), U16(0), U16(0xFFFF)}));
}

Bytes Pivot(float x, float y, float z) { return Chunk(0xB013, F32s({x, y, z})); }

namespace {
// A track head is 14 bytes (2 + 4 + 4 + 4) with the key count last; the keys must follow it
// directly.
Bytes TrackHead(size_t keys) { return Cat({U16(0), U32(0), U32(0), U32(static_cast<uint32_t>(keys))}); }
Bytes Extras(const std::vector<float>& extras) {
    Bytes out;
    for (float f : extras) out = Cat({out, F32(f)});
    return out;
}
}  // namespace

Bytes PositionTrack(const std::vector<PosKey>& keys) {
    Bytes out = TrackHead(keys.size());
    for (const PosKey& k : keys) {
        // The extras sit between the flags and the position. Nothing here compares them with the
        // flags, so the caller must supply matching floats. A key without extras takes 4 + 2 + 12
        // = 18 bytes.
        out = Cat({out, U32(k.frame), U16(k.flags), Extras(k.extras), F32s({k.x, k.y, k.z})});
    }
    return Chunk(0xB020, out);
}

Bytes RotationTrack(const std::vector<RotKey>& keys) {
    Bytes out = TrackHead(keys.size());
    for (const RotKey& k : keys) {
        // The angle is written before the axis, which makes a key without extras 22 bytes.
        out = Cat({out, U32(k.frame), U16(k.flags), Extras(k.extras),
                   F32s({k.angle, k.ax, k.ay, k.az})});
    }
    return Chunk(0xB021, out);
}

Bytes SimpleObject(const std::string& name, const std::vector<std::array<float, 3>>& points,
                   const std::vector<std::array<uint16_t, 3>>& faces, const std::string& material) {
    // An empty name adds no bytes at all, so the face chunk ends right after its list; otherwise
    // one material covers all the faces.
    const Bytes materialChunk =
        material.empty() ? Bytes{} : FaceMaterial(material, static_cast<uint16_t>(faces.size()));
    return ObjectBlock(name, {TriMesh({Vertices(points), Faces(faces, materialChunk)})});
}

namespace {
// Folders still in use when the process ends (a test that ends the run on
// purpose leaves its folder behind otherwise).
std::vector<std::filesystem::path>& LiveFolders() {
    static std::vector<std::filesystem::path> folders;
    return folders;
}
void RemoveLiveFolders() {
    // The error_code overload reports failure without throwing a filesystem error, as an exception
    // leaving an exit handler would terminate the process.
    std::error_code error;
    for (const auto& folder : LiveFolders()) std::filesystem::remove_all(folder, error);
}
}  // namespace

WorkDir::WorkDir(const std::string& name)
    : root_(std::filesystem::temp_directory_path() /
            ("mirelune-mesh-" + name + "-" + std::to_string(getpid()))),
      previous_(std::filesystem::current_path()) {
    // A folder left by an earlier process with the same id would otherwise bring its old files
    // into this test.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    std::filesystem::current_path(root_);
    auto& folders = LiveFolders();  // made before the handler is registered, so it outlives it
    // The static is initialised once, so the handler is registered a single time however many
    // WorkDir objects are made.
    static const bool registered = std::atexit(RemoveLiveFolders) == 0;
    (void)registered;
    folders.push_back(root_);
}

WorkDir::~WorkDir() {
    // The process leaves the folder before it is deleted, since some systems refuse to remove a
    // working folder. Nested objects must end in reverse order for the right folder to come back.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(root_);
    auto& folders = LiveFolders();
    folders.erase(std::remove(folders.begin(), folders.end(), root_), folders.end());
}

std::string WorkDir::Write(const std::string& relative, const Bytes& bytes) const {
    const std::filesystem::path file = root_ / relative;
    std::filesystem::create_directories(file.parent_path());
    // Opening truncates, so writing the same name again replaces the old contents. The stream
    // closes on return, and the caller can load the file at once.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return relative;
}

std::string WorkDir::WriteText(const std::string& relative, const std::string& text) const {
    return Write(relative, Bytes(text.begin(), text.end()));
}

void WriteFlatJpeg(const std::string& path, int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height; ++i) {
        pixels.push_back(r);
        pixels.push_back(g);
        pixels.push_back(b);
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_TRUE(WriteJpeg(path, width, height, 3, pixels.data(), 100));
}

void ExpectNear(const CVector& actual, const CVector& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace meshfix
