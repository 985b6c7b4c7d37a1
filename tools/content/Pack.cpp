/*
 * Lists the data set as independent jobs, runs the wanted ones on several threads and writes the
 * results to disk. BuildPack filters the job list, lets workers draw jobs from a shared counter,
 * then joins their files in job order. The container is made from those joined files, so it has to
 * wait for all workers. WritePack is a separate step that takes the finished list, so nothing
 * reaches the output folder while the pack is being built.
 */
#include "content/Pack.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "content/LauncherArt.h"
#include "content/Models.h"
#include "content/Music.h"
#include "content/PackContainer.h"
#include "content/Pictures.h"
#include "content/Worlds.h"
#include "textures/JpegWriter.h"

#ifndef MIRELUNE_FONT_DIR
#define MIRELUNE_FONT_DIR "/usr/share/fonts/truetype/liberation2"
#endif

namespace content {

namespace {

using Maker = std::function<std::vector<PackFile>(const Fonts&)>;

struct Job {
    std::string name;  // for --only matching: the first file's path
    Maker make;
};

// The path, painter and quality are captured by value because the returned maker runs long after
// this call has ended.
Maker Jpeg(const std::string& path, Image (*paint)(const Fonts&), int quality = 90) {
    return [path, paint, quality](const Fonts& fonts) {
        Image img = paint(fonts);
        std::vector<uint8_t> rgb = img.ToRgb8();
        return std::vector<PackFile>{{path, EncodeJpeg(img.Width(), img.Height(), 3, rgb.data(), quality)}};
    };
}

std::vector<Job> AllJobs() {
    std::vector<Job> jobs;
    // The music first: the soundtrack is the pack's longest job.
    for (const ModelJob& m : MusicJobs()) {
        // The lambda keeps its own copy of the maker, since m is out of scope by the time a worker
        // runs the job. The unused fonts argument makes it fit Maker.
        auto make = m.make;
        jobs.push_back({m.name, [make](const Fonts&) { return make(); }});
    }
    auto picture = [&](const std::string& path, Image (*paint)(const Fonts&), int quality = 90) {
        jobs.push_back({path, Jpeg(path, paint, quality)});
    };
    // The main texture table's pictures.
    picture("base/picts/screen.jpg", PaintVignette);
    picture("base/picts/girl.jpg", PaintGirl);
    picture("base/picts/calk.jpg", PaintGirlMask, 95);
    picture("base/texs/gus.jpg", PaintSpiritSkin);
    picture("base/texs/metaball.jpg", PaintMetaball);
    picture("base/texs/metaballnb.jpg", PaintMetaballGrey);
    picture("base/texs/god.jpg", PaintHeavenLight);
    picture("base/picts/angel.jpg", PaintAngel);
    picture("base/texs/tunnel1.jpg", PaintTunnelSky);
    picture("base/texs/tunnel2.jpg", PaintTunnelGlow);
    picture("base/picts/end.jpg", PaintEndWindow);
    picture("base/picts/tarnik.jpg", PaintSkyFigure);
    picture("base/picts/dracula.jpg", PaintCastle);
    picture("base/picts/quorvan.jpg", PaintLogo);
    picture("base/texs/room.jpg", PaintRoom);
    picture("base/picts/mirel.jpg", PaintTitle);
    // Console and fonts.
    picture("base/picts/console.jpg", PaintConsole);
    picture("base/font.jpg", PaintFontSurface);
    picture("base/texs/chose.jpg", PaintGlyphGlow);
    picture("base/police.jpg", PaintLetterSheet, 95);
    picture("base/policei.jpg", PaintLetterMask, 95);
    // The launcher's skin, toggles, icon and shape.
    jobs.push_back({"res/skin", MakeLauncherFiles});
    // Characters, meshes, scene sets, cameras and paths.
    for (const ModelJob& m : ModelJobs()) {
        auto make = m.make;
        jobs.push_back({m.name, [make](const Fonts&) { return make(); }});
    }
    // Terrain worlds and particle systems.
    for (const auto& list : {WorldJobs(), ParticleJobs()})
        for (const ModelJob& m : list) {
            auto make = m.make;
            jobs.push_back({m.name, [make](const Fonts&) { return make(); }});
        }
    return jobs;
}

// Matches a plain, case-sensitive substring of the job's name, and a match keeps everything the
// job makes: "gus.pst" also brings the hearts and the glow, which share that job.
bool Wanted(const Job& job, const PackOptions& options) {
    if (options.only.empty()) return true;
    for (const std::string& s : options.only)
        if (job.name.find(s) != std::string::npos) return true;
    return false;
}

}  // namespace

std::string DefaultFontDirectory() { return MIRELUNE_FONT_DIR; }

// The error code overload makes an unreadable folder count as a missing face instead of throwing.
// No default replaces an empty folder name here, unlike in BuildPack.
std::vector<std::string> MissingFonts(const std::string& fontDirectory) {
    std::vector<std::string> missing;
    for (const char* face : {kSansBold, kSerifBoldItalic, kSerifItalic}) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(std::filesystem::path(fontDirectory) / face, ec))
            missing.push_back(face);
    }
    return missing;
}

std::vector<PackFile> BuildPack(const PackOptions& options) {
    std::vector<Job> jobs;
    for (Job& job : AllJobs())
        if (Wanted(job, options)) jobs.push_back(std::move(job));
    Fonts fonts{options.fontDirectory.empty() ? DefaultFontDirectory() : options.fontDirectory};

    // Each job is pure: its own files from its own seeds, so running them on
    // several threads changes nothing but the time taken.
    std::vector<std::vector<PackFile>> results(jobs.size());
    std::atomic<size_t> next{0};
    auto worker = [&]() {
        // The atomic increment hands each index to one worker, and results already has its full
        // size, so no two threads write the same slot and no slot moves. A worker ends once its
        // index passes the last job.
        for (size_t i = next++; i < jobs.size(); i = next++) results[i] = jobs[i].make(fonts);
    };
    // No more threads than jobs, and at least one: 8 threads for 3 jobs gives 3, and an empty job
    // list gives 1.
    int threads = std::max(1, std::min(options.threads, static_cast<int>(jobs.size())));
    std::vector<std::thread> pool;
    // Counting starts at 1 because the calling thread works too.
    for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (std::thread& t : pool) t.join();

    // MakeContainerFiles sees what is gathered here, so with a filter it packs just the chosen
    // base files.
    std::vector<PackFile> files;
    for (auto& r : results)
        for (PackFile& f : r) files.push_back(std::move(f));
    // The data container packs the base tree made above, so it comes last.
    if (Wanted({kContainerFile, {}}, options))
        for (PackFile& f : MakeContainerFiles(files)) files.push_back(std::move(f));
    // Paths need to be unique for a fixed order, as std::sort may swap equal ones.
    std::sort(files.begin(), files.end(), [](const PackFile& a, const PackFile& b) { return a.path < b.path; });
    return files;
}

// Stops at the first failure and leaves the files written before it in place; error is set just
// when false is returned.
bool WritePack(const std::string& directory, const std::vector<PackFile>& files, std::string& error) {
    namespace fs = std::filesystem;
    for (const PackFile& f : files) {
        fs::path path = fs::path(directory) / f.path;
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        // The code is tested rather than the return value, which is also false when the folder
        // already exists.
        if (ec) {
            error = "cannot create " + path.parent_path().string() + ": " + ec.message();
            return false;
        }
        FILE* out = std::fopen(path.string().c_str(), "wb");
        if (!out) {
            error = "cannot write " + path.string();
            return false;
        }
        bool ok = std::fwrite(f.bytes.data(), 1, f.bytes.size(), out) == f.bytes.size();
        // Closing flushes buffered data, so a full disk may show up here first. fclose stands
        // before the && so that the file is closed even after a short write.
        ok = std::fclose(out) == 0 && ok;
        if (!ok) {
            error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}

}  // namespace content
