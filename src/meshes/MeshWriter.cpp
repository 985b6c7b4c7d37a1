/*
 * Turns a model in memory into the nested chunks of a 3DS file and puts the bytes on disk.
 * Encode3ds checks the model before writing anything, so the mesh writers can narrow counts to 16
 * bits without testing them again. The writers share one ByteWriter and nest by pairing BeginChunk
 * with EndChunk, so each must close what it opens. Materials come first, then one block per
 * object, then the keyframer beside that section.
 */
#include "meshes/MeshWriter.h"

#include <algorithm>
#include <fstream>

#include "meshes/ByteWriter.h"

namespace {

// The largest count a 16-bit field holds; 65536 would be written as 0.
constexpr size_t kMaxCount = 65535;

// A NUL inside a name would end it early for a reader of NUL-terminated strings, so it is refused
// as well as excess length. Callers pass the buffer size less one, leaving room for the
// terminator.
bool FitsName(const std::string& s, size_t longest) {
    return s.size() <= longest && s.find('\0') == std::string::npos;
}

bool Valid(const ThreeDsModel& model) {
    for (const ThreeDsObject& o : model.objects) {
        if (!FitsName(o.name, MeshObject::kNameSize - 1)) return false;
        // A light's material and mesh fields are never written, so they are not checked.
        if (o.isLight) continue;
        if (!FitsName(o.material, MeshMaterial::kPathSize - 1)) return false;
        if (o.vertices.size() > kMaxCount || o.faces.size() > kMaxCount ||
            o.texCoords.size() > kMaxCount) {
            return false;
        }
        for (const ThreeDsFace& f : o.faces) {
            // Indices count from 0: with 3 vertices, 2 passes and 3 fails. A mesh without vertices
            // can therefore have no faces.
            if (std::max({f.a, f.b, f.c}) >= o.vertices.size()) return false;
        }
    }
    for (const ThreeDsNode& n : model.nodes) {
        if (!FitsName(n.name, MeshObject::kNameSize - 1)) return false;
    }
    return true;
}

// Writes one block per distinct material, in order of first use: objects using a, b, a give two
// blocks. The one string serves as both material name and texture file name, and WriteTriangleMesh
// repeats it to tie faces to the block.
void WriteMaterials(ByteWriter& out, const ThreeDsModel& model) {
    std::vector<std::string> written;
    for (const ThreeDsObject& o : model.objects) {
        if (o.isLight || o.material.empty()) continue;
        if (std::find(written.begin(), written.end(), o.material) != written.end()) continue;
        written.push_back(o.material);
        out.BeginChunk(0xAFFF);  // material block
        out.BeginChunk(0xA000);  // material name
        out.String(o.material);
        out.EndChunk();
        out.BeginChunk(0xA200);  // texture map
        out.BeginChunk(0xA300);  // its file name
        out.String(o.material);
        out.EndChunk();
        out.EndChunk();
        out.EndChunk();
    }
}

void WriteTriangleMesh(ByteWriter& out, const ThreeDsObject& o) {
    out.BeginChunk(0x4100);
    out.BeginChunk(0x4110);  // vertices
    out.U16(static_cast<uint16_t>(o.vertices.size()));
    for (const CVector& v : o.vertices) out.FilePoint(v);
    out.EndChunk();
    if (!o.texCoords.empty()) {
        out.BeginChunk(0x4140);  // mapping coordinates
        out.U16(static_cast<uint16_t>(o.texCoords.size()));
        for (const MeshTexCoord& t : o.texCoords) {
            out.F32(t.u);
            out.F32(t.v);
        }
        out.EndChunk();
    }
    out.BeginChunk(0x4120);  // faces
    out.U16(static_cast<uint16_t>(o.faces.size()));
    for (const ThreeDsFace& f : o.faces) {
        out.U16(f.a);
        out.U16(f.b);
        out.U16(f.c);
        out.U16(f.flags);
    }
    // The face material is a child of the faces chunk, so it must be written before that chunk is
    // closed.
    if (!o.material.empty()) {
        out.BeginChunk(0x4130);  // face material: every face
        out.String(o.material);
        out.U16(static_cast<uint16_t>(o.faces.size()));
        // Lists each face index, so the material covers the whole mesh: 3 faces give the count 3,
        // then 0, 1, 2.
        for (size_t i = 0; i < o.faces.size(); ++i) out.U16(static_cast<uint16_t>(i));
        out.EndChunk();
    }
    out.EndChunk();
    out.EndChunk();
}

// The position is the light chunk's own data and goes ahead of its sub-chunks.
void WriteLight(ByteWriter& out, const ThreeDsLight& light) {
    out.BeginChunk(0x4600);
    out.FilePoint(light.position);
    out.BeginChunk(0x0010);  // colour, three floats
    for (float c : light.colour) out.F32(c);
    out.EndChunk();
    if (light.spot) {
        out.BeginChunk(0x4610);
        out.FilePoint(light.target);
        out.F32(light.hotspot);
        out.F32(light.falloff);
        out.EndChunk();
    }
    out.EndChunk();
}

// The key count must equal the number of keys the caller writes straight after.
void TrackHeader(ByteWriter& out, size_t keys) {
    out.U16(0);  // track flags
    out.U32(0);
    out.U32(0);
    out.U32(static_cast<uint32_t>(keys));
}

void WriteNode(ByteWriter& out, const ThreeDsNode& node, uint16_t id) {
    out.BeginChunk(node.spotlight ? 0xB007 : 0xB002);
    out.BeginChunk(0xB030);  // node id
    out.U16(id);
    out.EndChunk();
    out.BeginChunk(0xB010);  // name, two flag words, parent (none)
    out.String(node.name);
    out.U16(0);
    out.U16(0);
    out.U16(0xFFFF);
    out.EndChunk();
    out.BeginChunk(0xB013);  // pivot
    out.FilePoint(node.pivot);
    out.EndChunk();
    if (!node.positions.empty()) {
        out.BeginChunk(0xB020);
        TrackHeader(out, node.positions.size());
        for (const ThreeDsPositionKey& k : node.positions) {
            out.U32(k.frame);
            out.U16(0);  // no spline parameters
            out.FilePoint(k.position);
        }
        out.EndChunk();
    }
    if (!node.rotations.empty()) {
        out.BeginChunk(0xB021);
        TrackHeader(out, node.rotations.size());
        for (const ThreeDsRotationKey& k : node.rotations) {
            out.U32(k.frame);
            out.U16(0);
            // The angle comes before the axis. The axis changes from y up to z up like a point;
            // that change is a rotation, not a mirror, so the angle keeps its sign. The default
            // axis (0, 1, 0) becomes (0, 0, 1).
            out.F32(k.angle);
            out.FilePoint(k.axis);
        }
        out.EndChunk();
    }
    out.EndChunk();
}

void WriteKeyframer(ByteWriter& out, const ThreeDsModel& model) {
    uint32_t first = 0;
    uint32_t last = 0;
    bool any = false;
    // The first key sets both ends, so `first` does not stick at its initial 0. Keys at 10, 5 and
    // 40 give 10 to 10, 5 to 10, then 5 to 40. Without keys both stay 0.
    auto widen = [&](uint32_t frame) {
        first = any ? std::min(first, frame) : frame;
        last = any ? std::max(last, frame) : frame;
        any = true;
    };
    for (const ThreeDsNode& n : model.nodes) {
        for (const ThreeDsPositionKey& k : n.positions) widen(k.frame);
        for (const ThreeDsRotationKey& k : n.rotations) widen(k.frame);
    }
    out.BeginChunk(0xB000);
    out.BeginChunk(0xB00A);  // header: revision, scene name, length
    out.U16(5);
    out.String("");
    out.U32(last);
    out.EndChunk();
    out.BeginChunk(0xB008);  // frame range
    out.U32(first);
    out.U32(last);
    out.EndChunk();
    // A node's id is its position in model.nodes.
    for (size_t i = 0; i < model.nodes.size(); ++i) {
        WriteNode(out, model.nodes[i], static_cast<uint16_t>(i));
    }
    out.EndChunk();
}

}  // namespace

bool Encode3ds(const ThreeDsModel& model, std::vector<uint8_t>& bytes) {
    if (!Valid(model)) return false;
    ByteWriter out;
    out.BeginChunk(0x4D4D);
    out.BeginChunk(0x0002);  // file version
    out.U32(3);
    out.EndChunk();
    out.BeginChunk(0x3D3D);
    out.BeginChunk(0x3D3E);  // mesh version
    out.U32(3);
    out.EndChunk();
    WriteMaterials(out, model);
    for (const ThreeDsObject& o : model.objects) {
        out.BeginChunk(0x4000);
        out.String(o.name);
        if (o.isLight) {
            WriteLight(out, o.light);
        } else {
            WriteTriangleMesh(out, o);
        }
        out.EndChunk();
    }
    // Closes the section of materials and objects, so the keyframer becomes its sibling, not its
    // child.
    out.EndChunk();
    if (!model.nodes.empty()) WriteKeyframer(out, model);
    out.EndChunk();
    bytes = std::move(out.Bytes());
    return true;
}

bool WriteBinaryFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::error_code error;
    // The error_code overload keeps a failure from throwing. The code is not examined: if the
    // folder is missing, opening the file fails and reports it.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool Write3dsFile(const std::filesystem::path& file, const ThreeDsModel& model) {
    std::vector<uint8_t> bytes;
    // A model that is refused stops here, before an existing file is opened and truncated.
    return Encode3ds(model, bytes) && WriteBinaryFile(file, bytes);
}
