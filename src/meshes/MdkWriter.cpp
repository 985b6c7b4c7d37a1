/*
 * Writes the two files that the Mdk constructor reads back, so the order of the fields here and
 * there must change together. Each writer checks all its input before it builds anything, and
 * refused input returns false without touching the disk. Accepted data is assembled in memory and
 * handed over in one call, whose result is returned.
 */
#include "meshes/MdkWriter.h"

#include <charconv>
#include <cmath>
#include <fstream>

#include "meshes/ByteWriter.h"
#include "meshes/MeshWriter.h"

namespace {

// Words are written without quotes or escapes, so a folder such as "my girl/" would read back as
// two words.
bool IsWord(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '\0') {
            return false;
        }
    }
    return true;
}

// The shortest text that reads back as the same float.
std::string Number(float v) {
    char text[32];
    // No terminator is written, so the string is cut at result.ptr; 0.1f gives "0.1".
    const auto result = std::to_chars(text, text + sizeof text, v);
    return std::string(text, result.ptr);
}

}  // namespace

bool WriteFramesFile(const std::filesystem::path& file, int32_t frameCount, int32_t vertexCount,
                     const std::vector<CVector>& frames) {
    // The sign tests come first, so a negative count is never cast to a huge size_t. Zero vertices
    // with an empty list is accepted.
    if (frameCount <= 0 || vertexCount < 0 ||
        frames.size() != static_cast<size_t>(frameCount) * static_cast<size_t>(vertexCount)) {
        return false;
    }
    ByteWriter out;
    out.I32(frameCount);
    out.I32(vertexCount);
    for (const CVector& v : frames) {
        out.F32(v.x);
        out.F32(v.y);
        out.F32(v.z);
    }
    return WriteBinaryFile(file, out.Bytes());
}

bool WriteShdFile(const std::filesystem::path& file, const ShdData& shd) {
    const bool colours = !shd.colourPath.empty();
    if (!IsWord(shd.framesPath) || !IsWord(shd.folder) || !IsWord(shd.modelPath) ||
        (colours && !IsWord(shd.colourPath)) || !std::isfinite(shd.fps) ||
        !std::isfinite(shd.scale)) {
        return false;
    }
    std::string text = "[MDK]\n" + shd.framesPath + "\n" + shd.folder + "\n" + shd.modelPath + "\n";
    // The flag tells the reader whether a path follows, so the path is left out entirely after 0.
    text += colours ? "1 " + shd.colourPath + "\n" : "0\n";
    text += Number(shd.fps) + "\n" + Number(shd.scale) + "\n";
    return WriteBinaryFile(file, std::vector<uint8_t>(text.begin(), text.end()));
}
