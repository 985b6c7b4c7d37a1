// The JPEG decoder the textures are read with: libjpeg, its errors turned
// into a refused picture instead of the end of the process. Split from the
// texture table so that a build without libjpeg (the browser's, which takes
// the pictures this decoder made on the host) swaps just this file.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include "textures/TextureTable.h"

namespace {

// The largest picture accepted (bytes of RGB pixels): a corrupt header may
// announce sides of up to 65535 pixels, far beyond any texture the show uses.
constexpr size_t kMaxPictureBytes = size_t{1} << 28;
// libjpeg's memory source counts its bytes in an unsigned long.
constexpr size_t kMaxJpegBytes = size_t{1} << 31;

// libjpeg reports errors through error_exit, which by default ends the
// process. Ours jumps back to the decoder instead, so that a broken file is
// handled like a missing one.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf escape;
};

[[noreturn]] void OnJpegError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->escape, 1);
}

// Warnings (level -1) are shown the way libjpeg's standard error manager
// shows them (the first one, on stderr) and the picture is kept: cameras and
// editors write files with extraneous bytes before a marker, unknown JFIF
// revisions and the like, and they decode whole. Only a premature end of the
// file means lost data (libjpeg would fill the missing rows with grey); such
// a picture is refused. Trace messages (levels 0 and above) are ignored, as
// the standard manager ignores them at its default trace level.
void OnJpegMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    if (cinfo->err->msg_code == JWRN_JPEG_EOF) OnJpegError(cinfo);
    if (cinfo->err->num_warnings == 0) (*cinfo->err->output_message)(cinfo);
    cinfo->err->num_warnings++;
}

// Everything that must survive a jump back into DecodeJpeg lives here, out
// of the frame that calls setjmp.
struct JpegDecoder {
    jpeg_decompress_struct cinfo{};
    JpegErrorManager err{};
    std::vector<JSAMPROW> rows;
};

// Reads from the file when there is one, else from the bytes; the two
// sources end alike (a premature end is the same warning), so both give the
// same picture or refuse alike.
bool DecodeJpeg(std::FILE* file, const uint8_t* bytes, size_t size, JpegDecoder& d, RgbImage& image) {
    if (setjmp(d.err.escape)) return false;
    jpeg_create_decompress(&d.cinfo);
    if (file)
        jpeg_stdio_src(&d.cinfo, file);
    else
        jpeg_mem_src(&d.cinfo, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&d.cinfo, TRUE);
    // Colour pictures come out as RGB by default; grey ones are widened too.
    d.cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d.cinfo);
    if (d.cinfo.output_components != 3) return false;

    const size_t width = d.cinfo.output_width;
    const size_t height = d.cinfo.output_height;
    const size_t rowBytes = width * 3;
    if (width == 0 || height == 0 || rowBytes * height > kMaxPictureBytes) return false;
    image.rowBytes = static_cast<int>(rowBytes);
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.assign(rowBytes * height, 0);
    d.rows.resize(height);
    for (size_t y = 0; y < height; ++y) d.rows[y] = image.pixels.data() + y * rowBytes;

    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        const JDIMENSION line = d.cinfo.output_scanline;
        jpeg_read_scanlines(&d.cinfo, d.rows.data() + line, d.cinfo.output_height - line);
    }
    jpeg_finish_decompress(&d.cinfo);
    return true;
}

std::unique_ptr<RgbImage> DecodeJpegFrom(std::FILE* file, const uint8_t* bytes, size_t size) {
    auto image = std::make_unique<RgbImage>();
    JpegDecoder decoder;
    decoder.cinfo.err = jpeg_std_error(&decoder.err.pub);
    decoder.err.pub.error_exit = OnJpegError;
    decoder.err.pub.emit_message = OnJpegMessage;
    const bool ok = DecodeJpeg(file, bytes, size, decoder, *image);
    jpeg_destroy_decompress(&decoder.cinfo);
    if (!ok) return nullptr;
    return image;
}

}  // namespace

std::unique_ptr<RgbImage> DecodeJpegFile(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return nullptr;
    std::unique_ptr<RgbImage> image = DecodeJpegFrom(file, nullptr, 0);
    std::fclose(file);
    return image;
}

std::unique_ptr<RgbImage> DecodeJpegBytes(const uint8_t* data, size_t size) {
    if (!data || size > kMaxJpegBytes) return nullptr;
    return DecodeJpegFrom(nullptr, data, size);
}
