// A throw-away working directory holding the pictures the fonts and the
// console load ("base/font.jpg", "base/police.jpg", "base/policei.jpg",
// "base/texs/chose.jpg", "base/picts/console.jpg"), each one flat colour so
// that drawn pixels can be predicted. The process works inside it while the
// object lives.
#pragma once

#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "textures/JpegWriter.h"

struct FontPictureColours {
    std::array<uint8_t, 3> font{255, 255, 255};     // outline letters' surface
    std::array<uint8_t, 3> police{255, 255, 255};   // bitmap letters: light sheet
    std::array<uint8_t, 3> policei{0, 0, 0};        // bitmap letters: mask sheet
    std::array<uint8_t, 3> chose{0, 255, 0};
    std::array<uint8_t, 3> console{0, 0, 128};      // console background
};

class FontPictureDir {
public:
    // With `write` false the directory stays empty (every picture missing).
    explicit FontPictureDir(const FontPictureColours& colours = {}, bool write = true) {
        previous_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() /
               ("mirelune-fonts-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "base" / "texs");
        std::filesystem::create_directories(dir_ / "base" / "picts");
        if (write) {
            Flat("base/font.jpg", colours.font);
            Flat("base/police.jpg", colours.police);
            Flat("base/policei.jpg", colours.policei);
            Flat("base/texs/chose.jpg", colours.chose);
            Flat("base/picts/console.jpg", colours.console);
        }
        std::filesystem::current_path(dir_);
    }
    ~FontPictureDir() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(dir_, ignored);
    }
    FontPictureDir(const FontPictureDir&) = delete;
    FontPictureDir& operator=(const FontPictureDir&) = delete;

    const std::filesystem::path& Path() const { return dir_; }

    // Writes a 64 x 64 picture of one colour.
    void Flat(const std::string& relative, const std::array<uint8_t, 3>& rgb) const {
        std::vector<uint8_t> pixels(64 * 64 * 3);
        for (size_t i = 0; i < pixels.size(); i += 3) {
            pixels[i] = rgb[0];
            pixels[i + 1] = rgb[1];
            pixels[i + 2] = rgb[2];
        }
        WriteJpeg((dir_ / relative).string(), 64, 64, 3, pixels.data(), 95);
    }

private:
    static inline int counter_ = 0;
    std::filesystem::path previous_;
    std::filesystem::path dir_;
};
