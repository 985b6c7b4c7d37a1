// Writers of camera animations (.cam and their CamPath files) and paths
// (.pat) in the text layout CCamera and Path read. Numbers are written in
// their shortest form that reads back to the same float.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "math/CVector.h"

struct CamKey {
    CVector eye;
    CVector target;
    CVector up;
    float time = 0.0f;
};

struct CamPathData {
    std::string name;  // as the .cam names it; the show opens it exactly so
    int groundFlag = 1;
    float speed = 1.0f;
    std::vector<CamKey> keys;
};

struct CamSegment {
    float start = 0.0f;
    int path = 0;  // index into CamAnimData::paths
};

struct CamAnimData {
    std::vector<CamPathData> paths;
    std::vector<CamSegment> segments;
    float endTime = 0.0f;
};

struct PathPoint {
    CVector point;
    float time = 0.0f;
};

// Writes one CamPath file ("[cam_path]", ground flag, speed, key count, then
// eye, target, up and time of every key). The name is not used.
bool WriteCamPathFile(const std::filesystem::path& file, const CamPathData& camPath);

// Writes root/camName ("[cam_anim]", the CamPath names, "[segments]", the
// rows and the end time) and every CamPath at root/name, creating folders as
// needed. Names must be non-empty and free of whitespace; every number
// finite.
bool WriteCamAnimFiles(const std::filesystem::path& root, const std::string& camName,
                       const CamAnimData& anim);

// Writes a .pat file ("[path]", the point count, then x y z, a zero second
// triple and the time of each point). At most Path::kMaxPoints points.
bool WritePathFile(const std::filesystem::path& file, const std::vector<PathPoint>& points);
