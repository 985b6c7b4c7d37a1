// Shared helpers of the camera and path tests: text files in a scratch
// folder and the messages the loaders report.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "math/CVector.h"
#include "support/TestFiles.h"

namespace pathfix {

using testsupport::MessageRecorder;
using testsupport::TempDir;

// Number of whitespace-separated tokens in a text.
int CountTokens(const std::string& text);

}  // namespace pathfix
