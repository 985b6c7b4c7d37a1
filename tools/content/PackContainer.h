// The data container the program plays from: every file of the base tree in
// one scrambled, password-protected archive "mirel.mrv", with the settings
// to open it in "mirel.cfg" beside it.
#pragma once

#include <vector>

#include "content/Pack.h"
#include "launcher/Container.h"

namespace content {

constexpr const char* kContainerFile = "mirel.mrv";
constexpr const char* kContainerSettingsFile = "mirel.cfg";

// The data set's password (8 ASCII characters) and scramble constant.
ContainerSettings PackContainerSettings();

// mirel.mrv from the files under "base/" (RAR 2.0, stored entries,
// directories first, encrypted with the password, every byte offset by the
// constant) and mirel.cfg with the settings. Other files are left out.
std::vector<PackFile> MakeContainerFiles(const std::vector<PackFile>& files);

}  // namespace content
