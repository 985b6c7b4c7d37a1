// mirelune-data: writes the show's stand-in data set (the base tree the
// loaders read and the launcher's resources) into a folder.
//
//   mirelune-data --out DIR [--fonts DIR] [--threads N] [--only TEXT]...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "content/Pack.h"

int main(int argc, char** argv) {
    content::PackOptions options;
    // hardware_concurrency returns 0 when the count is unknown, so the floor of 1 keeps a usable
    // default.
    options.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::string out;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the argument after the current option and moves `i` past it, so the loop doesn't
        // read it as an option too. An option at the end of the line has no value, which ends the
        // program with status 2, the code for usage errors.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "mirelune-data: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--out") {
            out = value();
        } else if (arg == "--fonts") {
            options.fontDirectory = value();
        } else if (arg == "--threads") {
            options.threads = std::atoi(value().c_str());
        } else if (arg == "--only") {
            options.only.push_back(value());
        } else if (arg == "--quiet") {
            quiet = true;
        } else {
            std::fprintf(stderr,
                         "usage: mirelune-data --out DIR [--fonts DIR] [--threads N] [--only TEXT]... "
                         "[--quiet]\n");
            return 2;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "mirelune-data: --out DIR is required\n");
        return 2;
    }
    if (options.fontDirectory.empty()) options.fontDirectory = content::DefaultFontDirectory();
    // Fonts are checked before anything is built, and the missing ones are listed together, so one
    // run names them all. Status 1 sets this apart from a usage error.
    std::vector<std::string> missing = content::MissingFonts(options.fontDirectory);
    if (!missing.empty()) {
        for (const std::string& face : missing)
            std::fprintf(stderr, "mirelune-data: font %s not found in %s\n", face.c_str(),
                         options.fontDirectory.c_str());
        return 1;
    }
    // The time covers both building and writing; a steady clock isn't moved by changes to the
    // system time.
    auto start = std::chrono::steady_clock::now();
    std::vector<content::PackFile> files = content::BuildPack(options);
    std::string error;
    if (!content::WritePack(out, files, error)) {
        std::fprintf(stderr, "mirelune-data: %s\n", error.c_str());
        return 1;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // --quiet drops this line alone; errors still go to stderr.
    if (!quiet) std::printf("mirelune-data: %zu files written to %s in %.1f s\n", files.size(), out.c_str(), seconds);
    return 0;
}
