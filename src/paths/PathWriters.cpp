/*
 * Writes camera paths, camera animations and point paths as text in the token order that
 * CCamera::LoadCamPath, CCamera::LoadCamAnim and Path::Load read. Each writer checks its data
 * before opening a file, collects the text in a Text object and saves it in one go. The loaders go
 * by position, so a value added or moved here has to be matched there.
 */
#include "paths/PathWriters.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <system_error>

#include "paths/Path.h"

namespace {

bool Finite(const CVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool UsableName(const std::string& name) {
    return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
        return std::isspace(static_cast<unsigned char>(c)) != 0;
    });
}

// Collects the text of a file, numbers separated by single spaces.
class Text {
public:
    Text& Word(const std::string& word) {
        Separate();
        text_ += word;
        return *this;
    }
    Text& Int(int value) { return Word(std::to_string(value)); }
    Text& Float(float value) {
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return Word(std::string(buffer, result.ptr));
    }
    Text& Vector(const CVector& v) { return Float(v.x).Float(v.y).Float(v.z); }
    Text& Line() {
        text_ += '\n';
        return *this;
    }

    bool Save(const std::filesystem::path& file) const {
        std::error_code error;
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text_;
        out.close();
        return !out.fail();
    }

private:
    // No space goes at the start of the text or of a line: Int(3).Line().Float(1).Int(0) gives 3,
    // a line break, then 1 0.
    void Separate() {
        if (!text_.empty() && text_.back() != '\n') text_ += ' ';
    }
    std::string text_;
};

bool UsableCamPath(const CamPathData& camPath) {
    if (!std::isfinite(camPath.speed)) return false;
    return std::all_of(camPath.keys.begin(), camPath.keys.end(), [](const CamKey& k) {
        return Finite(k.eye) && Finite(k.target) && Finite(k.up) && std::isfinite(k.time);
    });
}

}  // namespace

bool WriteCamPathFile(const std::filesystem::path& file, const CamPathData& camPath) {
    if (!UsableCamPath(camPath)) return false;
    Text text;
    text.Word("[cam_path]").Line();
    text.Int(camPath.groundFlag).Line();
    text.Float(camPath.speed).Line();
    text.Int(static_cast<int>(camPath.keys.size())).Line();
    for (const CamKey& key : camPath.keys)
        text.Vector(key.eye).Vector(key.target).Vector(key.up).Float(key.time).Line();
    return text.Save(file);
}

bool WriteCamAnimFiles(const std::filesystem::path& root, const std::string& camName,
                       const CamAnimData& anim) {
    // All checks come before the first save, so bad data writes no file; a save that fails later
    // leaves the files written before it.
    if (!UsableName(camName) || !std::isfinite(anim.endTime)) return false;
    const int pathCount = static_cast<int>(anim.paths.size());
    for (const CamPathData& camPath : anim.paths)
        if (!UsableName(camPath.name) || !UsableCamPath(camPath)) return false;
    // LoadCamAnim skips a row whose path is outside 0 to pathCount - 1; here such a row refuses
    // the whole animation, so without paths there can be no segments.
    for (const CamSegment& segment : anim.segments)
        if (!std::isfinite(segment.start) || segment.path < 0 || segment.path >= pathCount)
            return false;

    Text text;
    text.Word("[cam_anim]").Line();
    text.Int(pathCount).Line();
    for (const CamPathData& camPath : anim.paths) text.Word(camPath.name).Line();
    text.Word("[segments]").Line();
    text.Int(static_cast<int>(anim.segments.size())).Line();
    for (const CamSegment& segment : anim.segments) text.Float(segment.start).Int(segment.path).Line();
    // The end time has no path index and is not in the segment count: two segments give three
    // times.
    text.Float(anim.endTime).Line();
    if (!text.Save(root / camName)) return false;
    for (const CamPathData& camPath : anim.paths)
        if (!WriteCamPathFile(root / camPath.name, camPath)) return false;
    return true;
}

bool WritePathFile(const std::filesystem::path& file, const std::vector<PathPoint>& points) {
    // Path::Load keeps only the first kMaxPoints points and returns false for a longer file, so a
    // longer list is refused whole.
    if (points.size() > static_cast<size_t>(Path::kMaxPoints)) return false;
    for (const PathPoint& p : points)
        if (!Finite(p.point) || !std::isfinite(p.time)) return false;
    Text text;
    text.Word("[path]").Line();
    text.Int(static_cast<int>(points.size())).Line();
    // The zero vector fills v[3] to v[5], which Path::Load reads but does not use; without it the
    // time would not land in v[6].
    for (const PathPoint& p : points) text.Vector(p.point).Vector(CVector()).Float(p.time).Line();
    return text.Save(file);
}
