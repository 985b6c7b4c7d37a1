// Shared helpers of the particle tests: files in a scratch folder, the
// messages the system reports, a plain white sprite and ready-made systems.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "particles/CPart_System.h"
#include "particles/PstFile.h"
#include "support/TestFiles.h"

namespace partfix {

using testsupport::MessageRecorder;
using testsupport::TempDir;

// An 8 x 8 white JPEG in the folder; returns its path.
std::string WhiteSprite(const TempDir& dir);

// A still, white system: pool 100, 10 a second, life 1, size 1, colour
// (1, 1, 1), alpha 1 throughout, every option off, the given sprite.
PstDefinition PlainDefinition(const std::string& texture);

// Writes the definition into the folder and loads a system from it.
std::unique_ptr<CPart_System> MakeSystem(const TempDir& dir, const PstDefinition& definition);

}  // namespace partfix
