// JPEG writing in the browser build: no libjpeg in the page. Screenshots in
// JPEG go through the page (platform::SaveJpeg); these, used by the tools
// only, refuse.
#include "textures/JpegWriter.h"

std::vector<uint8_t> EncodeJpeg(int, int, int, const uint8_t*, int) { return {}; }

bool WriteJpeg(const std::string&, int, int, int, const uint8_t*, int) { return false; }
