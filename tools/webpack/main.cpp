// mirelune_webpack: makes the browser build's data pack (archive/WebPack.h)
// from a data folder, with the engine's own decoders, so that the browser
// draws the pictures and letters the desktop program draws.
//
//   mirelune_webpack DATA_DIR OUT_FILE
//
// The pack holds mirel.mrv, mirel.cfg and mirel_lune.ogg as they are, the
// show's music.wma re-encoded as Ogg Vorbis ("music.ogg"), every JPEG of the
// container decoded, and the outline font's glyphs.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "archive/RarArchive.h"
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
// Carried over unchanged: the container, its settings, the launcher's loop.
constexpr const char* kPlainFiles[] = {"mirel.mrv", "mirel.cfg", "mirel_lune.ogg"};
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
// The container's pictures, read in memory as the show unpacks them.

struct PictureCount {
    int jpegs = 0;
    int duplicates = 0;
    int undecodable = 0;
};

bool AddPictures(const fs::path& container, archive::WebPack& pack, PictureCount& count,
                 std::string& error) {
    const ContainerSettings settings = LoadContainerSettings(container.string());
    std::vector<uint8_t> bytes;
    if (!ReadFile(container, bytes)) {
        error = "cannot read " + container.string();
        return false;
    }
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(b - settings.scramble);
    archive::RarArchive rar;
    if (!rar.OpenBytes(std::move(bytes))) {
        error = container.string() + " is not a container these settings open";
        return false;
    }
    if (!rar.Damage().empty()) {
        error = container.string() + " is damaged: " + rar.Damage();
        return false;
    }
    std::set<uint64_t> seen;
    for (const archive::RarEntry& entry : rar.Entries()) {
        // The entries the show would write out, and of those the pictures.
        if (SafeEntryPath(entry.name).empty() || entry.attributes == kDirectoryAttributes) continue;
        std::string why;
        const auto data = rar.Extract(entry, settings.password, &why);
        if (!data) {
            error = "cannot unpack " + entry.name + ": " + why;
            return false;
        }
        // A JPEG by its content, whatever its name: the show reads some
        // pictures from files without an extension.
        if (!IsJpeg(*data)) continue;
        ++count.jpegs;
        const uint64_t hash = archive::PictureHash(data->data(), data->size());
        if (!seen.insert(hash).second) {
            ++count.duplicates;
            continue;
        }
        std::unique_ptr<RgbImage> image = DecodeJpegBytes(data->data(), data->size());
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
    return true;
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mirelune_webpack DATA_DIR OUT_FILE\n");
        return 2;
    }
    av_log_set_level(AV_LOG_ERROR);
    const fs::path dataDir = argv[1];
    const fs::path outFile = argv[2];
    archive::WebPack pack;
    std::string error;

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
    if (!AddPictures(dataDir / kContainerFile, pack, pictures, error)) return Fail(error);
    int absentGlyphs = 0;
    if (!AddGlyphs(pack, absentGlyphs, error)) return Fail(error);

    const std::vector<uint8_t> bytes = archive::WriteWebPack(pack);
    // Checked before it is written: the pack must read back as it was made.
    archive::WebPack check;
    if (!archive::ReadWebPack(bytes, check, error)) return Fail("the pack made does not read back: " + error);

    std::error_code ignored;
    if (outFile.has_parent_path()) fs::create_directories(outFile.parent_path(), ignored);
    const fs::path partial = outFile.string() + ".part";
    if (!WriteFile(partial, bytes)) {
        fs::remove(partial, ignored);
        return Fail("cannot write " + partial.string());
    }
    fs::rename(partial, outFile, ignored);
    if (ignored) return Fail("cannot write " + outFile.string());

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
    std::printf("files:    %zu entries, %zu bytes (%s: %d Hz, %d channels, %.3f s as Ogg Vorbis)\n",
                pack.files.size(), fileBytes, kWebMusicFile, audio.sampleRate, audio.channels, seconds);
    std::printf("pictures: %zu entries, %zu bytes of pixels (%d JPEGs in the container, %d repeated, %d undecodable)\n",
                pack.pictures.size(), pictureBytes, pictures.jpegs, pictures.duplicates, pictures.undecodable);
    std::printf("glyphs:   1 entry, %zu bytes (%zu codes, %d absent)\n", glyphBytes, pack.glyphs.size(),
                absentGlyphs);
    std::printf("total:    %zu bytes in %s\n", bytes.size(), outFile.string().c_str());
    return 0;
}
