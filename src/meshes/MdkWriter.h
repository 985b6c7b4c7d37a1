// Writers of a character's files: the frames file and the .shd file that
// names it, the texture folder, the model and the vertex colours.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "math/CVector.h"

// frameCount frames of vertexCount vertices each (show axes, written as
// they are), frame after frame. False when the vertex list does not hold
// exactly frameCount x vertexCount vertices or frameCount is not positive.
bool WriteFramesFile(const std::filesystem::path& file, int32_t frameCount, int32_t vertexCount,
                     const std::vector<CVector>& frames);

struct ShdData {
    std::string framesPath;  // paths as the show opens them, e.g. base/girl/run.frm
    std::string folder;      // texture folder word, e.g. girl/
    std::string modelPath;
    std::string colourPath;  // empty when the character has no vertex colours
    float fps = 10.0f;
    float scale = 1.0f;
};

// Writes "[MDK]", the frames path, the folder, the model path, the colour
// flag (and path), the rate and the scale, one to a line. Words must be
// non-empty and free of whitespace; numbers finite.
bool WriteShdFile(const std::filesystem::path& file, const ShdData& shd);
