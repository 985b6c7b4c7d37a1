// The data the page hands the program before main runs: the web data pack
// (archive/WebPack.h). Its files go into the in-memory file system, where
// the engine reads them as it reads its data folder natively; the decoded
// pictures and the outline font's glyphs stay here for the web counterparts
// of the JPEG loader and the outline font.
#pragma once

#include "archive/WebPack.h"

namespace platform {

// The pack's pictures and glyphs (its files are in the file system); an
// empty pack when the page handed none over.
const archive::WebPack& WebDataPack();

}  // namespace platform
