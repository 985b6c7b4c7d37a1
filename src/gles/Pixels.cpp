// Textures and pixel transfers of the layer's contract. GL 1.x takes any
// base format in any other and unsigned ints as well as bytes; ES 3 takes a
// texture's data only in its own format, reads back RGBA bytes only, and
// cannot tell a texture's size or read one back. So data is converted on
// the way in and out here, the layer remembers each texture's level 0, and
// a texture is read back through a framebuffer it is attached to.
#include "gles/Contract.h"  // first: the GL headers then declare the layer's functions

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <GL/glu.h>

#include "gles/Context.h"
#include "gles/Mipmaps.h"

namespace gles {

namespace {

// Channels per pixel of a client format. The 0 for anything else doubles as the "not supported"
// test in TexImage, UnpackRgba and PackRgba. GL_BGRA and GL_RED are accepted as client formats
// here, though BaseFormat does not return them for a texture.
int Components(GLenum format) {
    switch (format) {
        case GL_RGB: return 3;
        case GL_RGBA:
        case GL_BGRA: return 4;
        case GL_LUMINANCE_ALPHA: return 2;
        case GL_LUMINANCE:
        case GL_ALPHA:
        case GL_RED: return 1;
        default: return 0;
    }
}

// The base format a GL 1.x internal format stands for (0: none the layer has).
GLenum BaseFormat(GLint internalFormat) {
    // The bare numbers 1 to 4 are GL 1.0's component counts, which old callers still pass as the
    // internal format: 3 means GL_RGB, just as GL_RGB8 does.
    switch (internalFormat) {
        case 1: case GL_LUMINANCE: case GL_LUMINANCE8: return GL_LUMINANCE;
        case 2: case GL_LUMINANCE_ALPHA: case GL_LUMINANCE8_ALPHA8: return GL_LUMINANCE_ALPHA;
        case 3: case GL_RGB: case GL_RGB8: return GL_RGB;
        case 4: case GL_RGBA: case GL_RGBA8: return GL_RGBA;
        case GL_ALPHA: case GL_ALPHA8: return GL_ALPHA;
        default: return 0;
    }
}

// The internal format ES is given: sized where the engine asked for a size
// ES has, else the base format itself.
GLint EsInternalFormat(GLint internalFormat, GLenum base) {
    // ES ties an unsized internal format to the same value as the data's format, so the base can
    // be passed for both. GL_LUMINANCE8 therefore becomes GL_LUMINANCE, and a plain 4 becomes
    // GL_RGBA.
    if (internalFormat == GL_RGBA8 || internalFormat == GL_RGB8) return internalFormat;
    return static_cast<GLint>(base);
}

// Both in bytes: row y of the picture begins at start + y * rowBytes from the client's pointer.
struct Layout {
    size_t rowBytes = 0, start = 0;
};

// Where rows start in client memory under a pixel store (GL's unpack and
// pack rules: row length, alignment, skipped rows and pixels).
Layout ClientLayout(int width, int components, int componentBytes, GLint rowLength, GLint alignment,
                    GLint skipRows, GLint skipPixels) {
    // A row length of 0 means the rows are as long as the picture is wide; a larger one picks a
    // window out of a wider picture.
    const size_t length = static_cast<size_t>(rowLength > 0 ? rowLength : width);
    const size_t pixel = static_cast<size_t>(components * componentBytes);
    size_t row = length * pixel;
    const size_t a = static_cast<size_t>(std::max(alignment, 1));
    // Rounds the row up to the alignment: 3 RGB pixels are 9 bytes, which alignment 4 makes 12.
    // Components at least as large as the alignment need no rounding, since a row of 4-byte ints
    // is already a multiple of 4; with alignment 8, three such ints (12 bytes) become 16.
    if (static_cast<size_t>(componentBytes) < a) row = (row + a - 1) / a * a;
    Layout l;
    l.rowBytes = row;
    // Skipped rows count with their padding, so this must use the rounded row and not length *
    // pixel.
    l.start = static_cast<size_t>(skipRows) * row + static_cast<size_t>(skipPixels) * pixel;
    return l;
}

// Client pixels of `format` and `type` to RGBA bytes, as GL expands a
// format to RGBA (missing colour 0, missing alpha 1, luminance to all three).
bool UnpackRgba(const void* pixels, int width, int height, GLenum format, GLenum type, const PixelStore& store,
                bool tight, std::vector<uint8_t>& rgba) {
    // An unknown format or type returns false before the client's memory is read or rgba is
    // resized, and the callers turn that into GL_INVALID_ENUM.
    const int n = Components(format);
    const int size = type == GL_UNSIGNED_BYTE ? 1 : type == GL_UNSIGNED_INT ? 4 : 0;
    if (n == 0 || size == 0) return false;
    // With tight set the engine's store is ignored altogether: rows follow each other without
    // padding or skips, as in the levels BuildMipmapLevels returns.
    const Layout l = tight ? ClientLayout(width, n, size, 0, 1, 0, 0)
                           : ClientLayout(width, n, size, store.unpackRowLength, store.unpackAlignment,
                                          store.unpackSkipRows, store.unpackSkipPixels);
    rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    const uint8_t* base = static_cast<const uint8_t*>(pixels);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = base + l.start + static_cast<size_t>(y) * l.rowBytes;
        for (int x = 0; x < width; ++x) {
            uint8_t c[4];
            for (int k = 0; k < n; ++k) {
                const uint8_t* at = row + (static_cast<size_t>(x) * n + k) * size;
                if (size == 1) {
                    c[k] = *at;
                } else {
                    // Copied out byte by byte because the client's pointer and skips need not
                    // leave the value aligned for a uint32_t.
                    uint32_t v;
                    std::memcpy(&v, at, 4);
                    // GL maps the whole unsigned range to 0..1, so 4294967295 gives 255 and
                    // 2147483648 gives 127.50000003, rounded to 128. The division is in double
                    // because a float cannot hold every 32-bit value exactly.
                    c[k] = static_cast<uint8_t>(std::lround(static_cast<double>(v) / 4294967295.0 * 255.0));
                }
            }
            uint8_t* out = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            switch (format) {
                case GL_RGB: out[0] = c[0], out[1] = c[1], out[2] = c[2], out[3] = 255; break;
                case GL_RGBA: std::memcpy(out, c, 4); break;
                case GL_BGRA: out[0] = c[2], out[1] = c[1], out[2] = c[0], out[3] = c[3]; break;
                case GL_LUMINANCE: out[0] = out[1] = out[2] = c[0], out[3] = 255; break;
                case GL_LUMINANCE_ALPHA: out[0] = out[1] = out[2] = c[0], out[3] = c[1]; break;
                case GL_ALPHA: out[0] = out[1] = out[2] = 0, out[3] = c[0]; break;
                case GL_RED: out[0] = c[0], out[1] = out[2] = 0, out[3] = 255; break;
                default: break;
            }
        }
    }
    return true;
}

// RGBA bytes to tightly packed bytes of a base format.
std::vector<uint8_t> RgbaToBase(const std::vector<uint8_t>& rgba, GLenum base) {
    // Luminance is taken from red alone, GL's rule for storing a texture, and not from the sum
    // that PackRgba uses for reading back. It undoes UnpackRgba's expansion: luminance 90 becomes
    // 90, 90, 90 there and 90 again here. Channels the base lacks are dropped.
    const int n = Components(base);
    const size_t count = rgba.size() / 4;
    std::vector<uint8_t> out(count * static_cast<size_t>(n));
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* c = &rgba[i * 4];
        uint8_t* o = &out[i * n];
        switch (base) {
            case GL_RGB: o[0] = c[0], o[1] = c[1], o[2] = c[2]; break;
            case GL_RGBA: std::memcpy(o, c, 4); break;
            case GL_LUMINANCE: o[0] = c[0]; break;
            case GL_LUMINANCE_ALPHA: o[0] = c[0], o[1] = c[3]; break;
            case GL_ALPHA: o[0] = c[3]; break;
            default: break;
        }
    }
    return out;
}

// RGBA bytes, rows bottom-up, to client memory in `format` under the pack store.
bool PackRgba(const std::vector<uint8_t>& rgba, int width, int height, GLenum format, GLenum type,
              const PixelStore& store, void* pixels) {
    // Only bytes can be written. The check comes before the first write, so a refused call leaves
    // the client's memory as it was.
    const int n = Components(format);
    if (n == 0 || type != GL_UNSIGNED_BYTE) return false;
    const Layout l = ClientLayout(width, n, 1, store.packRowLength, store.packAlignment, store.packSkipRows,
                                  store.packSkipPixels);
    uint8_t* base = static_cast<uint8_t*>(pixels);
    for (int y = 0; y < height; ++y) {
        // Row padding, skipped rows and skipped pixels are stepped over and not written, so what
        // the client keeps there survives.
        uint8_t* row = base + l.start + static_cast<size_t>(y) * l.rowBytes;
        for (int x = 0; x < width; ++x) {
            const uint8_t* c = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            uint8_t* o = row + static_cast<size_t>(x) * n;
            switch (format) {
                case GL_RGB: o[0] = c[0], o[1] = c[1], o[2] = c[2]; break;
                case GL_RGBA: std::memcpy(o, c, 4); break;
                case GL_BGRA: o[0] = c[2], o[1] = c[1], o[2] = c[0], o[3] = c[3]; break;
                // GL defines luminance read from a colour buffer as red + green + blue, clamped:
                // 10, 20, 30 gives 60, while 100, 100, 100 gives 255 and not 300. A grey picture
                // therefore comes back brighter than it was stored.
                case GL_LUMINANCE: o[0] = static_cast<uint8_t>(std::min(255, c[0] + c[1] + c[2])); break;
                case GL_LUMINANCE_ALPHA:
                    o[0] = static_cast<uint8_t>(std::min(255, c[0] + c[1] + c[2]));
                    o[1] = c[3];
                    break;
                case GL_ALPHA: o[0] = c[3]; break;
                case GL_RED: o[0] = c[0]; break;
                default: break;
            }
        }
    }
    return true;
}

// Runs `transfer` with ES's pixel store set for tightly packed bytes, then
// gives ES the engine's store back.
template <class F>
void WithTightStore(F&& transfer) {
    // Both the unpack and the pack side are reset, so one helper serves uploads and reads. The
    // values go straight to ES and not through glPixelStorei, which would overwrite
    // Current().pixelStore, the record of what the engine asked for.
    const EsFunctions& es = Current().es;
    for (GLenum p : {GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS, GL_PACK_ROW_LENGTH,
                     GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS})
        es.PixelStorei(p, 0);
    es.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    es.PixelStorei(GL_PACK_ALIGNMENT, 1);
    transfer();
    ApplyPixelStore();
}

// The name bound on the active unit, which is also the key into the context's textures map. With
// nothing bound it is 0, GL's default texture, and that gets an entry like any other.
GLuint BoundTexture() {
    const LayerContext& c = Current();
    return c.state.texture.units[c.state.texture.active].bound;
}

// Reads RGBA bytes of the framebuffer bound for reading.
void ReadRgba(GLint x, GLint y, GLsizei width, GLsizei height, std::vector<uint8_t>& rgba) {
    // Sized for four bytes a pixel before the read, as ES writes straight into it. The bytes start
    // at 0, which is what remains if ES refuses the read and writes nothing. Rows come bottom-up
    // and tightly packed, the order PackRgba expects.
    rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    WithTightStore([&] { Current().es.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data()); });
}

}  // namespace

// The common upload path of glTexImage2D and gluBuild2DMipmaps. tightBytes tells that pixels has
// no row padding, whatever unpack store the engine has set.
void TexImage(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLenum format,
              GLenum type, const void* pixels, bool tightBytes) {
    LayerContext& c = Current();
    const GLenum base = BaseFormat(internalFormat);
    if (target != GL_TEXTURE_2D || base == 0 || Components(format) == 0) return SetError(GL_INVALID_ENUM);
    if (width < 0 || height < 0 || level < 0) return SetError(GL_INVALID_VALUE);
    const GLint esInternal = EsInternalFormat(internalFormat, base);
    // Level 0 alone is remembered, so uploading smaller levels afterwards does not disturb the
    // recorded size. The internal format is kept as the caller gave it, for
    // glGetTexLevelParameteriv to report, while the base format decides later conversions.
    if (level == 0) c.textures[BoundTexture()] = TextureInfo{width, height, base, internalFormat};
    // Null pixels do not take this path: they ask for storage without contents and go to the
    // upload at the end, where ES is given a null pointer too.
    if (pixels && format == base && type == GL_UNSIGNED_BYTE) {
        // Already as ES takes it: handed over as it is, under the engine's
        // own unpack store (which ES keeps too) or packed tightly.
        auto upload = [&] { c.es.TexImage2D(target, level, esInternal, width, height, 0, base, type, pixels); };
        tightBytes ? WithTightStore(upload) : upload();
        return;
    }
    // Anything else goes by way of RGBA, so each format needs one expansion and one reduction
    // instead of a conversion for every pair. Luminance-alpha 200, 50 for an RGB texture becomes
    // 200, 200, 200, 50 and then 200, 200, 200.
    std::vector<uint8_t> data;
    if (pixels) {
        std::vector<uint8_t> rgba;
        if (!UnpackRgba(pixels, width, height, format, type, c.pixelStore, tightBytes, rgba))
            return SetError(GL_INVALID_ENUM);
        data = RgbaToBase(rgba, base);
    }
    // The converted rows carry no padding, so ES must not apply the engine's store to them: with
    // alignment 4 it would step 12 bytes for a 9-byte row of three RGB pixels and shear the
    // picture.
    WithTightStore([&] {
        c.es.TexImage2D(target, level, esInternal, width, height, 0, base, GL_UNSIGNED_BYTE,
                        pixels ? data.data() : nullptr);
    });
}

}  // namespace gles

using namespace gles;

extern "C" {

// The store is kept twice: here for the layer's own conversions and for putting ES back after
// WithTightStore, and in ES for pixels handed over unconverted. The two must change together, or
// the direct and converted paths would read the same memory differently.
void GLAPIENTRY glPixelStorei(GLenum pname, GLint param) {
    PixelStore& p = Current().pixelStore;
    switch (pname) {
        case GL_PACK_ALIGNMENT: p.packAlignment = param; break;
        case GL_PACK_ROW_LENGTH: p.packRowLength = param; break;
        case GL_PACK_SKIP_ROWS: p.packSkipRows = param; break;
        case GL_PACK_SKIP_PIXELS: p.packSkipPixels = param; break;
        case GL_UNPACK_ALIGNMENT: p.unpackAlignment = param; break;
        case GL_UNPACK_ROW_LENGTH: p.unpackRowLength = param; break;
        case GL_UNPACK_SKIP_ROWS: p.unpackSkipRows = param; break;
        case GL_UNPACK_SKIP_PIXELS: p.unpackSkipPixels = param; break;
        default: return SetError(GL_INVALID_ENUM);
    }
    Current().es.PixelStorei(pname, param);
}

// A new name has no entry in the textures map until its level 0 is defined; before that
// glTexSubImage2D and glGetTexImage answer GL_INVALID_OPERATION.
void GLAPIENTRY glGenTextures(GLsizei n, GLuint* textures) { Current().es.GenTextures(n, textures); }

void GLAPIENTRY glDeleteTextures(GLsizei n, const GLuint* textures) {
    LayerContext& c = Current();
    for (GLsizei i = 0; i < n; ++i) {
        // ES may hand the same name out again, and a leftover entry would give the new texture the
        // old one's size and format.
        c.textures.erase(textures[i]);
        for (TextureUnit& u : c.state.texture.units)
            if (u.bound == textures[i]) u.bound = 0;  // as GL unbinds a deleted texture
    }
    c.es.DeleteTextures(n, textures);
}

void GLAPIENTRY glTexParameteri(GLenum target, GLenum pname, GLint param) {
    if (param == GL_CLAMP) param = GL_CLAMP_TO_EDGE;  // the nearest ES has
    Current().es.TexParameteri(target, pname, param);
}

// Answers come from ES, so a wrap mode set as GL_CLAMP reads back as GL_CLAMP_TO_EDGE.
void GLAPIENTRY glGetTexParameteriv(GLenum target, GLenum pname, GLint* params) {
    Current().es.GetTexParameteriv(target, pname, params);
}

void GLAPIENTRY glGetTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint* params) {
    LayerContext& c = Current();
    if (target != GL_TEXTURE_2D) return SetError(GL_INVALID_ENUM);
    auto it = c.textures.find(BoundTexture());
    // Without a record, or for a level other than 0, the answer is GL's initial state of an image:
    // 0 x 0 with internal format 1. After a 64 x 64 upload, level 0 reports 64 and level 1 reports
    // 0.
    const TextureInfo info = it != c.textures.end() && level == 0 ? it->second : TextureInfo{0, 0, GL_RGBA, 1};
    switch (pname) {
        case GL_TEXTURE_WIDTH: *params = info.width; break;
        case GL_TEXTURE_HEIGHT: *params = info.height; break;
        case GL_TEXTURE_INTERNAL_FORMAT: *params = info.internalFormat; break;
        default: SetError(GL_INVALID_ENUM);
    }
}

void GLAPIENTRY glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                             GLint border, GLenum format, GLenum type, const GLvoid* pixels) {
    // ES has no texture borders, and TexImage has no parameter for one, so a border has to be
    // turned away here.
    if (border != 0) return SetError(GL_INVALID_VALUE);
    TexImage(target, level, internalFormat, width, height, format, type, pixels);
}

void GLAPIENTRY glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                                GLsizei height, GLenum format, GLenum type, const GLvoid* pixels) {
    LayerContext& c = Current();
    auto it = c.textures.find(BoundTexture());
    if (it == c.textures.end()) return SetError(GL_INVALID_OPERATION);
    // ES takes new data only in the format the texture was made with, so the recorded base, and
    // not the caller's format, decides what is uploaded. The record made for level 0 serves for
    // every level.
    const GLenum base = it->second.baseFormat;
    // Needs no conversion and no tight store: glPixelStorei has already given ES the engine's
    // unpack settings, and ES applies them to the caller's pointer itself.
    if (format == base && type == GL_UNSIGNED_BYTE) {
        c.es.TexSubImage2D(target, level, xoffset, yoffset, width, height, format, type, pixels);
        return;
    }
    std::vector<uint8_t> rgba;
    if (!UnpackRgba(pixels, width, height, format, type, c.pixelStore, false, rgba)) return SetError(GL_INVALID_ENUM);
    const std::vector<uint8_t> data = RgbaToBase(rgba, base);
    WithTightStore([&] {
        c.es.TexSubImage2D(target, level, xoffset, yoffset, width, height, base, GL_UNSIGNED_BYTE, data.data());
    });
}

void GLAPIENTRY glCopyTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y, GLsizei width,
                                 GLsizei height, GLint border) {
    LayerContext& c = Current();
    const GLenum base = BaseFormat(static_cast<GLint>(internalFormat));
    if (border != 0) return SetError(GL_INVALID_VALUE);
    if (base != GL_RGB && base != GL_RGBA) return SetError(GL_INVALID_ENUM);  // what a colour buffer gives
    // ES gets the base format, since a GL 1.x component count such as 3 means nothing to it; the
    // number asked for is kept in the record below.
    c.es.CopyTexImage2D(target, level, base, x, y, width, height, 0);
    if (level == 0)
        c.textures[BoundTexture()] = TextureInfo{width, height, base, static_cast<GLint>(internalFormat)};
}

void GLAPIENTRY glGetTexImage(GLenum target, GLint level, GLenum format, GLenum type, GLvoid* pixels) {
    LayerContext& c = Current();
    auto it = c.textures.find(BoundTexture());
    // The record is needed for the size of the read, which ES cannot be asked for, and it exists
    // for level 0 only.
    if (target != GL_TEXTURE_2D || it == c.textures.end() || level != 0) return SetError(GL_INVALID_OPERATION);
    const TextureInfo& info = it->second;
    // The read goes through a framebuffer, and luminance and alpha textures cannot be rendered to,
    // so they cannot be attached for it.
    if (info.baseFormat != GL_RGB && info.baseFormat != GL_RGBA) return SetError(GL_INVALID_OPERATION);
    const EsFunctions& es = c.es;
    // Made on first use and kept in the context for later calls. It is bound for reading only, so
    // the framebuffer being drawn to stays bound.
    if (!c.readFramebuffer) es.GenFramebuffers(1, &c.readFramebuffer);
    es.BindFramebuffer(GL_READ_FRAMEBUFFER, c.readFramebuffer);
    es.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, BoundTexture(), 0);
    std::vector<uint8_t> rgba;
    if (es.CheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        ReadRgba(0, 0, info.width, info.height, rgba);
        // An RGB texture has no alpha, which GL defines as 1, so a caller asking for RGBA or
        // GL_ALPHA must get 255.
        if (info.baseFormat == GL_RGB)
            for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
        // A format that cannot be packed sets the error without returning, because the framebuffer
        // still has to be released below.
        if (!PackRgba(rgba, info.width, info.height, format, type, c.pixelStore, pixels)) SetError(GL_INVALID_ENUM);
    } else {
        SetError(GL_INVALID_OPERATION);
    }
    // Detached so that the layer's framebuffer does not keep the texture's storage alive after the
    // engine deletes it. This must come before the engine's own read framebuffer is bound again,
    // or the detaching would hit that one.
    es.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    es.BindFramebuffer(GL_READ_FRAMEBUFFER, c.readFramebufferBinding);
}

void GLAPIENTRY glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                             GLvoid* pixels) {
    LayerContext& c = Current();
    if (width < 0 || height < 0) return SetError(GL_INVALID_VALUE);
    if (format == GL_RGBA && type == GL_UNSIGNED_BYTE) {
        c.es.ReadPixels(x, y, width, height, format, type, pixels);  // ES's own, under the same store
        return;
    }
    // ES is asked for RGBA bytes whatever the caller wants, and the conversion to the caller's
    // format and pack store is done here. An unsupported format or type is found after the read,
    // with the caller's memory still untouched.
    std::vector<uint8_t> rgba;
    ReadRgba(x, y, width, height, rgba);
    if (!PackRgba(rgba, width, height, format, type, c.pixelStore, pixels)) SetError(GL_INVALID_ENUM);
}

// A picture at the raster position, pixel for pixel: drawn as a quad over
// exactly those pixels with the picture as its texture, each pixel's
// centre on its texel's.
void GLAPIENTRY glDrawPixels(GLsizei width, GLsizei height, GLenum format, GLenum type, const GLvoid* pixels) {
    LayerContext& c = Current();
    if (width < 0 || height < 0) return SetError(GL_INVALID_VALUE);
    // With an invalid raster position GL drops the picture without an error; an empty picture has
    // nothing to draw either.
    if (!c.state.current.rasterValid || width == 0 || height == 0) return;
    std::vector<uint8_t> rgba;
    if (!UnpackRgba(pixels, width, height, format, type, c.pixelStore, false, rgba)) return SetError(GL_INVALID_ENUM);
    const EsFunctions& es = c.es;
    if (!c.pixelTexture) es.GenTextures(1, &c.pixelTexture);
    // From here ES's active unit and unit 0's binding differ from c.state, which is left alone so
    // that the end of the function can restore them from it.
    es.ActiveTexture(GL_TEXTURE0);
    es.BindTexture(GL_TEXTURE_2D, c.pixelTexture);
    // ES's default minifying filter wants mipmaps, and with level 0 alone the texture would be
    // incomplete and sample as black. Nearest also keeps neighbouring texels from blending. The
    // settings belong to pixelTexture and need no restoring.
    es.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    es.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    WithTightStore([&] {
        es.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    });
    const GLint* v = c.state.viewport.box;
    const float* raster = c.state.current.rasterPos;
    const float* range = c.state.viewport.depthRange;
    // The viewport transform backwards, from window to normalized device coordinates. With a
    // viewport 800 wide at 0, a raster x of 200 and a picture 100 wide, the quad runs from -0.5 to
    // -0.25.
    auto ndcX = [&](float wx) { return (wx - static_cast<float>(v[0])) / static_cast<float>(v[2]) * 2.0f - 1.0f; };
    auto ndcY = [&](float wy) { return (wy - static_cast<float>(v[1])) / static_cast<float>(v[3]) * 2.0f - 1.0f; };
    // The same for depth: with the range 0 to 1, a raster depth of 0.5 gives 0. When both ends of
    // the range are equal every z lands on the same depth, so 0 serves and the division by zero is
    // avoided.
    const float z = range[1] != range[0] ? (raster[2] - range[0]) / (range[1] - range[0]) * 2.0f - 1.0f : 0.0f;
    const float x0 = ndcX(raster[0]), x1 = ndcX(raster[0] + static_cast<float>(width));
    const float y0 = ndcY(raster[1]), y1 = ndcY(raster[1] + static_cast<float>(height));
    Vertex q[6] = {};
    // Two triangles sharing the diagonal from x0, y0 to x1, y1. Texture row 0 lies at y0, the
    // raster position, because the first row of client pixels is the bottom one.
    const float corners[6][4] = {{x0, y0, 0, 0}, {x1, y0, 1, 0}, {x1, y1, 1, 1},
                                 {x0, y0, 0, 0}, {x1, y1, 1, 1}, {x0, y1, 0, 1}};
    for (int i = 0; i < 6; ++i) {
        q[i].position[0] = corners[i][0];
        q[i].position[1] = corners[i][1];
        q[i].position[2] = z;
        q[i].position[3] = 1.0f;
        q[i].texCoord0[0] = corners[i][2];
        q[i].texCoord0[1] = corners[i][3];
    }
    DrawVertices(GL_TRIANGLES, q, 6, true);
    // The order matters: unit 0 is still active here, so its binding is put back before the
    // engine's active unit is selected again.
    es.BindTexture(GL_TEXTURE_2D, c.state.texture.units[0].bound);
    es.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + c.state.texture.active));
}

GLint GLAPIENTRY gluBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei width, GLsizei height, GLenum format,
                                   GLenum type, const void* data) {
    LayerContext& c = Current();
    // The client format is not tested here; BuildMipmapLevels refuses those it cannot average,
    // GL_BGRA and GL_RED among them, by returning no levels.
    if (target != GL_TEXTURE_2D || type != GL_UNSIGNED_BYTE || BaseFormat(internalFormat) == 0) return GLU_INVALID_ENUM;
    if (width < 1 || height < 1) return GLU_INVALID_VALUE;
    GLint maxSize = 0;
    // The limit shapes the result: level 0 is halved until both sides fit it, so the texture can
    // be smaller than the picture.
    c.es.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    const std::vector<MipmapLevel> levels =
        BuildMipmapLevels(format, width, height, static_cast<const uint8_t*>(data), c.pixelStore.unpackAlignment, maxSize);
    // The size was checked above, so no levels means an unsupported format, null data, an unpack
    // alignment other than 1, 2, 4 or 8, or a size limit below 1.
    if (levels.empty()) return GLU_INVALID_VALUE;
    // The index is the GL level. A 100 x 60 picture is scaled to 128 x 64 and gives eight levels
    // down to 1 x 1, and level 0 records 128 x 64 as the texture's size. The levels have no row
    // padding, hence the final true.
    for (size_t i = 0; i < levels.size(); ++i)
        TexImage(target, static_cast<GLint>(i), internalFormat, levels[i].width, levels[i].height, format, type,
                 levels[i].pixels.data(), true);
    return 0;
}

}  // extern "C"
