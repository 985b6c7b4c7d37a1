// What the fuzz targets share: a scratch folder to write their input files
// into, the split of one input into several files, the offscreen GL context
// for the readers that make textures, and loads that would end the run
// turned into an exception the target catches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Between two files of one input. The seed corpora are their files joined
// with it, and each target's dictionary holds it, so mutations keep the
// split and also move, merge and drop files.
constexpr std::string_view kFileSeparator = "\n--next-file--\n";

// Up to `count` files from one input; files the input does not hold are
// empty. The last file takes the rest of the input, separators included.
std::vector<std::string_view> SplitFiles(const uint8_t* data, size_t size, size_t count);

// Splits one input into as many files as there are names and writes each
// under its name (WriteFile); returns the files' bytes in the same order.
std::vector<std::string_view> WriteFiles(const uint8_t* data, size_t size,
                                         std::initializer_list<const char*> names);

// Makes a private folder under $TMPDIR and makes it the working directory
// (the readers take paths relative to it, as they take "base/..." in the
// show). Removes it at exit. Messages go to stderr alone from then on: no
// message box is tried, as in a headless run. Call from
// LLVMFuzzerInitialize.
void EnterScratchFolder();

// Writes bytes to `path` (relative to the scratch folder), making its
// parent folders.
void WriteFile(const std::string& path, std::string_view bytes);

// The offscreen GL context (SDL's offscreen driver, Mesa), made once.
// Aborts when none can be had: the GL targets mean nothing without one.
void EnsureGL();

// Thrown where the show ends the run after a load failure's message.
struct EndOfRun {};

}  // namespace fuzz

class Mesh;

namespace fuzz {

// The show keeps its textures for the whole run and never deletes them; a
// fuzz target loads thousands of models and worlds, and a load that fails
// half-way leaves no object to find its textures by. Mesa hands out every
// texture name once, in increasing order, so the textures one input made
// are the names between a mark taken before it and the next free name.
// TextureMark is that next free name; DeleteTexturesSince deletes every
// name from the mark up to the next free one.
unsigned TextureMark();
void DeleteTexturesSince(unsigned mark);

// Animates and draws a mesh every way the scenes do, at a few clock times.
void AnimateAndDraw(Mesh& mesh);

}  // namespace fuzz
