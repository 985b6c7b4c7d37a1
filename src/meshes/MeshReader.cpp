// The reading half of Mesh::Load: the 3DS chunk tree into the mesh's
// objects, materials, lights and keyframer tracks.
//
// The whole file is read into memory first. Every chunk is bounded by the
// chunk that holds it (the main chunk by the file), and nothing is ever read
// past those bounds: a chunk that claims more room than its container has is
// read as far as the container goes, a list that does not fit in its chunk is
// left out, and the first such problem is reported once the file is done.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "display/LoadingConsole.h"
#include "display/Messages.h"
#include "launcher/EngineDefaults.h"
#include "meshes/ByteReader.h"
#include "meshes/Mesh.h"
#include "textures/SharedPictures.h"
#include "textures/TextureTable.h"

namespace {

// Nesting followed by the reader: the main chunk holds the editor and the keyframer; the editor
// holds object blocks, and those a triangle mesh (vertex, face and mapping lists, with the
// material list inside the face list) or a light (colour, spotlight). The keyframer holds object
// and spotlight nodes, each with a name, a pivot and tracks. An id met anywhere else is stepped
// over with all it contains.
constexpr uint16_t kChunkMain = 0x4D4D;
constexpr uint16_t kChunkEditor = 0x3D3D;
constexpr uint16_t kChunkKeyframer = 0xB000;
constexpr uint16_t kChunkObjectBlock = 0x4000;
constexpr uint16_t kChunkTriangleMesh = 0x4100;
constexpr uint16_t kChunkLight = 0x4600;
constexpr uint16_t kChunkVertexList = 0x4110;
constexpr uint16_t kChunkFaceList = 0x4120;
constexpr uint16_t kChunkFaceMaterialList = 0x4130;
constexpr uint16_t kChunkMappingCoordinates = 0x4140;
constexpr uint16_t kChunkLightColour = 0x0010;
constexpr uint16_t kChunkSpotlight = 0x4610;
constexpr uint16_t kChunkObjectNode = 0xB002;
constexpr uint16_t kChunkSpotlightNode = 0xB007;
constexpr uint16_t kChunkNodeName = 0xB010;
constexpr uint16_t kChunkNodePivot = 0xB013;
constexpr uint16_t kChunkPositionTrack = 0xB020;
constexpr uint16_t kChunkRotationTrack = 0xB021;

// Two bytes of id and four of length. The length counts these six bytes too, so an empty chunk has
// length 6 and anything smaller is impossible.
constexpr size_t kHeaderSize = 6;
// Degrees from the radians of a rotation key.
constexpr double kKeyAngleDivisor = 3.1415;

// File axes (z up) to the show's (y up).
CVector Converted(float f0, float f1, float f2) { return CVector(f0, f2, -f1); }

// Takes 12 bytes. The point is assigned only when all three floats were there: 1, 2, 3 in the file
// becomes (1, 3, -2).
bool ReadPoint(ByteReader& in, CVector& point) {
    float f[3];
    if (!in.F32(f[0]) || !in.F32(f[1]) || !in.F32(f[2])) return false;
    point = Converted(f[0], f[1], f[2]);
    return true;
}

std::string Hex(uint16_t id) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", id);
    return text;
}

// The CPU copy of a picture, `perPixel` bytes a pixel, padded with zeros to
// at least width x width pixels.
std::vector<uint8_t> SquareCopy(std::vector<uint8_t> bytes, int width, size_t perPixel) {
    // A picture of 4 x 2 RGB pixels has 24 bytes and grows to 4 * 4 * 3 = 48; one taller than it
    // is wide already has enough and keeps all its rows.
    const size_t square = static_cast<size_t>(width) * static_cast<size_t>(width) * perPixel;
    if (bytes.size() < square) bytes.resize(square, 0);
    return bytes;
}

// The material's texture from its path; a picture that cannot be loaded is
// reported and leaves the material untextured. A picture loaded before (by
// this mesh or another) gives the texture made then; the CPU copy is made only
// for a mesh that keeps one.
void LoadMaterialTexture(MeshMaterial& material, bool keepPixelCopy) {
    SharedPicture shared;
    std::unique_ptr<RgbImage> image;
    if (FindSharedPicture(PictureUpload::Mipmapped, material.path, shared)) {
        LogPictureRead(material.path);
        // A shared texture has no pixels to hand back, so a mesh that keeps a copy decodes the
        // file again. If that decoding fails, image stays null and the material ends up untextured
        // through the branch below.
        if (keepPixelCopy) image = DecodeJpegFile(material.path);
        if (!keepPixelCopy || image) {
            material.texture = shared.texture;
            glBindTexture(GL_TEXTURE_2D, material.texture);
            material.width = shared.width;
            material.pixels.clear();
            if (image) material.pixels = SquareCopy(std::move(image->pixels), image->width, 3);
            return;
        }
    } else {
        image = LoadJpeg(material.path);
    }
    if (!image) {
        ShowMessageBox("-=(Status)=-", material.path);
        material.texture = 0;
        material.pixels.clear();
        material.width = 0;
        return;
    }
    material.texture =
        BuildMipmappedTexture(3, image->width, image->height, GL_RGB, image->pixels.data());
    // From here on, the same path takes the first branch above, in this mesh or any other.
    KeepSharedPicture(PictureUpload::Mipmapped, material.path,
                      {material.texture, image->width, image->height});
    material.width = image->width;
    material.pixels.clear();
    if (keepPixelCopy) material.pixels = SquareCopy(std::move(image->pixels), image->width, 3);
}

// Offsets count from the start of the file's bytes, and end is one past the last byte. Children
// makes a chunk only when its six header bytes fit, so Data() is at most end, and equal to it for
// a chunk with nothing inside.
struct Chunk {
    uint16_t id = 0;
    size_t start = 0;
    size_t end = 0;  // within the container
    size_t Data() const { return start + kHeaderSize; }
};

// Walks the chunk tree by recursion: Children finds the chunks and a handler picks those it knows.
// Every Read method opens its own ByteReader limited to its chunk, so a damaged list cannot shift
// the reading of its neighbours. Objects are passed about by index, since the object vector grows
// during the walk. The mesh and the bytes are only referred to and must outlive the reader.
class ThreeDsReader {
public:
    ThreeDsReader(Mesh& mesh, const std::vector<uint8_t>& bytes) : mesh_(mesh), bytes_(bytes) {}

    // The main chunk's children, the main chunk ending at `end`.
    void ReadMain(size_t end) {
        // The file opens with the main chunk's own header, already checked by Load, so its
        // children start at byte 6.
        Children(kHeaderSize, end, [&](const Chunk& c) {
            if (c.id == kChunkEditor) {
                Children(c.Data(), c.end, [&](const Chunk& o) {
                    if (o.id == kChunkObjectBlock) ReadObjectBlock(o);
                });
            } else if (c.id == kChunkKeyframer) {
                Children(c.Data(), c.end, [&](const Chunk& n) {
                    if (n.id == kChunkObjectNode || n.id == kChunkSpotlightNode) ReadNode(n);
                });
            }
        });
        // The pointers are taken only now that the last object is in place: each emplace_back in
        // ReadObjectBlock may move the whole vector and leave earlier pointers dangling. Adding
        // objects after this point would do the same.
        mesh_.lights.clear();
        for (size_t index : lightIndices_) mesh_.lights.push_back(&mesh_.objects[index]);
        mesh_.lightCount = static_cast<int32_t>(mesh_.lights.size());
    }

    // Noting a problem does not stop the reading; the caller decides what to leave out and the
    // walk goes on. Only the first message is kept.
    void Fail(const std::string& problem) {
        if (problem_.empty()) problem_ = problem;
    }
    const std::string& Problem() const { return problem_; }

private:
    ByteReader In(const Chunk& c) const { return ByteReader(bytes_.data(), c.Data(), c.end); }

    // Visits the children between from and end: each child is handled, then
    // the position moves to its end. A child that claims to reach past the
    // container is cut at the container's end and ends the walk.
    template <class Handle>
    void Children(size_t from, size_t end, Handle handle) {
        size_t pos = from;
        // One to five bytes left at the end cannot hold a header and are passed over without a
        // report.
        while (pos < end && end - pos >= kHeaderSize) {
            ByteReader header(bytes_.data(), pos, end);
            Chunk child;
            uint32_t length = 0;
            header.U16(child.id);
            header.U32(length);
            child.start = pos;
            // The position moves on by this length, so a length of 0 would repeat the same chunk
            // for ever, and 1 to 5 would land inside its header. The rest of the container is
            // given up instead.
            if (length < kHeaderSize) {
                Fail("chunk " + Hex(child.id) + " at byte " + std::to_string(pos) +
                     " has the impossible length " + std::to_string(length));
                return;
            }
            // Compared with the room left rather than by adding to pos, so a huge length cannot
            // overflow. With pos 100, end 150 and length 80, only 50 bytes are left: the child
            // ends at 150, is still handled, and is the last one.
            const bool cut = length > end - pos;
            child.end = cut ? end : pos + length;
            if (cut) {
                Fail("chunk " + Hex(child.id) + " at byte " + std::to_string(pos) + " needs " +
                     std::to_string(length) + " bytes, only " + std::to_string(end - pos) +
                     " are left for it");
            }
            // The handler's own reading does not move pos; whatever it leaves unread is skipped by
            // the jump to the child's end.
            handle(child);
            if (cut) return;
            pos = child.end;
        }
    }

    // The reference holds until the object vector next grows, which within this class happens only
    // at the start of ReadObjectBlock.
    MeshObject& Object(size_t index) { return mesh_.objects[index]; }

    std::string Named(size_t index) const {
        return std::string("object \"") + mesh_.objects[index].name + "\"";
    }

    void ReadObjectBlock(const Chunk& c) {
        // The object is added before its contents are known, so a block with an unreadable name,
        // or with neither mesh nor light, still takes a place in the list and the indices of later
        // objects count it.
        mesh_.objects.emplace_back();
        mesh_.objectCount = static_cast<uint16_t>(mesh_.objects.size());
        const size_t index = mesh_.objects.size() - 1;
        ByteReader in = In(c);
        if (!in.String(Object(index).name, MeshObject::kNameSize)) {
            Fail("the name of the object block at byte " + std::to_string(c.start) +
                 " has no end");
            return;
        }
        // The name has no fixed length, so the children begin wherever its reading stopped.
        Children(in.Position(), c.end, [&](const Chunk& child) {
            if (child.id == kChunkTriangleMesh) {
                Object(index).type = kMeshObjectTriangles;
                Children(child.Data(), child.end, [&](const Chunk& m) {
                    if (m.id == kChunkVertexList) ReadVertices(index, m);
                    else if (m.id == kChunkFaceList) ReadFaces(index, m);
                    else if (m.id == kChunkMappingCoordinates) ReadMapping(index, m);
                });
            } else if (child.id == kChunkLight) {
                ReadLight(index, child);
            }
        });
    }

    void ReadVertices(size_t index, const Chunk& c) {
        ByteReader in = In(c);
        uint16_t n = 0;
        // Twelve bytes a vertex, checked before anything is allocated or changed: 1000 vertices
        // need 12000 bytes after the count. The later reads therefore need no checks of their own.
        if (!in.U16(n) || !in.Has(size_t{n} * 12)) {
            Fail("the vertex list of " + Named(index) + " is cut short");
            return;
        }
        MeshObject& object = Object(index);
        try {
            object.vertices.assign(n, CVector());
            // The colours must stay as many as the vertices: LoadColors and LoadLightMaps work out
            // the bytes they need from vertexCount, but then read one entry per element of
            // colours.
            object.colours.assign(n, MeshColour());
        } catch (const std::bad_alloc&) {
            // Arrays and count are emptied together, so that no loop over vertexCount runs past a
            // half-made array.
            object.vertices.clear();
            object.colours.clear();
            object.vertexCount = 0;
            ShowMessageBox("-=(ERROR)=-", "Cannot alloc memory for vertex");
            return;
        }
        object.vertexCount = n;
        for (CVector& v : object.vertices) ReadPoint(in, v);
    }

    void ReadFaces(size_t index, const Chunk& c) {
        ByteReader in = In(c);
        uint16_t n = 0;
        // Eight bytes a face: three 16-bit vertex numbers and the edge flags. The numbers are not
        // compared with the vertices here, as the vertex list may come later in the file;
        // MakeSound does that.
        if (!in.U16(n) || !in.Has(size_t{n} * 8)) {
            Fail("the face list of " + Named(index) + " is cut short");
            return;
        }
        MeshObject& object = Object(index);
        object.faces.assign(n, MeshFace());
        for (MeshFace& f : object.faces) {
            in.U16(f.a);
            in.U16(f.b);
            in.U16(f.c);
            in.U16(f.edgeFlags);
        }
        // Only the difference is added, because a second face list replaces the first: after 100
        // faces, a list of 60 brings this object's share of the total down to 60.
        mesh_.faceTotal += n - object.faceCount;
        object.faceCount = n;
        // The material list sits inside the face list, straight after the fixed face records.
        Children(in.Position(), c.end, [&](const Chunk& m) {
            if (m.id == kChunkFaceMaterialList) ReadFaceMaterial(index, m);
        });
    }

    void ReadMapping(size_t index, const Chunk& c) {
        ByteReader in = In(c);
        uint16_t n = 0;
        if (!in.U16(n) || !in.Has(size_t{n} * 8)) {
            Fail("the mapping coordinates of " + Named(index) + " are cut short");
            return;
        }
        MeshObject& object = Object(index);
        try {
            // This count is independent of the vertex count, and either list may come first;
            // MakeSound later fills up a list that is too short.
            object.texCoords.assign(n, MeshTexCoord());
        } catch (const std::bad_alloc&) {
            object.texCoords.clear();
            object.texCoordCount = 0;
            ShowMessageBox("-=(ERROR)=-", "Cannot alloc memory for mapping coordinate");
            return;
        }
        object.texCoordCount = n;
        for (MeshTexCoord& t : object.texCoords) {
            in.F32(t.u);
            in.F32(t.v);
        }
    }

    // Takes the material's name and nothing after it, so the whole object gets one material, and
    // with several material lists the last one read decides.
    void ReadFaceMaterial(size_t index, const Chunk& c) {
        ByteReader in = In(c);
        char name[MeshMaterial::kPathSize];
        if (!in.String(name, sizeof name)) {
            Fail("the material name of " + Named(index) + " has no end");
            return;
        }
        // Windows file names cannot hold a colon: "a:b.jpg" is looked for as "a_b.jpg".
        for (char* p = name; *p; ++p) {
            if (*p == ':') *p = '_';
        }
        MeshObject& object = Object(index);
        const char* o = object.name;
        // Only "air" at the seventh or the eighth letter counts, in lower case: "Girl_hair" passes
        // the first test and "Obj01_hair" the second. Such an object takes the picture "hair"
        // whatever its material is called.
        const bool hair = (o[6] == 'a' && o[7] == 'i' && o[8] == 'r') ||
                          (o[7] == 'a' && o[8] == 'i' && o[9] == 'r');
        std::string path = "base/";
        // A prefix that begins with a space counts as none. With the prefix "p_", the name
        // WOOD.JPG gives "base/p_WOOD.JPG".
        if (!TexturePrefix.empty() && TexturePrefix[0] != ' ') path += TexturePrefix;
        path += hair ? "hair" : name;
        // Shortened before the search, so that the comparison sees the same form as the stored
        // paths and the copy below fits with its final zero.
        if (path.size() > MeshMaterial::kPathSize - 1) path.resize(MeshMaterial::kPathSize - 1);

        // Objects with the same path share one material, so its texture is loaded once for the
        // mesh.
        for (int32_t i = 0; i < mesh_.materialCount; ++i) {
            if (path == mesh_.materials[static_cast<size_t>(i)].path) {
                object.material = i;
                return;
            }
        }
        MeshMaterial& material = mesh_.materials.emplace_back();
        std::memcpy(material.path, path.c_str(), path.size() + 1);
        material.alphaBuilt = false;
        LoadMaterialTexture(material, mesh_.keepPixelCopies);
        // The old count is the new material's index, so it must be used before the count is
        // raised: with two materials present, the new one gets index 2 and the count becomes 3.
        object.material = mesh_.materialCount;
        mesh_.materialCount = static_cast<int32_t>(mesh_.materials.size());
    }

    void ReadLight(size_t index, const Chunk& c) {
        ByteReader in = In(c);
        CVector position;
        if (!ReadPoint(in, position)) {
            Fail("the light of " + Named(index) + " is cut short");
            return;
        }
        MeshObject& light = Object(index);
        // The type changes only once the position has been read; a light cut short before that
        // stays out of the light list as well.
        light.type = kMeshObjectLight;
        light.position = position;
        light.lightPosition = position;
        Children(in.Position(), c.end, [&](const Chunk& child) {
            MeshObject& l = Object(index);
            ByteReader data = In(child);
            if (child.id == kChunkLightColour) {
                float rgb[3];
                if (!data.F32(rgb[0]) || !data.F32(rgb[1]) || !data.F32(rgb[2])) {
                    Fail("the light colour of " + Named(index) + " is cut short");
                    return;
                }
                // Negative components are turned positive, -0.5 to 0.5; values above 1 pass
                // unchanged.
                for (int k = 0; k < 3; ++k) l.lightColour[k] = rgb[k] < 0.0f ? -rgb[k] : rgb[k];
            } else if (child.id == kChunkSpotlight) {
                CVector target;
                float hotspot = 0.0f;
                float falloff = 0.0f;
                if (!ReadPoint(data, target) || !data.F32(hotspot) || !data.F32(falloff)) {
                    Fail("the spotlight of " + Named(index) + " is cut short");
                    return;
                }
                l.spotTarget = target;
                // The distance relies on lightPosition, which is why the position is stored before
                // the children are visited.
                l.spotRange = Distance(l.lightPosition, target);
                l.hotspot = hotspot;
                l.falloff = falloff;
            }
        });
        // A block with two light chunks is listed once, with the values of the later chunk laid
        // over the first.
        for (size_t known : lightIndices_) {
            if (known == index) return;
        }
        lightIndices_.push_back(index);
    }

    // Applies one keyframer node to the object it names. The name has to come first, since it
    // selects the object: a pivot or track met before it is ignored. The object must also have
    // been read already, so a keyframer placed ahead of the editor chunk finds nothing to move.
    void ReadNode(const Chunk& c) {
        size_t selected = 0;
        bool found = false;
        bool named = false;
        Children(c.Data(), c.end, [&](const Chunk& child) {
            if (named && !found) return;  // a node for no object: skipped
            ByteReader in = In(child);
            if (child.id == kChunkNodeName) {
                char name[MeshObject::kNameSize];
                // Set before the name is read, so that an unreadable name, like an unknown one,
                // makes the rest of the node be skipped.
                named = true;
                if (!in.String(name, sizeof name)) {
                    Fail("the keyframer node name at byte " + std::to_string(child.start) +
                         " has no end");
                    return;
                }
                for (size_t i = 0; i < mesh_.objects.size(); ++i) {
                    // Where several objects bear the same name, the first takes the node and the
                    // others get none of it.
                    if (std::strcmp(mesh_.objects[i].name, name) == 0) {
                        selected = i;
                        found = true;
                        // Cleared at the match, so a later node for the same object replaces its
                        // motion even when it brings only one of the two tracks.
                        Object(i).positionTrack.Clear();
                        Object(i).rotationTrack.Clear();
                        break;
                    }
                }
            } else if (!found) {
                return;
            } else if (child.id == kChunkNodePivot) {
                CVector pivot;
                if (!ReadPoint(in, pivot)) {
                    Fail("the pivot point of " + Named(selected) + " is cut short");
                    return;
                }
                Object(selected).rotation = pivot;
            } else if (child.id == kChunkPositionTrack) {
                ReadTrack(selected, child, false);
            } else if (child.id == kChunkRotationTrack) {
                ReadTrack(selected, child, true);
            }
        });
    }

    void ReadTrack(size_t index, const Chunk& c, bool rotation) {
        ByteReader in = In(c);
        uint32_t n = 0;
        const char* what = rotation ? "the rotation track of " : "the position track of ";
        // Ten bytes before the key count are passed over unread.
        if (!in.Skip(10) || !in.U32(n)) {
            Fail(what + Named(index) + " is cut short");
            return;
        }
        MeshTrack track;
        // No more keys than the chunk can hold, whatever the count claims.
        const size_t smallestKey = rotation ? 22 : 18;
        // A key has at least a 4-byte frame, 2 bytes of flags and a 12-byte point, 18 in all, and
        // a rotation adds a 4-byte angle, 22. With 180 bytes left, a position track reserves 10
        // keys at most, even if the count says millions.
        const size_t room = in.Remaining() / smallestKey;
        track.frames.reserve(n < room ? n : room);
        track.keys.reserve(n < room ? n : room);
        for (uint32_t k = 0; k < n; ++k) {
            uint32_t frame = 0;
            uint16_t flags = 0;
            bool whole = in.U32(frame) && in.U16(flags);
            // Each of the five lowest flag bits that is set announces four more bytes ahead of the
            // key's value. They are not used but must be stepped over: flags of 5 have two bits
            // set, so 8 bytes are skipped.
            for (int bit = 0; whole && bit < 5; ++bit) {
                if (flags & (1u << bit)) whole = in.Skip(4);
            }
            CVector key;
            if (whole && rotation) {
                float angle = 0.0f;
                CVector axis;
                whole = in.F32(angle) && ReadPoint(in, axis);
                if (whole) {
                    // An angle of 1.57075 gives 282.735 / 3.1415 = 90 degrees.
                    const float degrees =
                        static_cast<float>(static_cast<double>(angle * 180.0f) / kKeyAngleDivisor);
                    // Rotation keys in the file are steps from the key before, while the track
                    // holds running sums per axis. The first key is always zero, whatever the file
                    // says; turns of 30 and then 45 degrees about x are stored as 30 and 75. From
                    // the second key on, keys.back() exists because a failed key ends the loop.
                    key = k == 0 ? CVector() : axis * degrees + track.keys.back();
                }
            } else if (whole) {
                whole = ReadPoint(in, key);
            }
            // The keys read so far are kept, and the track simply ends earlier.
            if (!whole) {
                Fail(what + Named(index) + " holds " + std::to_string(k) + " of its " +
                     std::to_string(n) + " keys");
                break;
            }
            track.frames.push_back(static_cast<uint16_t>(frame));
            track.keys.push_back(key);
        }
        track.keyCount = static_cast<uint32_t>(track.keys.size());
        MeshTrack& target = rotation ? Object(index).rotationTrack : Object(index).positionTrack;
        // Built aside and moved in whole, so a track whose header cannot be read leaves the
        // object's present one alone, and a second track of the same kind replaces the first.
        target = std::move(track);
    }

    Mesh& mesh_;
    const std::vector<uint8_t>& bytes_;
    std::vector<size_t> lightIndices_;
    std::string problem_;
};

// Every face index below the vertex count and a mapping coordinate for every
// vertex, so that drawing never looks outside the arrays.
void MakeSound(Mesh& mesh, ThreeDsReader& reader) {
    // Runs after the complete walk because chunks may come in any order; only now are the vertex
    // counts final.
    for (MeshObject& object : mesh.objects) {
        // Missing coordinates are added with their default value; surplus ones stay.
        if (object.texCoords.size() < object.vertexCount) {
            object.texCoords.resize(object.vertexCount);
        }
        for (size_t i = 0; i < object.faces.size(); ++i) {
            MeshFace& f = object.faces[i];
            // Testing the largest of the three numbers covers them all: with 8 vertices, 7 passes
            // and 8 does not.
            const uint16_t worst = std::max(f.a, std::max(f.b, f.c));
            if (worst < object.vertexCount) continue;
            reader.Fail(std::string("face ") + std::to_string(i) + " of object \"" + object.name +
                        "\" names vertex " + std::to_string(worst) + ", the object has " +
                        std::to_string(object.vertexCount));
            // Kept (light-map files count faces) but drawn as nothing.
            f.a = f.b = f.c = 0;
        }
    }
}

}  // namespace

// Shared with the lighting loaders, hence outside the unnamed namespace. An empty file succeeds
// with no bytes. After a read error the result is false, yet bytes still holds what had arrived,
// so callers must go by the result.
bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    uint8_t block[65536];
    bool ok = true;
    for (;;) {
        const size_t got = std::fread(block, 1, sizeof block, file);
        bytes.insert(bytes.end(), block, block + got);
        // A short block means either the end or an error, and ferror tells which. A file of
        // exactly 65536 bytes needs a second read, which returns 0.
        if (got < sizeof block) {
            ok = !std::ferror(file);
            break;
        }
    }
    std::fclose(file);
    return ok;
}

// Opaque (255) where the mask's red + green + blue is at most 384.
uint8_t CutOutAlpha(const uint8_t* mask) { return mask[0] + mask[1] + mask[2] > 384 ? 0 : 255; }

// Gives a material a cut-out texture: red, green and blue from the colour picture, alpha from the
// mask. An index outside the materials is ignored, and whenever a picture is missing or the sizes
// differ, the material keeps the texture it had.
void Mesh::BuildAlphaTexture(int index, const char* maskPath, const char* colourPath) {
    if (index < 0 || index >= materialCount) return;
    MeshMaterial& material = materials[static_cast<size_t>(index)];
    SharedPicture shared;
    // The shared texture is found by both paths together, so one colour picture can serve with
    // different masks.
    if (FindSharedPicture(PictureUpload::MeshCutOut, colourPath, shared, maskPath)) {
        // Read before: the same lines, the texture made then, and the alpha
        // copy from the mask alone where this mesh keeps one.
        LogPictureRead(maskPath);
        std::unique_ptr<RgbImage> mask;
        if (keepPixelCopies) mask = DecodeJpegFile(maskPath);
        LogPictureRead(colourPath);
        // A mask that must be decoded again for the copy has to match the shared size; otherwise
        // nothing has been changed yet and the full loading below takes over.
        if (!keepPixelCopies || (mask && mask->width == shared.width && mask->height == shared.height)) {
            material.width = shared.width;
            material.pixels.clear();
            if (mask) {
                std::vector<uint8_t> alpha(static_cast<size_t>(mask->width) * static_cast<size_t>(mask->height));
                for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = CutOutAlpha(&mask->pixels[i * 3]);
                material.pixels = SquareCopy(std::move(alpha), mask->width, 1);
            }
            material.texture = shared.texture;
            glBindTexture(GL_TEXTURE_2D, material.texture);
            return;
        }
    }
    std::unique_ptr<RgbImage> mask = LoadJpeg(maskPath);
    if (!mask) {
        ShowMessageBox("-=(Status)=-", maskPath);
        return;
    }
    std::unique_ptr<RgbImage> colour = LoadJpeg(colourPath);
    if (!colour) {
        ShowMessageBox("-=(Status)=-", colourPath);
        return;
    }
    // Pixel i of the mask gives the alpha of pixel i of the colour picture, which only works for
    // equal sizes.
    if (mask->width != colour->width || mask->height != colour->height) {
        const std::string problem = std::string(maskPath) + " is " + std::to_string(mask->width) +
                                    " x " + std::to_string(mask->height) + " pixels, " +
                                    colourPath + " is " + std::to_string(colour->width) + " x " +
                                    std::to_string(colour->height) + " : no cut-out is made";
        ReportError("Mesh::BuildAlphaTexture", problem.c_str());
        return;
    }
    const size_t count = static_cast<size_t>(mask->width) * static_cast<size_t>(mask->height);
    std::vector<uint8_t> rgba(count * 4);
    std::vector<uint8_t> alpha(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* c = &colour->pixels[i * 3];
        // A mask pixel of 128, 128, 128 adds up to 384 and stays opaque; 129, 128, 128 makes 385
        // and is cut out.
        alpha[i] = CutOutAlpha(&mask->pixels[i * 3]);
        rgba[i * 4] = c[0];
        rgba[i * 4 + 1] = c[1];
        rgba[i * 4 + 2] = c[2];
        rgba[i * 4 + 3] = alpha[i];
    }
    material.width = mask->width;
    material.pixels.clear();
    // One byte a pixel here, where LoadMaterialTexture keeps three. The alpha values may be moved
    // away because rgba already has them.
    if (keepPixelCopies) material.pixels = SquareCopy(std::move(alpha), mask->width, 1);
    material.texture = BuildMipmappedTexture(4, mask->width, mask->height, GL_RGBA, rgba.data());
    KeepSharedPicture(PictureUpload::MeshCutOut, colourPath,
                      {material.texture, mask->width, mask->height}, maskPath);
}

bool Mesh::Load(const char* path) {
    ConsoleLog("- Loading Mesh %s", path);
    // Emptied before the file is opened, so a failed load leaves an empty mesh and not the
    // previous one. The lights go with the objects, since they point into them.
    objects.clear();
    objectCount = 0;
    cursor = nullptr;
    lights.clear();
    materials.clear();
    faceTotal = 0;
    animated = false;
    materialCount = 0;
    lightCount = 0;
    maxFrame = 0;
    minFrame = 20000;

    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    ByteReader header(bytes.data(), 0, bytes.size());
    uint16_t id = 0;
    uint32_t length = 0;
    // An unreadable file or a wrong first id gives false without a message, and neither
    // FirstObject nor Finish is run. Past this line the result is true, even when a problem in the
    // chunks is reported.
    if (!header.U16(id) || id != kChunkMain || !header.U32(length)) return false;

    ThreeDsReader reader(*this, bytes);
    size_t end = length;
    if (length < kHeaderSize) {
        reader.Fail("its main chunk has the impossible length " + std::to_string(length));
        // This leaves ReadMain an empty range, so the mesh loads with no objects.
        end = kHeaderSize;
    } else if (length > bytes.size()) {
        reader.Fail("the file is cut short: its main chunk needs " + std::to_string(length) +
                    " bytes, the file has " + std::to_string(bytes.size()));
        // A file longer than its main chunk is no problem: end stays at the chunk's length and the
        // bytes behind it are not read.
        end = bytes.size();
    }
    reader.ReadMain(end);
    // Has to come before the report, as it may add the problem that is reported, and before
    // Finish, which then gets the corrected faces and coordinates.
    MakeSound(*this, reader);
    if (!reader.Problem().empty()) {
        ReportError("Mesh::Load", (std::string(path) + " : " + reader.Problem()).c_str());
    }
    FirstObject();
    Finish();
    return true;
}
