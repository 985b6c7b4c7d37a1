/*
 * Turns map data, placements and byte grids into the files the world readers load. The text
 * writers first build the whole text in memory, checking the data on the way, and an empty string
 * stands for refused data. SaveText passes that refusal on before a file is opened, and the grid
 * writers check their sizes first too, so refused data leaves an existing file as it was. The
 * order of the words in the text is the file format, since the readers take tokens by position.
 */
#include "world/WorldWriters.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <system_error>

namespace {

constexpr int kMaxGridSize = 4096;
constexpr size_t kMaxTextures = 40;
constexpr size_t kMaxMeshes = 256;

// A blank inside a name would split it into two tokens and shift everything read after it.
bool UsableName(const std::string& name) {
    return !name.empty() && name.size() <= 255 &&
           std::none_of(name.begin(), name.end(), [](char c) {
               // The cast is needed because isspace is undefined for negative values, which a
               // plain char can hold for non-ASCII bytes.
               return std::isspace(static_cast<unsigned char>(c)) != 0 || c == '\0';
           });
}

bool Finite(const CVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

class Text {
public:
    // Puts one space between words but none at the start of a line, so callers never add
    // separators themselves.
    Text& Word(const std::string& word) {
        if (!text_.empty() && text_.back() != '\n') text_ += ' ';
        text_ += word;
        return *this;
    }
    Text& Int(int value) { return Word(std::to_string(value)); }
    Text& Float(float value) {
        char buffer[32];
        // Without a format or precision, to_chars writes the shortest text that reads back to the
        // same float, whatever the locale: 40.0f becomes 40. Sign, nine digits, point and exponent
        // make about 15 characters, well within the buffer.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return Word(std::string(buffer, result.ptr));
    }
    Text& Line() {
        text_ += '\n';
        return *this;
    }
    const std::string& Str() const { return text_; }

private:
    std::string text_;
};

bool SaveBytes(const std::filesystem::path& file, const char* data, size_t size) {
    std::error_code error;
    // The error is not looked at here: if the folder is still absent, the stream fails to open and
    // the last line returns false.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
    // Closing flushes the buffer, so a write that fails only then is still seen by the check
    // below.
    out.close();
    return !out.fail();
}

bool SaveText(const std::filesystem::path& file, const std::string& text) {
    return !text.empty() && SaveBytes(file, text.data(), text.size());
}

bool UsableMap(const MapFileData& m) {
    if (!UsableName(m.cloudPicture) || !UsableName(m.domePicture)) return false;
    for (const std::string& sprite : m.spritePictures)
        if (!UsableName(sprite)) return false;
    if (m.gridSize < 2 || m.gridSize > kMaxGridSize) return false;
    if (!UsableName(m.heightFile) || !UsableName(m.indexFile) || !UsableName(m.shadeFile)) return false;
    if (!UsableName(m.placementFile)) return false;
    for (float v : {m.heightScale, m.sunAngle, m.viewHalfAngle, m.viewDistance, m.viewBackOffset,
                    m.viewFourth, m.fogColour[0], m.fogColour[1], m.fogColour[2], m.fogHeight})
        if (!std::isfinite(v)) return false;
    if (std::fabs(m.heightScale) > 1.0e6f) return false;
    if (m.shadowMode < 0 || m.shadowMode > 2) return false;
    // Checked only with water, because without it the picture name is not written.
    if (m.water && !UsableName(m.waterPicture)) return false;
    if (m.textures.size() > kMaxTextures) return false;
    for (const MapTextureEntry& t : m.textures)
        if (!UsableName(t.picture)) return false;
    if (m.meshFiles.size() > kMaxMeshes) return false;
    for (const std::string& mesh : m.meshFiles)
        if (!UsableName(mesh)) return false;
    return true;
}

}  // namespace

std::string MapFileText(const MapFileData& m) {
    if (!UsableMap(m)) return {};
    Text text;
    // CSkyBox reads from here through the six sprite lines, in this order.
    text.Word("[skybox]").Word(m.cloudPicture).Word(m.domePicture).Line();
    text.Word("[sprites]").Line();
    for (const std::string& sprite : m.spritePictures) text.Word(sprite).Line();
    text.Word("[map]").Int(m.gridSize).Word(m.heightFile).Word(m.indexFile).Float(m.heightScale).Line();
    text.Word("[shadow]").Int(m.shadowMode).Word(m.shadeFile).Float(m.sunAngle).Line();
    text.Word("[view]")
        .Float(m.viewHalfAngle)
        .Float(m.viewDistance)
        .Float(m.viewBackOffset)
        .Float(m.viewFourth)
        .Line();
    // The flag tells whether a name follows: "[water] 0" ends there, "[water] 1" is followed by
    // the picture.
    text.Word("[water]").Int(m.water ? 1 : 0);
    if (m.water) text.Word(m.waterPicture);
    text.Line();
    text.Word("[textures]").Int(static_cast<int>(m.textures.size())).Int(m.fog ? 1 : 0);
    if (m.fog) text.Float(m.fogColour[0]).Float(m.fogColour[1]).Float(m.fogColour[2]).Float(m.fogHeight);
    text.Line();
    for (const MapTextureEntry& t : m.textures)
        text.Word(t.picture).Int(t.wobble ? 1 : 0).Int(t.groundFog ? 1 : 0).Line();
    text.Word("[objects]").Word(m.placementFile).Line();
    text.Word("[meshes]").Int(static_cast<int>(m.meshFiles.size())).Line();
    for (const std::string& mesh : m.meshFiles) text.Word(mesh).Line();
    return text.Str();
}

bool WriteMapFile(const std::filesystem::path& file, const MapFileData& map) {
    return SaveText(file, MapFileText(map));
}

std::string PlacementFileText(const std::vector<PlacementEntry>& placements, int meshCount) {
    if (placements.size() > (1u << 20)) return {};
    Text text;
    text.Word("[objects]").Int(static_cast<int>(placements.size())).Line();
    for (const PlacementEntry& p : placements) {
        // With meshCount 3 the indices 0 to 2 pass; with a negative meshCount only the limit of
        // 255 holds. One bad entry refuses the whole list, while an empty list is valid and gives
        // "[objects] 0".
        if (p.mesh < 0 || p.mesh > 255 || (meshCount >= 0 && p.mesh >= meshCount)) return {};
        if (!Finite(p.position)) return {};
        text.Int(p.mesh).Float(p.position.x).Float(p.position.y).Float(p.position.z).Line();
    }
    return text.Str();
}

bool WritePlacementFile(const std::filesystem::path& file, const std::vector<PlacementEntry>& placements,
                        int meshCount) {
    return SaveText(file, PlacementFileText(placements, meshCount));
}

bool WriteRawGrid(const std::filesystem::path& file, int gridSize, const std::vector<uint8_t>& grid) {
    if (gridSize < 2 || gridSize > kMaxGridSize) return false;
    // At the largest grid size this is 4096 * 4096 = 16777216 bytes.
    const size_t size = static_cast<size_t>(gridSize) * static_cast<size_t>(gridSize);
    if (grid.size() != size) return false;
    return SaveBytes(file, reinterpret_cast<const char*>(grid.data()), size);
}

bool WriteShadeCache(const std::filesystem::path& file, int gridSize, bool coloured,
                     const std::vector<uint8_t>& planes) {
    if (gridSize < 2 || gridSize > kMaxGridSize) return false;
    const size_t plane = static_cast<size_t>(gridSize) * static_cast<size_t>(gridSize);
    // A grid of size 4 takes 16 bytes, or 48 when coloured.
    const size_t size = coloured ? 3 * plane : plane;
    if (planes.size() < size) return false;
    return SaveBytes(file, reinterpret_cast<const char*>(planes.data()), size);
}
