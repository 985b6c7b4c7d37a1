/*
 * Gathers the generator's model jobs into one list and names the model, camera and path files as
 * relative paths. The file lists are literals, not derived from the jobs, so the two have to be
 * kept in step by hand.
 */
#include "content/ModelCharacters.h"

namespace content {

std::vector<ModelJob> ModelJobs() {
    std::vector<ModelJob> jobs;
    // The result runs characters, props, cameras, sets, and each group keeps its own order.
    // Elements of a braced list are const, so the jobs are copied, not moved.
    for (auto list : {models::CharacterJobs(), models::PropJobs(), models::CameraJobs(), models::SetJobs()})
        jobs.insert(jobs.end(), list.begin(), list.end());
    return jobs;
}

std::vector<std::string> CharacterFiles() {
    return {"base/girl/girl_foret.shd", "base/girl/girl_down.shd", "base/girl/girl_tombe.shd",
            "base/man/nman.shd",        "base/man/wman.shd",       "base/man/dman.shd",
            "base/slow/sgirl.shd",      "base/slow/sman.shd",      "base/slow/sdgirl.shd",
            "base/head/head.shd",       "base/man/mfly.shd",       "base/man/pman.shd",
            "base/gus/gus.shd",         "base/acour/agirl.shd",    "base/acour/aman.shd",
            "base/acour/egirl.shd",     "base/acour/eman.shd"};
}

std::vector<std::string> SharedMeshFiles() {
    return {"base/meshes/ball.3ds", "base/meshes/deform.3ds", "base/meshes/sky.3ds", "base/meshes/cloud.3ds"};
}

// The order inside a pair matters: the .3ds is at index 0 and its .zub at index 1.
std::vector<std::array<std::string, 2>> SceneSetFiles() {
    return {{"base/death/death.3ds", "base/death/death8.zub"},
            {"base/grot/grot.3ds", "base/grot/grot8.zub"},
            {"base/pleur/pleur.3ds", "base/pleur/pleur8.zub"}};
}

std::vector<std::string> CameraFiles() {
    return {"base/foret/foret.cam", "base/death/death.cam",   "base/grot/grot.cam", "base/pleur/pleur.cam",
            "base/slow/slow.cam",   "base/paradi/paradi.cam", "base/world/world.cam"};
}

std::vector<std::string> PathFiles() {
    return {"base/foret/girl.pat", "base/title/title.pat", "base/man/wman.pat",
            "base/man/dman.pat",   "base/world/girl.pat",  "base/world/end.pat"};
}

}  // namespace content
