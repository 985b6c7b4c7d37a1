// The show's models made from code: characters (.shd, frames, .3ds,
// vertex colours and their textures), the shared meshes (ball, twisting
// mesh, sky dome, clouds), the scene sets with their light maps, and the
// camera animations and paths.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "content/Pack.h"

namespace content {

// One group of files the pack makes on its own (a job of the pack).
struct ModelJob {
    std::string name;                   // the group's first file
    std::vector<PackFile> (*make)();
};
std::vector<ModelJob> ModelJobs();

// Every character file of the load manifest, as the show opens it.
std::vector<std::string> CharacterFiles();
// Every mesh (.3ds) the show loads outside the characters.
std::vector<std::string> SharedMeshFiles();
// The light-mapped scene sets: model and light-map file.
std::vector<std::array<std::string, 2>> SceneSetFiles();
// Every camera animation (.cam) and path (.pat) of the load manifest.
std::vector<std::string> CameraFiles();
std::vector<std::string> PathFiles();

}  // namespace content
