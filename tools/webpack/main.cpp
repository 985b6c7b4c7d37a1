// mirelune_webpack: makes the browser build's data pack (archive/WebPack.h)
// from a data folder, with the engine's own decoders, so that the browser
// draws the pictures and letters the desktop program draws.
//
//   mirelune_webpack DATA_DIR OUT_FILE
//
// The pack holds mirel.cfg and mirel_lune.ogg as they are, mirel.mrv rebuilt
// without the cipher, the show's music.wma re-encoded as Ogg Vorbis
// ("music.ogg"), every JPEG of the container decoded, and the outline font's
// glyphs. Next to OUT_FILE it writes OUT_FILE.gz, the pack gzip'd for the
// download, and OUT_FILE.json, which names the .gz and gives both sizes.
//
// The container is rebuilt because encrypted bytes do not compress: every
// entry is unpacked with the password from mirel.cfg and stored again as a
// plain entry, under the same name and scrambled with the same constant. The
// program opens it with the same mirel.cfg as before (a plain entry needs no
// password), and the tool checks that it unpacks to exactly the files the
// original gives before it writes anything.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "archive/RarArchive.h"
#include "archive/RarWriter.h"
#include "archive/WebPack.h"
#include "launcher/Container.h"
#include "music/AudioEncoder.h"
#include "text/Fonts.h"
#include "text/OutlineGlyphs.h"
#include "textures/TextureTable.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kContainerFile = "mirel.mrv";
constexpr const char* kShowMusicFile = "music.wma";
constexpr const char* kWebMusicFile = "music.ogg";
// Carried over unchanged: the container's settings, the launcher's loop.
constexpr const char* kPlainFiles[] = {"mirel.cfg", "mirel_lune.ogg"};
constexpr uint32_t kDirectoryAttributes = 0x10;  // as ExtractArchive tells directories
constexpr int kGlyphCodes = 255;                 // BuildOutlineFont's codes 0..254

int Fail(const std::string& reason) {
    std::fprintf(stderr, "mirelune_webpack: %s\n", reason.c_str());
    return 1;
}

bool ReadFile(const fs::path& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

// A JPEG stream starts with its start-of-image marker and the next marker.
bool IsJpeg(const std::vector<uint8_t>& data) {
    return data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

// ---------------------------------------------------------------------------
// The music: decoded whole at its own rate and channel count, the way
// StreamDecoder reads it (one pass, no rewinding), then encoded as Vorbis
// by the same encoder the generator makes mirel_lune.ogg with.

struct DecodedAudio {
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> interleaved;
};

struct Decoding {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwrContext* resampler = nullptr;

    ~Decoding() {
        swr_free(&resampler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    // Converts one decoded frame to interleaved floats at the same rate.
    bool Convert(DecodedAudio& audio) {
        if (!resampler) {
            AVChannelLayout in{};
            if (frame->ch_layout.order == AV_CHANNEL_ORDER_NATIVE)
                av_channel_layout_copy(&in, &frame->ch_layout);
            else
                av_channel_layout_default(&in, frame->ch_layout.nb_channels);
            AVChannelLayout out{};
            av_channel_layout_default(&out, audio.channels);
            const int made = swr_alloc_set_opts2(&resampler, &out, AV_SAMPLE_FMT_FLT, audio.sampleRate, &in,
                                                 static_cast<AVSampleFormat>(frame->format),
                                                 frame->sample_rate, 0, nullptr);
            av_channel_layout_uninit(&in);
            av_channel_layout_uninit(&out);
            if (made < 0 || swr_init(resampler) < 0) return false;
        }
        const int room = swr_get_out_samples(resampler, frame->nb_samples);
        if (room <= 0) return true;
        const size_t start = audio.interleaved.size();
        audio.interleaved.resize(start + static_cast<size_t>(room) * audio.channels);
        uint8_t* target = reinterpret_cast<uint8_t*>(audio.interleaved.data() + start);
        const int got = swr_convert(resampler, &target, room,
                                    const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        audio.interleaved.resize(start + static_cast<size_t>(std::max(got, 0)) * audio.channels);
        return got >= 0;
    }

    bool Receive(DecodedAudio& audio) {
        for (;;) {
            const int got = avcodec_receive_frame(codec, frame);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
            if (got < 0) return false;
            const bool ok = Convert(audio);
            av_frame_unref(frame);
            if (!ok) return false;
        }
    }
};

bool DecodeAudioFile(const std::string& path, DecodedAudio& audio, std::string& error) {
    Decoding d;
    if (avformat_open_input(&d.format, path.c_str(), nullptr, nullptr) < 0) {
        error = "cannot open " + path;
        return false;
    }
    const AVCodec* decoder = nullptr;
    if (avformat_find_stream_info(d.format, nullptr) < 0) {
        error = "cannot read the streams of " + path;
        return false;
    }
    const int streamIndex = av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (streamIndex < 0 || !decoder) {
        error = "no audio to decode in " + path;
        return false;
    }
    const AVStream* stream = d.format->streams[streamIndex];
    d.codec = avcodec_alloc_context3(decoder);
    d.packet = av_packet_alloc();
    d.frame = av_frame_alloc();
    if (!d.codec || !d.packet || !d.frame || avcodec_parameters_to_context(d.codec, stream->codecpar) < 0) {
        error = "out of memory";
        return false;
    }
    d.codec->pkt_timebase = stream->time_base;
    if (avcodec_open2(d.codec, decoder, nullptr) < 0) {
        error = "cannot open the decoder for " + path;
        return false;
    }
    audio.sampleRate = stream->codecpar->sample_rate;
    audio.channels = stream->codecpar->ch_layout.nb_channels;
    if (audio.sampleRate <= 0 || audio.channels <= 0) {
        error = "no sample rate or channels in " + path;
        return false;
    }
    while (av_read_frame(d.format, d.packet) >= 0) {
        // A damaged packet is skipped, as the show's decoder skips it.
        if (d.packet->stream_index == streamIndex) avcodec_send_packet(d.codec, d.packet);
        av_packet_unref(d.packet);
        if (!d.Receive(audio)) {
            error = "cannot convert the samples of " + path;
            return false;
        }
    }
    avcodec_send_packet(d.codec, nullptr);
    if (!d.Receive(audio)) {
        error = "cannot convert the samples of " + path;
        return false;
    }
    // The resampler's tail (nothing at an unchanged rate, but it costs nothing).
    if (d.resampler) {
        const int room = swr_get_out_samples(d.resampler, 0);
        if (room > 0) {
            const size_t start = audio.interleaved.size();
            audio.interleaved.resize(start + static_cast<size_t>(room) * audio.channels);
            uint8_t* target = reinterpret_cast<uint8_t*>(audio.interleaved.data() + start);
            const int got = swr_convert(d.resampler, &target, room, nullptr, 0);
            audio.interleaved.resize(start + static_cast<size_t>(std::max(got, 0)) * audio.channels);
        }
    }
    if (audio.interleaved.empty()) {
        error = "no sound decoded from " + path;
        return false;
    }
    return true;
}

// music.wma as Ogg Vorbis bytes, made in a private scratch folder.
bool MusicAsVorbis(const fs::path& source, std::vector<uint8_t>& bytes, DecodedAudio& audio,
                   std::string& error) {
    if (!DecodeAudioFile(source.string(), audio, error)) return false;
    if (!CanEncodeAudio("ogg")) {
        error = "this build of the audio libraries cannot write Ogg Vorbis";
        return false;
    }
    const std::string scratch = MakePrivateFolder("mirelune-webpack-");
    if (scratch.empty()) {
        error = "cannot make a scratch folder";
        return false;
    }
    const fs::path target = fs::path(scratch) / kWebMusicFile;
    const int64_t frames = static_cast<int64_t>(audio.interleaved.size() / audio.channels);
    bool ok = EncodeAudioFile(target.string(), "ogg", audio.sampleRate, audio.channels,
                              audio.interleaved.data(), frames) &&
              ReadFile(target, bytes);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    if (!ok) error = "cannot encode " + source.string() + " as Ogg Vorbis";
    return ok;
}

// ---------------------------------------------------------------------------
// The container, read in memory as the show unpacks it.

struct ContainerEntry {
    std::string name;        // as stored
    bool directory = false;  // attributes exactly 0x10, as ExtractArchive tells them
    uint32_t fileTime = 0;
    std::vector<uint8_t> data;  // files only
};

// Every entry the show would write out, in archive order. Entries whose
// names it refuses are left out (it never writes them); an entry that does
// not unpack is an error, since a show missing it is not worth a pack.
bool ReadContainer(const fs::path& container, const ContainerSettings& settings,
                   std::vector<ContainerEntry>& entries, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!ReadFile(container, bytes)) {
        error = "cannot read " + container.string();
        return false;
    }
    archive::UnscrambleBytes(bytes, settings.scramble);
    archive::RarArchive rar;
    if (!rar.OpenBytes(std::move(bytes))) {
        error = container.string() + " is not a container these settings open";
        return false;
    }
    if (!rar.Damage().empty()) {
        error = container.string() + " is damaged: " + rar.Damage();
        return false;
    }
    for (const archive::RarEntry& entry : rar.Entries()) {
        if (SafeEntryPath(entry.name).empty()) continue;
        ContainerEntry kept{entry.name, entry.attributes == kDirectoryAttributes, entry.fileTime, {}};
        if (!kept.directory) {
            std::string why;
            auto data = rar.Extract(entry, settings.password, &why);
            if (!data) {
                error = "cannot unpack " + entry.name + ": " + why;
                return false;
            }
            kept.data = std::move(*data);
        }
        entries.push_back(std::move(kept));
    }
    return true;
}

// The same entries as plain stored ones, scrambled with the same constant.
// RarWriter stamps one time on every entry (the first entry's here) and
// writes the directories first, then the files, each in name order: the
// original's order when RarWriter made it too.
std::vector<uint8_t> PlainContainer(const std::vector<ContainerEntry>& entries, uint8_t scramble) {
    archive::RarWriter writer;  // no password: entries are stored as they are
    if (!entries.empty()) writer.SetFileTime(entries.front().fileTime);
    for (const ContainerEntry& e : entries) {
        if (e.directory)
            writer.AddDirectory(e.name);
        else
            writer.AddFile(e.name, e.data);
    }
    std::vector<uint8_t> bytes = writer.Build();
    archive::ScrambleBytes(bytes, scramble);
    return bytes;
}

// What a folder holds: every directory and file by its relative path, files
// with their bytes.
struct Tree {
    std::set<std::string> directories;
    std::map<std::string, std::vector<uint8_t>> files;
    bool operator==(const Tree&) const = default;
};

bool ReadTree(const fs::path& root, Tree& tree) {
    std::error_code failed;
    for (fs::recursive_directory_iterator it(root, failed), end; !failed && it != end; it.increment(failed)) {
        const std::string relative = it->path().lexically_relative(root).generic_string();
        if (it->is_directory()) {
            tree.directories.insert(relative);
        } else if (!ReadFile(it->path(), tree.files[relative])) {
            return false;
        }
    }
    return !failed;
}

// What the program unpacks from a scrambled container: UnscrambleFile and
// ExtractArchive with these settings, into a folder of `scratch`.
bool UnpackAsTheProgramDoes(const fs::path& container, const ContainerSettings& settings,
                            const fs::path& scratch, const std::string& name, Tree& tree) {
    const fs::path archive = scratch / (name + ".tmp");
    const fs::path folder = scratch / name;
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return UnscrambleFile(container.string(), archive.string(), settings.scramble) &&
           ExtractArchive(archive.string(), settings.password, folder.string()) >= 0 && ReadTree(folder, tree);
}

// The first path where two trees differ, for the message.
std::string FirstDifference(const Tree& a, const Tree& b) {
    for (const std::string& d : a.directories)
        if (!b.directories.count(d)) return "directory " + d + " is missing";
    for (const std::string& d : b.directories)
        if (!a.directories.count(d)) return "directory " + d + " is new";
    for (const auto& [path, bytes] : a.files) {
        const auto other = b.files.find(path);
        if (other == b.files.end()) return "file " + path + " is missing";
        if (other->second != bytes) return "file " + path + " has other bytes";
    }
    for (const auto& [path, bytes] : b.files)
        if (!a.files.count(path)) return "file " + path + " is new";
    return "nothing";
}

struct ContainerReport {
    int directories = 0;
    int files = 0;
    size_t originalBytes = 0;
    bool sameListing = false;  // same names, kinds, times and order as the original
};

// The container for the pack: rebuilt without the cipher, then unpacked the
// way the program unpacks it next to the original, and refused unless both
// give the same files.
bool RebuildContainer(const fs::path& container, std::vector<ContainerEntry>& entries,
                      std::vector<uint8_t>& rebuilt, ContainerReport& report, std::string& error) {
    const ContainerSettings settings = LoadContainerSettings(container.string());
    if (!ReadContainer(container, settings, entries, error)) return false;
    rebuilt = PlainContainer(entries, settings.scramble);

    const std::string scratch = MakePrivateFolder("mirelune-webpack-");
    if (scratch.empty()) {
        error = "cannot make a scratch folder";
        return false;
    }
    const fs::path rebuiltFile = fs::path(scratch) / kContainerFile;
    Tree original, plain;
    bool ok = WriteFile(rebuiltFile, rebuilt);
    ok = ok && UnpackAsTheProgramDoes(container, settings, scratch, "original", original);
    ok = ok && UnpackAsTheProgramDoes(rebuiltFile, settings, scratch, "rebuilt", plain);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    if (!ok) {
        error = "cannot unpack the containers to compare them";
        return false;
    }
    if (!(original == plain)) {
        error = "the container rebuilt without the cipher does not unpack to the files of " +
                container.string() + " (" + FirstDifference(original, plain) + ")";
        return false;
    }

    std::vector<uint8_t> unscrambled = rebuilt;
    archive::UnscrambleBytes(unscrambled, settings.scramble);
    archive::RarArchive listing;
    if (!listing.OpenBytes(std::move(unscrambled)) || !listing.Damage().empty() ||
        listing.Entries().size() != entries.size()) {
        error = "the rebuilt container does not list its entries";
        return false;
    }
    report.sameListing = true;
    for (size_t i = 0; i < entries.size(); ++i) {
        const archive::RarEntry& e = listing.Entries()[i];
        if (e.encrypted) {
            error = "the rebuilt container has an encrypted entry " + e.name;
            return false;
        }
        report.sameListing = report.sameListing && e.name == entries[i].name &&
                             (e.attributes == kDirectoryAttributes) == entries[i].directory &&
                             e.fileTime == entries[i].fileTime;
        ++(entries[i].directory ? report.directories : report.files);
    }
    report.originalBytes = static_cast<size_t>(fs::file_size(container, ignored));
    return true;
}

// ---------------------------------------------------------------------------
// The container's pictures, decoded from the bytes the show unpacks.

struct PictureCount {
    int jpegs = 0;
    int duplicates = 0;
    int undecodable = 0;
};

// The container's pictures, each decoded once however often it is there.
void AddPictures(const std::vector<ContainerEntry>& entries, archive::WebPack& pack, PictureCount& count) {
    std::set<uint64_t> seen;
    for (const ContainerEntry& entry : entries) {
        if (entry.directory) continue;
        const std::vector<uint8_t>& data = entry.data;
        // A JPEG by its content, whatever its name: the show reads some
        // pictures from files without an extension.
        if (!IsJpeg(data)) continue;
        ++count.jpegs;
        const uint64_t hash = archive::PictureHash(data.data(), data.size());
        if (!seen.insert(hash).second) {
            ++count.duplicates;
            continue;
        }
        std::unique_ptr<RgbImage> image = DecodeJpegBytes(data.data(), data.size());
        if (!image) {
            // The show reports such a picture as missing; so will the web build.
            std::fprintf(stderr, "mirelune_webpack: %s does not decode; left out\n", entry.name.c_str());
            ++count.undecodable;
            continue;
        }
        archive::WebPackPicture picture;
        picture.jpegHash = hash;
        picture.width = image->width;
        picture.height = image->height;
        picture.rowBytes = image->rowBytes;
        picture.pixels = std::move(image->pixels);
        pack.pictures.push_back(std::move(picture));
    }
}

// ---------------------------------------------------------------------------
// The outline font, asked for each code as BuildOutlineFont asks.

bool AddGlyphs(archive::WebPack& pack, int& absent, std::string& error) {
    OutlineFace face(kOutlineFontFile);
    if (!face.IsOpen()) {
        error = std::string("cannot open the outline font ") + kOutlineFontFile;
        return false;
    }
    pack.glyphs.assign(kGlyphCodes, archive::WebPackGlyph{});
    absent = 0;
    for (int c = 0; c < kGlyphCodes; ++c) {
        archive::WebPackGlyph& g = pack.glyphs[static_cast<size_t>(c)];
        g.present = face.Glyph(WindowsAnsiToUnicode(static_cast<unsigned char>(c)), kOutlineFontDeviation,
                               g.glyph);
        if (!g.present) {
            g.glyph = OutlineGlyph{};
            ++absent;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// The download: the pack gzip'd, and a note of both sizes for the page.

bool Gzip(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, std::string& error) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        error = "cannot start zlib";
        return false;
    }
    out.resize(deflateBound(&z, static_cast<uLong>(in.size())));
    z.next_in = const_cast<Bytef*>(in.data());
    z.next_out = out.data();
    // zlib counts in 32 bits: fed in pieces, however large the pack grows.
    constexpr size_t kPiece = size_t{1} << 30;
    size_t fed = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        const size_t piece = std::min(kPiece, in.size() - fed);
        z.avail_in = static_cast<uInt>(piece);
        z.avail_out = static_cast<uInt>(std::min(kPiece, out.size() - z.total_out));
        const bool last = fed + piece == in.size();
        status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        fed += piece - z.avail_in;
        if (status == Z_BUF_ERROR) break;
    }
    const size_t made = z.total_out;
    deflateEnd(&z);
    if (status != Z_STREAM_END) {
        error = "zlib could not compress the pack";
        return false;
    }
    out.resize(made);
    return true;
}

std::string JsonString(const std::string& text) {
    std::string quoted = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            quoted += escaped;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    return quoted + "\"";
}

// Written under a temporary name and then renamed, so that a file of that
// name is always whole.
bool WriteWhole(const fs::path& path, const std::vector<uint8_t>& bytes, std::string& error) {
    std::error_code failed;
    const fs::path partial = path.string() + ".part";
    if (!WriteFile(partial, bytes)) {
        fs::remove(partial, failed);
        error = "cannot write " + partial.string();
        return false;
    }
    fs::rename(partial, path, failed);
    if (failed) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mirelune_webpack DATA_DIR OUT_FILE\n");
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    av_log_set_level(AV_LOG_ERROR);
    const fs::path dataDir = argv[1];
    const fs::path outFile = argv[2];
    const fs::path gzFile = outFile.string() + ".gz";
    const fs::path jsonFile = outFile.string() + ".json";
    archive::WebPack pack;
    std::string error;

    // The container first: a pack is only worth making from one that can be
    // carried without its cipher.
    std::vector<ContainerEntry> entries;
    archive::WebPackFile container{kContainerFile, {}};
    ContainerReport containerReport;
    if (!RebuildContainer(dataDir / kContainerFile, entries, container.bytes, containerReport, error))
        return Fail(error);
    pack.files.push_back(std::move(container));
    for (const char* name : kPlainFiles) {
        archive::WebPackFile file{name, {}};
        if (!ReadFile(dataDir / name, file.bytes)) return Fail("cannot read " + (dataDir / name).string());
        pack.files.push_back(std::move(file));
    }
    archive::WebPackFile music{kWebMusicFile, {}};
    DecodedAudio audio;
    if (!MusicAsVorbis(dataDir / kShowMusicFile, music.bytes, audio, error)) return Fail(error);
    pack.files.push_back(std::move(music));

    PictureCount pictures;
    AddPictures(entries, pack, pictures);
    entries.clear();
    int absentGlyphs = 0;
    if (!AddGlyphs(pack, absentGlyphs, error)) return Fail(error);

    const std::vector<uint8_t> bytes = archive::WriteWebPack(pack);
    // Checked before it is written: the pack must read back as it was made,
    // the pictures' rows unfiltered to the decoder's pixels.
    archive::WebPack check;
    if (!archive::ReadWebPack(bytes, check, error)) return Fail("the pack made does not read back: " + error);
    for (size_t i = 0; i < pack.pictures.size(); ++i)
        if (check.pictures[i].pixels != pack.pictures[i].pixels)
            return Fail("a picture of the pack made does not read back to its pixels");
    check = archive::WebPack{};
    std::vector<uint8_t> gz;
    if (!Gzip(bytes, gz, error)) return Fail(error);
    const std::string note = "{\"file\": " + JsonString(gzFile.filename().string()) +
                             ", \"size\": " + std::to_string(bytes.size()) +
                             ", \"compressedSize\": " + std::to_string(gz.size()) + "}\n";

    std::error_code ignored;
    if (outFile.has_parent_path()) fs::create_directories(outFile.parent_path(), ignored);
    // The note last: it describes the other two.
    if (!WriteWhole(outFile, bytes, error) || !WriteWhole(gzFile, gz, error) ||
        !WriteWhole(jsonFile, std::vector<uint8_t>(note.begin(), note.end()), error))
        return Fail(error);

    size_t fileBytes = 0, pictureBytes = 0;
    for (const archive::WebPackFile& f : pack.files) fileBytes += f.bytes.size();
    for (const archive::WebPackPicture& p : pack.pictures) pictureBytes += p.pixels.size();
    size_t glyphBytes = 4;
    for (const archive::WebPackGlyph& g : pack.glyphs) {
        std::vector<uint8_t> one;
        if (g.present) archive::WriteOutlineGlyph(g.glyph, one);
        glyphBytes += 1 + one.size();
    }
    const double seconds = static_cast<double>(audio.interleaved.size() / audio.channels) / audio.sampleRate;
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("container: %s rebuilt without the cipher, %d directories and %d files, %zu bytes (was %zu); "
                "%s\n",
                kContainerFile, containerReport.directories, containerReport.files, pack.files[0].bytes.size(),
                containerReport.originalBytes,
                containerReport.sameListing ? "same names, times and order"
                                            : "the same files, listed in another order or with other times");
    std::printf("files:    %zu entries, %zu bytes (%s: %d Hz, %d channels, %.3f s as Ogg Vorbis)\n",
                pack.files.size(), fileBytes, kWebMusicFile, audio.sampleRate, audio.channels, seconds);
    std::printf("pictures: %zu entries, %zu bytes of pixels (%d JPEGs in the container, %d repeated, %d undecodable)\n",
                pack.pictures.size(), pictureBytes, pictures.jpegs, pictures.duplicates, pictures.undecodable);
    std::printf("glyphs:   1 entry, %zu bytes (%zu codes, %d absent)\n", glyphBytes, pack.glyphs.size(),
                absentGlyphs);
    std::printf("total:    %zu bytes in %s\n", bytes.size(), outFile.string().c_str());
    std::printf("gzip:     %zu bytes in %s (%s: %s), %.1f s in all\n", gz.size(), gzFile.string().c_str(),
                jsonFile.filename().string().c_str(), note.substr(0, note.size() - 1).c_str(), took);
    return 0;
}
