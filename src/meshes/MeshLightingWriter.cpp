/*
 * Turns baked lighting into plain byte runs without any header, built whole in memory and only
 * then passed to WriteBinaryFile, so a set of light maps that EncodeLightMapFile rejects never
 * reaches the disk.
 */
#include "meshes/MeshLightingWriter.h"

#include "meshes/ByteWriter.h"
#include "meshes/MeshWriter.h"

bool WriteVertexColourFile(const std::filesystem::path& file,
                           const std::vector<MeshColour>& colours) {
    ByteWriter out;
    for (const MeshColour& c : colours) {
        out.F32(c.r);
        out.F32(c.g);
        out.F32(c.b);
    }
    return WriteBinaryFile(file, out.Bytes());
}

bool EncodeLightMapFile(const std::vector<LightMapObject>& objects, std::vector<uint8_t>& bytes) {
    ByteWriter out;
    // Levels of all objects come first, even of those lit by vertex only, because the loader reads
    // every level before the first face flag.
    for (const LightMapObject& o : objects) {
        for (float g : o.vertexLevels) out.F32(g);
    }
    for (const LightMapObject& o : objects) {
        if (o.vertexLitOnly) continue;
        for (const LightMapFace& f : o.faces) {
            if (f.size < 0) return false;
            if (f.size == 0) {
                out.U8(0);
                continue;
            }
            // Rows shrink from S texels to 1: a size of 4 needs 4 * 5 / 2 = 10.
            const size_t texels = static_cast<size_t>(f.size) * (static_cast<size_t>(f.size) + 1) / 2;
            if (f.texels.size() != texels) return false;
            out.U8(1);
            out.I32(f.size);
            out.Bytes().insert(out.Bytes().end(), f.texels.begin(), f.texels.end());
        }
    }
    bytes = std::move(out.Bytes());
    return true;
}

bool WriteLightMapFile(const std::filesystem::path& file,
                       const std::vector<LightMapObject>& objects) {
    std::vector<uint8_t> bytes;
    return EncodeLightMapFile(objects, bytes) && WriteBinaryFile(file, bytes);
}
