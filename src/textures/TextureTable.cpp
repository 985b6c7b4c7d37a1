#include "textures/TextureTable.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include "display/LoadingConsole.h"
#include "display/Messages.h"
#include "textures/SharedPictures.h"

TextureTable MainTextures(20);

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

void ReportMissingPicture(const char* path) { ShowMessageBox("-=(Status)=-", path); }

// Builds every mipmap level of the bound texture. Rows are tightly packed
// (a picture's row need not be a multiple of 4 bytes long).
void BuildMipmaps(int components, int width, int height, GLenum format, const uint8_t* pixels) {
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluBuild2DMipmaps(GL_TEXTURE_2D, components, width, height, format, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

}  // namespace

RgbImage FailedPicture() {
    RgbImage white;
    white.rowBytes = 3;
    white.width = 1;
    white.height = 1;
    white.pixels.assign(3, 255);
    return white;
}

void LogPictureRead(const char* path) {
    if (g_consoleExists) ConsoleLog("... %s", path);
}

std::unique_ptr<RgbImage> LoadJpeg(const char* path) {
    LogPictureRead(path);
    return DecodeJpegFile(path);
}

namespace {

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

void LoadTexture(TextureTable& table, const char* path, int slot) {
    if (!path) return;
    SharedPicture shared;
    if (FindSharedPicture(PictureUpload::Mipmapped, path, shared)) {
        LogPictureRead(path);
        table[slot] = shared.texture;
        glBindTexture(GL_TEXTURE_2D, table[slot]);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        return;
    }
    std::unique_ptr<RgbImage> image = LoadJpeg(path);
    const bool loaded = image != nullptr;
    if (!loaded) {
        ReportMissingPicture(path);
        image = std::make_unique<RgbImage>(FailedPicture());
    }
    table[slot] = BuildMipmappedTexture(3, image->width, image->height, GL_RGB, image->pixels.data());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (loaded)
        KeepSharedPicture(PictureUpload::Mipmapped, path, {table[slot], image->width, image->height});
}

GLuint BuildMipmappedTexture(int components, int width, int height, GLenum format,
                             const uint8_t* pixels) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    BuildMipmaps(components, width, height, format, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return texture;
}

std::vector<uint8_t> BuildMaskedPixels(const RgbImage& mask, const RgbImage& colour) {
    const size_t count = static_cast<size_t>(mask.width) * static_cast<size_t>(mask.height);
    const size_t colourCount = colour.pixels.size() / 3;
    std::vector<uint8_t> rgba(count * 4);
    for (size_t i = 0; i < count; ++i) {
        uint8_t* out = &rgba[i * 4];
        if (i < colourCount) {
            out[0] = colour.pixels[i * 3];
            out[1] = colour.pixels[i * 3 + 1];
            out[2] = colour.pixels[i * 3 + 2];
        } else {
            out[0] = out[1] = out[2] = 255;
        }
        const int sum = mask.pixels[i * 3] + mask.pixels[i * 3 + 1] + mask.pixels[i * 3 + 2];
        out[3] = sum < 512 ? 255 : 0;
    }
    return rgba;
}

void LoadMaskedTexture(TextureTable& table, const char* maskPath, const char* colorPath,
                       int slot) {
    if (!maskPath) return;
    std::unique_ptr<RgbImage> mask = LoadJpeg(maskPath);
    if (!mask) {
        ReportMissingPicture(maskPath);
        mask = std::make_unique<RgbImage>(FailedPicture());
    }
    std::unique_ptr<RgbImage> colour = colorPath ? LoadJpeg(colorPath) : nullptr;
    if (!colour) {
        if (colorPath) ReportMissingPicture(colorPath);
        colour = std::make_unique<RgbImage>(FailedPicture());
    }
    const std::vector<uint8_t> rgba = BuildMaskedPixels(*mask, *colour);
    table[slot] = BuildMipmappedTexture(4, mask->width, mask->height, GL_RGBA, rgba.data());
}

void CreateEmptyTexture(TextureTable& table, int width, int height, int components, GLenum format,
                        int slot) {
    // Unsigned 32-bit components: four zero bytes per component.
    const std::vector<uint8_t> zeros(static_cast<size_t>(width) * static_cast<size_t>(height) *
                                     static_cast<size_t>(components) * 4);
    glGenTextures(1, &table[slot]);
    glBindTexture(GL_TEXTURE_2D, table[slot]);
    glTexImage2D(GL_TEXTURE_2D, 0, components, width, height, 0, format, GL_UNSIGNED_INT,
                 zeros.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void LoadRawFile(const char* path, size_t count, unsigned char* buffer) {
    if (g_consoleExists) ConsoleLog("... %s", path);
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        ReportError("LoadRawFile", "raw file unfound !");
        return;
    }
    std::fread(buffer, 1, count, file);
    if (std::ferror(file)) ReportError("LoadRawFile", "incorrect raw file's data !");
    std::fclose(file);
}
