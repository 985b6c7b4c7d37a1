// Baked lighting of a mesh: colours per vertex, and grey levels per vertex
// with small triangular light-map pictures per face.
//
// Both files are made for one model and carry no counts of their own, so a
// file is checked against the mesh as it is read: a missing file or one that
// ends early is reported. A vertex-colour file longer than its mesh needs
// gives the colours the mesh needs; the light-map file's leftover bytes are
// reported.

#include <algorithm>
#include <string>

#include "display/Messages.h"
#include "meshes/ByteReader.h"
#include "meshes/Mesh.h"

namespace {

// The largest light-map picture side accepted.
constexpr int32_t kMaxLightMapSize = 1024;

size_t TriangleVertexTotal(const std::vector<MeshObject>& objects) {
    size_t total = 0;
    for (const MeshObject& o : objects) {
        if (o.type == kMeshObjectTriangles) total += o.vertexCount;
    }
    return total;
}

void ClearLightMapFlags(MeshObject& o) {
    for (MeshFace& f : o.faces) f.hasLightMap = 0;
}

}  // namespace

bool Mesh::LoadColors(const char* path) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
        ReportError("Mesh::LoadColors", (std::string("vertex-colour file unfound : ") + path).c_str());
        FirstObject();
        return false;
    }
    const size_t needed = TriangleVertexTotal(objects) * 12;
    if (bytes.size() < needed) {
        const std::string problem = std::string(path) + " holds " + std::to_string(bytes.size()) +
                                    " bytes, the mesh needs " + std::to_string(needed) +
                                    " : it was made for another mesh, its colours are not used";
        ReportError("Mesh::LoadColors", problem.c_str());
        FirstObject();
        return false;
    }
    ByteReader in(bytes.data(), 0, bytes.size());
    for (MeshObject& o : objects) {
        if (o.type != kMeshObjectTriangles) continue;
        ClearLightMapFlags(o);
        for (MeshColour& c : o.colours) {
            in.F32(c.r);
            in.F32(c.g);
            in.F32(c.b);
        }
    }
    FirstObject();
    return true;
}

namespace {

// One face's picture: S x S RGB texels, the triangle of grey texels read
// from the file and the edges filled around it so that linear filtering and
// wrap-around never mix in black.
void FillLightMapTexels(int s, const uint8_t* grey, std::vector<uint8_t>& image) {
    image.assign(static_cast<size_t>(s) * static_cast<size_t>(s) * 3, 0);
    auto texel = [&](int row, int column) {
        return &image[(static_cast<size_t>(row) * static_cast<size_t>(s) +
                       static_cast<size_t>(column)) * 3];
    };
    auto copy = [&](int toRow, int toColumn, int fromRow, int fromColumn) {
        const uint8_t* from = texel(fromRow, fromColumn);
        uint8_t* to = texel(toRow, toColumn);
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
    };
    for (int l = 0; l < s; ++l) {
        for (int j = 0; j <= s - 1 - l; ++j) {
            uint8_t* t = texel(l, j);
            t[0] = t[1] = t[2] = *grey++;
        }
    }
    // Right extension: the row's last texel into the next min(l, 5) columns.
    for (int l = 1; l < s; ++l) {
        const int last = s - 1 - l;
        const int count = l < 5 ? l : 5;
        for (int k = 1; k <= count && last + k < s; ++k) copy(l, last + k, l, last);
    }
    // Column wrap: the row's first texel into its last min(l, 3) columns.
    for (int l = 1; l < s; ++l) {
        const int count = l < 3 ? l : 3;
        for (int k = 0; k < count; ++k) copy(l, s - 1 - k, l, 0);
    }
    // Row wrap: row 0 into the bottom rows.
    for (int j = 1; j < s; ++j) {
        copy(s - 1, j, 0, j);
        if (j >= 2) copy(s - 2, j, 0, j);
        if (j >= 3) copy(s - 3, j, 0, j);
    }
}

// A light-map texture of a square RGB picture, filtered linearly without
// mipmaps: a face's own (repeating at its edges) or a page (clamped).
GLuint MakeLightMapTexture(int size, const std::vector<uint8_t>& rgb, bool clampToEdges) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    if (clampToEdges) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glTexImage2D(GL_TEXTURE_2D, 0, 3, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return texture;
}

// A face's filled light-map picture, waiting to be laid out in a page.
struct PendingMap {
    size_t object = 0;
    size_t face = 0;
    int size = 0;
    std::vector<uint8_t> image;  // size x size RGB
};

// The side of the light-map pages.
constexpr int kPageSize = 1024;
// The white patch: 3 x 3 texels at the page's corner, sampled at its centre.
constexpr int kWhitePatch = 3;

// Lays the pictures out in pages, largest first, in shelves; every picture
// gets a one-texel border that repeats its opposite edges (what the repeat
// wrap of its own texture shows there), so that linear filtering inside the
// page sees the same texels as in the picture's own texture.
void BuildLightMapPages(Mesh& mesh, std::vector<PendingMap>& maps) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    int largest = 0;
    for (const PendingMap& m : maps) largest = std::max(largest, m.size + 2);
    int page = kPageSize;
    while (page - kWhitePatch < largest && page * 2 <= maxSize) page *= 2;
    if (page > maxSize) return;  // a tiny GL: every face keeps its own texture

    std::vector<size_t> order(maps.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return maps[a].size > maps[b].size; });

    std::vector<std::vector<uint8_t>> pages;
    int x = 0, y = 0, shelf = 0;
    auto newPage = [&] {
        pages.emplace_back(static_cast<size_t>(page) * static_cast<size_t>(page) * 3, 0);
        for (int r = 0; r < kWhitePatch; ++r) {
            std::fill_n(pages.back().begin() + static_cast<long>(r) * page * 3, kWhitePatch * 3, 255);
        }
        x = kWhitePatch;
        y = 0;
        shelf = kWhitePatch;
    };
    const float corners[3][2] = {{0.01f, 0.01f}, {0.99f, 0.01f}, {0.01f, 0.99f}};
    for (size_t index : order) {
        const PendingMap& m = maps[index];
        const int tile = m.size + 2;
        if (tile > page - kWhitePatch) continue;  // drawn with its own texture
        if (pages.empty()) newPage();
        auto nextShelf = [&] {
            if (x + tile <= page) return;
            y += shelf;
            x = 0;
            shelf = 0;
        };
        nextShelf();
        if (y + tile > page) {
            newPage();
            nextShelf();
        }
        std::vector<uint8_t>& pixels = pages.back();
        const int s = m.size;
        for (int ty = -1; ty <= s; ++ty) {
            const int row = (ty + s) % s;
            for (int tx = -1; tx <= s; ++tx) {
                const int column = (tx + s) % s;
                const uint8_t* from = &m.image[static_cast<size_t>((row * s + column) * 3)];
                uint8_t* to = &pixels[(static_cast<size_t>(y + 1 + ty) * static_cast<size_t>(page) +
                                       static_cast<size_t>(x + 1 + tx)) * 3];
                to[0] = from[0];
                to[1] = from[1];
                to[2] = from[2];
            }
        }
        MeshLightMapTile& t = mesh.objects[m.object].lightMapTiles[m.face];
        t.page = static_cast<int32_t>(pages.size() - 1);
        for (int k = 0; k < 3; ++k) {
            t.st[2 * k] = static_cast<float>((x + 1 + static_cast<double>(corners[k][0]) * s) / page);
            t.st[2 * k + 1] =
                static_cast<float>((y + 1 + static_cast<double>(corners[k][1]) * s) / page);
        }
        x += tile;
        shelf = std::max(shelf, tile);
    }
    for (const std::vector<uint8_t>& pixels : pages)
        mesh.lightMapPages.push_back(MakeLightMapTexture(page, pixels, true));
    const float centre = static_cast<float>(kWhitePatch / 2 + 0.5) / static_cast<float>(page);
    mesh.lightMapWhite[0] = centre;
    mesh.lightMapWhite[1] = centre;
}

}  // namespace

bool Mesh::LoadLightMaps(const char* path) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
        ReportError("Mesh::LoadLightMaps", (std::string("light-map file unfound : ") + path).c_str());
        FirstObject();
        return false;
    }
    auto fail = [&](const std::string& problem) {
        ReportError("Mesh::LoadLightMaps", (std::string(path) + " : " + problem).c_str());
    };
    ByteReader in(bytes.data(), 0, bytes.size());
    const size_t levels = TriangleVertexTotal(objects) * 4;
    if (!in.Has(levels)) {
        fail("it holds " + std::to_string(bytes.size()) + " bytes, the vertex levels alone need " +
             std::to_string(levels) + " : it was made for another mesh, it is not used");
        FirstObject();
        return false;
    }
    for (MeshObject& o : objects) {
        if (o.type != kMeshObjectTriangles) continue;
        ClearLightMapFlags(o);
        for (MeshColour& c : o.colours) {
            float g = 0.0f;
            in.F32(g);
            c = o.glow ? MeshColour{1.0f, 1.0f, 1.0f} : MeshColour{g, g, g};
        }
    }

    lightMapPages.clear();
    std::vector<PendingMap> pending;
    std::vector<uint8_t> image;
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    bool sound = true;
    for (MeshObject& o : objects) {
        if (!sound) break;
        if (o.type != kMeshObjectTriangles || o.vertexLitOnly) continue;
        o.lightMaps.assign(o.faces.size(), 0);
        o.lightMapTiles.assign(o.faces.size(), MeshLightMapTile());
        for (size_t i = 0; i < o.faces.size() && sound; ++i) {
            MeshFace& f = o.faces[i];
            uint8_t flag = 0;
            if (!in.U8(flag)) {
                fail(std::string("it ends before face ") + std::to_string(i) + " of object \"" +
                     o.name + "\"");
                sound = false;
                break;
            }
            f.hasLightMap = flag;
            if (flag != 1) continue;
            int32_t s = 0;
            const bool sized = in.I32(s) && s >= 1 && s <= kMaxLightMapSize;
            const size_t texels = sized ? static_cast<size_t>(s) * (static_cast<size_t>(s) + 1) / 2 : 0;
            if (!sized || !in.Has(texels)) {
                fail(std::string("the light map of face ") + std::to_string(i) + " of object \"" +
                     o.name + "\" is " + (sized ? "cut short" : "of an impossible size"));
                f.hasLightMap = 0;
                sound = false;
                break;
            }
            FillLightMapTexels(s, bytes.data() + in.Position(), image);
            in.Skip(texels);
            if (keepFaceLightMaps) o.lightMaps[i] = MakeLightMapTexture(s, image, false);
            if (o.glow) {
                f.hasLightMap = 0;
            } else {
                pending.push_back({static_cast<size_t>(&o - objects.data()), i, s, image});
            }
        }
    }
    BuildLightMapPages(*this, pending);
    // A picture that found no room in the pages is drawn from its own texture.
    if (!keepFaceLightMaps) {
        for (const PendingMap& m : pending) {
            MeshObject& o = objects[m.object];
            if (o.lightMapTiles[m.face].page < 0)
                o.lightMaps[m.face] = MakeLightMapTexture(m.size, m.image, false);
        }
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    if (sound && in.Remaining() > 0) {
        fail("it has " + std::to_string(in.Remaining()) +
             " bytes more than the mesh needs : it was made for another mesh");
        sound = false;
    }
    FirstObject();
    return sound;
}
