/*
 * Sets up the place a fuzz target runs in and feeds it input files. EnterScratchFolder comes
 * first, since WriteFile resolves names against the working directory it sets; the folder's path
 * stays in g_scratch for the removal at exit. WriteFiles cuts the input with SplitFiles and hands
 * each part to WriteFile. On the GL side, a mark from TextureMark goes to DeleteTexturesSince once
 * the input is done.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "meshes/Mdk.h"
#include "platform/Platform.h"
#include "support/GLTestContext.h"

namespace fs = std::filesystem;

// The show ends the process here; a fuzz target goes on with its next input.
// This definition takes the place of the engine's own at link time.
void EndRunAfterMessage() { throw fuzz::EndOfRun{}; }

namespace fuzz {

namespace {

std::string g_scratch;

void RemoveScratch() {
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing inside an exit handler, which
    // would terminate the process.
    if (!g_scratch.empty()) fs::remove_all(g_scratch, error);
}

}  // namespace

std::vector<std::string_view> SplitFiles(const uint8_t* data, size_t size, size_t count) {
    std::vector<std::string_view> files(count);
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (size_t i = 0; i < count; ++i) {
        // The last slot skips the search, so with count 2 an input of A, B and C gives A, then B
        // and C still joined. The views point into data and hold only as long as it does.
        const size_t end = i + 1 == count ? std::string_view::npos : rest.find(kFileSeparator);
        if (end == std::string_view::npos) {
            files[i] = rest;
            break;
        }
        files[i] = rest.substr(0, end);
        rest.remove_prefix(end + kFileSeparator.size());
    }
    return files;
}

std::vector<std::string_view> WriteFiles(const uint8_t* data, size_t size,
                                         std::initializer_list<const char*> names) {
    const std::vector<std::string_view> files = SplitFiles(data, size, names.size());
    size_t i = 0;
    for (const char* name : names) WriteFile(name, files[i++]);
    return files;
}

void EnterScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/mirelune-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    g_scratch = pattern;
    fs::current_path(g_scratch);
    std::atexit(RemoveScratch);
    platform::SetInteractiveMessages(false);
}

void WriteFile(const std::string& path, std::string_view bytes) {
    const fs::path p(path);
    std::error_code error;
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), error);
    // Truncation drops the bytes of the previous input, and an empty part still leaves a file of
    // zero length.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void EnsureGL() {
    if (!EnsureGLTestContext()) {
        std::fprintf(stderr, "fuzz: no offscreen GL context\n");
        std::abort();
    }
}

}  // namespace fuzz

#include "display/SceneClock.h"
#include "meshes/Mesh.h"
#include "platform/GL.h"
#include "textures/SharedPictures.h"

namespace fuzz {

unsigned TextureMark() {
    GLuint name = 0;
    glGenTextures(1, &name);
    glDeleteTextures(1, &name);
    return name;
}

void DeleteTexturesSince(unsigned mark) {
    const GLuint end = TextureMark();
    std::vector<GLuint> names;
    // The mark's own name is already deleted, and glDeleteTextures ignores such names. With mark 7
    // and two textures made since, end is 10 and names 7 to 9 go.
    for (GLuint name = mark; name < end; ++name) names.push_back(name);
    if (!names.empty()) glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
    ForgetSharedPictures();  // the next input's files are new, under the same names
}

void AnimateAndDraw(Mesh& mesh) {
    SceneClock clock;
    clock.duration = 10.0f;
    const CVector at(0.0f, 0.0f, -50.0f);
    const CVector turn(10.0f, 20.0f, 0.0f);
    for (float t : {0.0f, 3.7f, 10.0f}) {
        clock.elapsed = t;
        mesh.Animate(&clock);
        mesh.Draw(at, turn);
        mesh.DrawFogged(at, turn, 5.0f);
        mesh.DrawLit(at, turn);
    }
    // Waits for the drawing, so that a fault in it shows during this input.
    glFinish();
}

}  // namespace fuzz
