/*
 * Packs files, pictures and a glyph table into one byte vector and reads it back. The layout is a
 * magic, an entry count, a table of records with their names, then the blobs back to back in table
 * order. WriteWebPack works out the blob sizes first, so that offsets can go into the table ahead
 * of the data. ReadWebPack has ReadRecords check the table and the blob ranges, then decodes each
 * blob by its kind and hands over the result once everything has passed. Writer and reader must
 * change together, field by field.
 */
#include "archive/WebPack.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <set>

namespace archive {

namespace {

// The magic and the 4-byte entry count. WriteWebPack computes offsets from this, and ReadRecords
// expects the first blob right where the table ends, so it must match what is written.
constexpr size_t kHeaderBytes = 12;
// The fixed part of a record: kind and name length of 4 bytes each, then key, offset and size of 8
// each. The name follows and is not counted here.
constexpr size_t kRecordBytes = 32;
constexpr size_t kPictureHeaderBytes = 12;

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}
void PutU64(std::vector<uint8_t>& out, uint64_t v) {
    for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}
void PutFloats(std::vector<uint8_t>& out, const std::vector<float>& values) {
    PutU32(out, static_cast<uint32_t>(values.size()));
    for (float v : values) PutU32(out, std::bit_cast<uint32_t>(v));
}

// A picture's pixels with every row after the first as its difference from
// the row above. Pixels that are no whole number of rows still get a value
// for every byte; the reader refuses such a picture anyway.
void PutUpFiltered(std::vector<uint8_t>& out, const std::vector<uint8_t>& pixels, int rowBytes) {
    // A rowBytes of zero or less makes all the pixels one first row, stored unchanged; the minimum
    // keeps the copy below within a short buffer.
    const size_t row = rowBytes > 0 ? std::min(static_cast<size_t>(rowBytes), pixels.size()) : pixels.size();
    const size_t start = out.size();
    out.resize(start + pixels.size());
    uint8_t* stored = out.data() + start;
    std::copy(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(row), stored);
    // Differences wrap modulo 256: a 10 under a 250 is stored as 16, and ReadPicture gets 16 + 250
    // = 266, which wraps to 10. They are taken from the original pixels, not from the stored
    // differences.
    for (size_t i = row; i < pixels.size(); ++i) stored[i] = static_cast<uint8_t>(pixels[i] - pixels[i - row]);
}

// Little-endian reading from data[pos] up to, never past, data[end].
class Cursor {
public:
    // pos must not exceed end: Remaining() subtracts unsigned values and would wrap to a huge
    // count.
    Cursor(const uint8_t* data, size_t pos, size_t end) : data_(data), pos_(pos), end_(end) {}
    size_t Position() const { return pos_; }
    size_t Remaining() const { return end_ - pos_; }

    bool U8(uint8_t& v) {
        if (Remaining() < 1) return false;
        v = data_[pos_++];
        return true;
    }
    bool U32(uint32_t& v) {
        // A failed read leaves both v and the position as they were.
        if (Remaining() < 4) return false;
        v = 0;
        for (int k = 3; k >= 0; --k) v = (v << 8) | data_[pos_ + k];
        pos_ += 4;
        return true;
    }
    bool U64(uint64_t& v) {
        uint32_t low = 0, high = 0;
        // Checking for all 8 bytes first means neither half can fail, so a short read does not
        // consume the low half.
        if (Remaining() < 8) return false;
        U32(low);
        U32(high);
        v = (uint64_t{high} << 32) | low;
        return true;
    }
    // A float count, then that many floats; the count is checked against the
    // bytes left before anything is allocated.
    bool Floats(std::vector<float>& values) {
        uint32_t count = 0;
        // Dividing the bytes left avoids the overflow that count * 4 could have: 12 bytes left
        // allow a count of 3 at most.
        if (!U32(count) || count > Remaining() / 4) return false;
        values.resize(count);
        for (float& v : values) {
            uint32_t bits = 0;
            U32(bits);
            v = std::bit_cast<float>(bits);
        }
        return true;
    }

private:
    const uint8_t* data_;
    size_t pos_;
    size_t end_;
};

// A path the web build can put into its file system: relative, '/'
// separators, no empty, "." or ".." parts, no NUL.
bool IsSafePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.back() == '/') return false;
    if (path.find('\0') != std::string_view::npos || path.find('\\') != std::string_view::npos)
        return false;
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        // npos as the length takes the rest of the path. "a//b" yields an empty part and is
        // refused, while "..a" passes because whole parts are compared.
        const std::string_view part = path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

// One row of the table as read. kind stays a plain number until ReadWebPack has checked its range,
// and offset counts from the start of the pack.
struct Record {
    uint32_t kind = 0;
    uint64_t key = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
    std::string name;
};

bool ReadPicture(const uint8_t* data, size_t size, WebPackPicture& picture, std::string& error) {
    Cursor in(data, 0, size);
    uint32_t width = 0, height = 0, rowBytes = 0;
    if (!in.U32(width) || !in.U32(height) || !in.U32(rowBytes)) {
        error = "picture shorter than its header";
        return false;
    }
    if (width == 0 || height == 0 || width > kWebPackMaxPictureSide || height > kWebPackMaxPictureSide) {
        error = "picture side out of range";
        return false;
    }
    if (rowBytes != width * 3) {
        error = "picture row length is not width x 3";
        return false;
    }
    const uint64_t pixelBytes = uint64_t{rowBytes} * height;
    if (pixelBytes > kWebPackMaxPictureBytes) {
        error = "picture too large";
        return false;
    }
    // An exact match refuses missing and surplus bytes alike, and keeps the loops below inside the
    // blob. A 2 x 2 picture has rows of 6 bytes, 12 bytes of pixels and a blob of 24.
    if (in.Remaining() != pixelBytes) {
        error = "picture size does not match width x height x 3";
        return false;
    }
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.rowBytes = static_cast<int>(rowBytes);
    // The top row as it is, each row after it added to the one above.
    const uint8_t* stored = data + kPictureHeaderBytes;
    picture.pixels.resize(static_cast<size_t>(pixelBytes));
    uint8_t* pixels = picture.pixels.data();
    std::copy(stored, stored + rowBytes, pixels);
    // Rows go top to bottom because each one needs the finished row above it.
    for (uint32_t y = 1; y < height; ++y) {
        const uint8_t* in = stored + size_t{y} * rowBytes;
        const uint8_t* above = pixels + size_t{y - 1} * rowBytes;
        uint8_t* row = pixels + size_t{y} * rowBytes;
        for (uint32_t x = 0; x < rowBytes; ++x) row[x] = static_cast<uint8_t>(in[x] + above[x]);
    }
    return true;
}

bool ReadGlyphTable(const uint8_t* data, size_t size, std::vector<WebPackGlyph>& glyphs,
                    std::string& error) {
    Cursor in(data, 0, size);
    uint32_t codes = 0;
    if (!in.U32(codes)) {
        error = "glyph table shorter than its header";
        return false;
    }
    if (codes == 0 || codes > kWebPackMaxGlyphCodes) {
        error = "glyph table code count out of range";
        return false;
    }
    glyphs.assign(codes, WebPackGlyph{});
    // From here pos is the place in the blob; ReadOutlineGlyph moves it past the glyph it reads.
    size_t pos = in.Position();
    for (uint32_t c = 0; c < codes; ++c) {
        if (pos >= size) {
            error = "glyph table cut short at code " + std::to_string(c);
            return false;
        }
        const uint8_t present = data[pos++];
        if (present > 1) {
            error = "glyph " + std::to_string(c) + ": bad presence flag";
            return false;
        }
        glyphs[c].present = present == 1;
        // A missing glyph takes just its flag byte, yet keeps its slot, so the index into glyphs
        // remains the code.
        if (!glyphs[c].present) continue;
        std::string why;
        if (!ReadOutlineGlyph(data, size, pos, glyphs[c].glyph, why)) {
            error = "glyph " + std::to_string(c) + ": " + why;
            return false;
        }
    }
    if (pos != size) {
        error = "glyph table has bytes after its last code";
        return false;
    }
    return true;
}

bool ReadRecords(const uint8_t* data, size_t size, std::vector<Record>& records, std::string& error) {
    if (size < kHeaderBytes || std::memcmp(data, kWebPackMagic, sizeof kWebPackMagic) != 0) {
        error = "not a web pack (bad magic)";
        return false;
    }
    Cursor in(data, sizeof kWebPackMagic, size);
    uint32_t count = 0;
    in.U32(count);
    if (count > kWebPackMaxEntries) {
        error = "too many entries (" + std::to_string(count) + ")";
        return false;
    }
    // A record takes at least 32 bytes, so with 100 bytes left at most 3 can follow. This bounds
    // the resize below by the real size of the pack.
    if (count > in.Remaining() / kRecordBytes) {
        error = "entry table truncated";
        return false;
    }
    records.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        Record& r = records[i];
        uint32_t nameBytes = 0;
        if (!in.U32(r.kind) || !in.U32(nameBytes) || !in.U64(r.key) || !in.U64(r.offset) ||
            !in.U64(r.size)) {
            error = "entry table truncated";
            return false;
        }
        if (nameBytes > kWebPackMaxNameBytes) {
            error = "entry " + std::to_string(i) + ": name too long";
            return false;
        }
        if (nameBytes > in.Remaining()) {
            error = "entry table truncated";
            return false;
        }
        // The name lies right behind its record's numbers. The loop after this moves the cursor
        // over it and cannot fail, since the length was checked.
        r.name.assign(reinterpret_cast<const char*>(data + in.Position()), nameBytes);
        for (uint32_t k = 0; k < nameBytes; ++k) {
            uint8_t skipped = 0;
            in.U8(skipped);
        }
    }
    // Blobs back to back from the end of the table to the end of the pack.
    uint64_t expected = in.Position();
    for (uint32_t i = 0; i < count; ++i) {
        const Record& r = records[i];
        // Equality rules out gaps and overlaps. It also proves that offset lies within the pack,
        // so the subtraction in the next check cannot wrap, and testing size that way avoids an
        // overflow in offset + size.
        if (r.offset != expected) {
            error = "entry " + std::to_string(i) + ": blob not where the one before ends";
            return false;
        }
        if (r.size > size - r.offset) {
            error = "entry " + std::to_string(i) + ": blob runs past the end of the pack";
            return false;
        }
        expected = r.offset + r.size;
    }
    // With no entries this demands that the pack ends with its table.
    if (expected != size) {
        error = "bytes after the last blob";
        return false;
    }
    return true;
}

}  // namespace

// The XOR comes before the multiply, and the product wraps modulo 2^64; changing either changes
// the values. Empty input gives the starting constant.
uint64_t PictureHash(const uint8_t* data, size_t size) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; ++i) {
        hash ^= data[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// Writes metrics, contours, triangles and side bands in the order ReadOutlineGlyph reads them.
// Lists carry their counts, so an empty glyph takes 24 bytes of metrics and three zero counts, 36
// bytes in all.
void WriteOutlineGlyph(const OutlineGlyph& glyph, std::vector<uint8_t>& out) {
    const GlyphMetricsFloat& m = glyph.metrics;
    for (float v : {m.blackBoxX, m.blackBoxY, m.originX, m.originY, m.cellIncX, m.cellIncY})
        PutU32(out, std::bit_cast<uint32_t>(v));
    PutU32(out, static_cast<uint32_t>(glyph.contours.size()));
    for (const std::vector<float>& contour : glyph.contours) PutFloats(out, contour);
    PutFloats(out, glyph.triangles);
    PutU32(out, static_cast<uint32_t>(glyph.sides.size()));
    for (const SideBand& band : glyph.sides) PutFloats(out, band.points);
}

// Reads one glyph at pos and moves pos past it on success; on failure pos is unchanged and out may
// hold a part of the glyph.
bool ReadOutlineGlyph(const uint8_t* data, size_t size, size_t& pos, OutlineGlyph& out,
                      std::string& error) {
    out = OutlineGlyph{};
    if (pos > size) {
        error = "glyph starts past the end";
        return false;
    }
    Cursor in(data, pos, size);
    uint32_t bits[6] = {};
    for (uint32_t& b : bits) {
        if (!in.U32(b)) {
            error = "metrics cut short";
            return false;
        }
    }
    GlyphMetricsFloat& m = out.metrics;
    m.blackBoxX = std::bit_cast<float>(bits[0]);
    m.blackBoxY = std::bit_cast<float>(bits[1]);
    m.originX = std::bit_cast<float>(bits[2]);
    m.originY = std::bit_cast<float>(bits[3]);
    m.cellIncX = std::bit_cast<float>(bits[4]);
    m.cellIncY = std::bit_cast<float>(bits[5]);

    // Every contour, band and float costs at least 4 bytes, so no count
    // below can ask for more than the bytes left.
    uint32_t contours = 0;
    if (!in.U32(contours) || contours > in.Remaining() / 4) {
        error = "contour count cut short or too large";
        return false;
    }
    out.contours.resize(contours);
    for (std::vector<float>& contour : out.contours) {
        if (!in.Floats(contour) || contour.size() % 2 != 0) {
            error = "contour cut short or not x, y pairs";
            return false;
        }
    }
    // Three corners of x and y make 6 floats a triangle, so two triangles make 12.
    if (!in.Floats(out.triangles) || out.triangles.size() % 6 != 0) {
        error = "triangles cut short or not whole triangles";
        return false;
    }
    uint32_t bands = 0;
    if (!in.U32(bands) || bands > in.Remaining() / 4) {
        error = "side band count cut short or too large";
        return false;
    }
    out.sides.resize(bands);
    for (SideBand& band : out.sides) {
        if (!in.Floats(band.points) || band.points.size() % 4 != 0) {
            error = "side band cut short or not x, y, nx, ny points";
            return false;
        }
    }
    pos = in.Position();
    return true;
}

std::vector<uint8_t> WriteWebPack(const WebPack& pack) {
    // Each blob is written straight into the pack: a file's bytes, a
    // picture's header and filtered rows, or the glyph table's encoding.
    struct Blob {
        WebPackKind kind;
        uint64_t key;
        std::string_view name;
        // Must equal the number of bytes the last loop writes for this blob, since the offsets are
        // summed from it.
        size_t size;
        // Set for a file, even an empty one; picture is set for a picture, and both are null for
        // the glyph table. The last loop picks its branch by them. They point into pack, so file
        // and picture contents are not copied twice.
        const std::vector<uint8_t>* file;
        const WebPackPicture* picture;
        std::vector<uint8_t> glyphs;
    };
    std::vector<Blob> blobs;
    for (const WebPackFile& f : pack.files)
        blobs.push_back({WebPackKind::File, 0, f.path, f.bytes.size(), &f.bytes, nullptr, {}});
    for (const WebPackPicture& p : pack.pictures)
        blobs.push_back({WebPackKind::Picture, p.jpegHash, {}, kPictureHeaderBytes + p.pixels.size(), nullptr, &p, {}});
    // No glyphs means no entry at all, as ReadGlyphTable refuses a count of 0.
    if (!pack.glyphs.empty()) {
        Blob blob{WebPackKind::Glyphs, 0, {}, 0, nullptr, nullptr, {}};
        PutU32(blob.glyphs, static_cast<uint32_t>(pack.glyphs.size()));
        for (const WebPackGlyph& g : pack.glyphs) {
            blob.glyphs.push_back(g.present ? 1 : 0);
            if (g.present) WriteOutlineGlyph(g.glyph, blob.glyphs);
        }
        blob.size = blob.glyphs.size();
        blobs.push_back(std::move(blob));
    }

    size_t offset = kHeaderBytes;
    // Blobs start after the whole table. A single file "a.txt" of 10 bytes starts at 12 + 32 + 5 =
    // 49, and the pack is 59 bytes long.
    for (const Blob& b : blobs) offset += kRecordBytes + b.name.size();
    std::vector<uint8_t> out(kWebPackMagic, kWebPackMagic + sizeof kWebPackMagic);
    PutU32(out, static_cast<uint32_t>(blobs.size()));
    for (const Blob& b : blobs) {
        PutU32(out, static_cast<uint32_t>(b.kind));
        PutU32(out, static_cast<uint32_t>(b.name.size()));
        PutU64(out, b.key);
        PutU64(out, offset);
        PutU64(out, b.size);
        out.insert(out.end(), b.name.begin(), b.name.end());
        offset += b.size;
    }
    // By now offset has run on to the full size of the pack.
    out.reserve(offset);
    for (const Blob& b : blobs) {
        if (b.file) {
            out.insert(out.end(), b.file->begin(), b.file->end());
        } else if (b.picture) {
            const WebPackPicture& p = *b.picture;
            PutU32(out, static_cast<uint32_t>(p.width));
            PutU32(out, static_cast<uint32_t>(p.height));
            PutU32(out, static_cast<uint32_t>(p.rowBytes));
            PutUpFiltered(out, p.pixels, p.rowBytes);
        } else {
            out.insert(out.end(), b.glyphs.begin(), b.glyphs.end());
        }
    }
    return out;
}

bool ReadWebPack(const std::vector<uint8_t>& bytes, WebPack& out, std::string& error) {
    return ReadWebPack(bytes.data(), bytes.size(), out, error);
}

bool ReadWebPack(const uint8_t* bytes, size_t size, WebPack& out, std::string& error) {
    // Emptied first and filled by the last step, so on failure out holds nothing; the half-read
    // result stays in pack.
    out = WebPack{};
    error.clear();
    std::vector<Record> records;
    WebPack pack;
    if (!ReadRecords(bytes, size, records, error)) return false;
    std::set<std::string> paths;
    std::set<uint64_t> hashes;
    bool haveGlyphs = false;
    for (size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        const std::string where = "entry " + std::to_string(i) + ": ";
        // ReadRecords has shown that offset and size stay within the pack.
        const uint8_t* data = bytes + r.offset;
        const size_t blobSize = static_cast<size_t>(r.size);
        if (r.kind < static_cast<uint32_t>(WebPackKind::File) ||
            r.kind > static_cast<uint32_t>(WebPackKind::Glyphs)) {
            error = where + "unknown kind " + std::to_string(r.kind);
            return false;
        }
        // Fields that a kind has no use for must be empty or zero, as WriteWebPack leaves them.
        if (r.kind != static_cast<uint32_t>(WebPackKind::File) && !r.name.empty()) {
            error = where + "only files have names";
            return false;
        }
        if (r.kind != static_cast<uint32_t>(WebPackKind::Picture) && r.key != 0) {
            error = where + "only pictures have keys";
            return false;
        }
        std::string why;
        switch (static_cast<WebPackKind>(r.kind)) {
            case WebPackKind::File:
                if (!IsSafePath(r.name)) {
                    error = where + "file path is empty, absolute or climbs out";
                    return false;
                }
                // insert reports false in second when the path is already in the set, so a
                // repeated path stops the read.
                if (!paths.insert(r.name).second) {
                    error = where + "file " + r.name + " is there twice";
                    return false;
                }
                pack.files.push_back({r.name, std::vector<uint8_t>(data, data + blobSize)});
                break;
            case WebPackKind::Picture: {
                if (!hashes.insert(r.key).second) {
                    error = where + "picture hash is there twice";
                    return false;
                }
                WebPackPicture picture;
                picture.jpegHash = r.key;
                if (!ReadPicture(data, blobSize, picture, why)) {
                    error = where + why;
                    return false;
                }
                pack.pictures.push_back(std::move(picture));
                break;
            }
            case WebPackKind::Glyphs:
                if (haveGlyphs) {
                    error = where + "a second glyph table";
                    return false;
                }
                haveGlyphs = true;
                if (!ReadGlyphTable(data, blobSize, pack.glyphs, why)) {
                    error = where + why;
                    return false;
                }
                break;
        }
    }
    out = std::move(pack);
    return true;
}

// Compares exactly, letter case included; null when nothing matches. The pointer leads into pack
// and lasts as long as its files are left unchanged.
const WebPackFile* FindFile(const WebPack& pack, std::string_view path) {
    for (const WebPackFile& f : pack.files)
        if (f.path == path) return &f;
    return nullptr;
}

// A few dozen pictures: a plain search is as quick as any index here.
const WebPackPicture* FindPicture(const WebPack& pack, uint64_t jpegHash) {
    for (const WebPackPicture& p : pack.pictures)
        if (p.jpegHash == jpegHash) return &p;
    return nullptr;
}

}  // namespace archive
