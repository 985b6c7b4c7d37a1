// mirelune-meshbench: loads every shared mesh and character of the data set
// on an offscreen GL window, then morphs and draws each one a few hundred
// times, and reports the load time and the time per draw.
//
//   mirelune-meshbench [--data DIR] [--draws N] [--png DIR] [--distance D]
//
// Without --data the models are generated first into a temporary folder.
// With --png one picture of each character, drawn mid-animation the way the
// scenes turn it (rotation 90, 0, heading), is written into DIR.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/Models.h"
#include "content/Pack.h"
#include "display/GLWindow.h"
#include "display/SceneClock.h"
#include "launcher/DemoSettings.h"
#include "launcher/EngineDefaults.h"
#include "meshes/Mdk.h"
#include "meshes/Mesh.h"
#include "paths/CCamera.h"
#include "platform/GL.h"
#include "platform/Platform.h"

namespace {

using Clock = std::chrono::steady_clock;
// Seconds on a steady clock, which changes to the system time do not disturb. Callers multiply by
// 1e3 to print milliseconds.
double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Decides the exit status: a single message makes the whole run return 1.
int g_messages = 0;
void CountMessage(const char* caption, const char* text) {
    ++g_messages;
    std::fprintf(stderr, "message: %s: %s\n", caption, text);
}

// Puts the eye at (0, height, distance), looking at (0, lookY, 0) with y up. The 4:3 aspect
// matches the 640 by 480 window. The modelview matrix is left current, so the draws that follow
// build on this view.
void Camera(float distance, float height, float lookY) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 640.0 / 480.0, 1.0, 4000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, height, distance, 0, lookY, 0, 0, 1, 0);
}

// Heading of the scenes' rule for a character travelling toward +x.
float HeadingTowardPlusX(const std::string& shd) {
    // Matches anywhere in the path, folder names included.
    if (shd.find("wman") != std::string::npos || shd.find("dman") != std::string::npos) return -90.0f;
    return 270.0f;
}

}  // namespace

// Returns 2 for wrong usage, 1 when the setup fails or a message was counted, and 0 otherwise. The
// stages share one GL window: plain meshes, light-mapped sets, characters, then the couples if
// pictures are wanted.
int main(int argc, char** argv) {
    std::string data, png;
    int draws = 300;
    float distance = 70;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option that lacks its value fails this kind of test and ends in the usage branch.
        if (a == "--data" && i + 1 < argc) data = argv[++i];
        else if (a == "--draws" && i + 1 < argc) draws = std::atoi(argv[++i]);
        else if (a == "--png" && i + 1 < argc) png = argv[++i];
        else if (a == "--distance" && i + 1 < argc) distance = static_cast<float>(std::atof(argv[++i]));
        else {
            std::fprintf(stderr, "usage: mirelune-meshbench [--data DIR] [--draws N] [--png DIR] [--distance D]\n");
            return 2;
        }
    }
    namespace fs = std::filesystem;
    // Stays empty with --data, so the cleanup at the end removes only a folder generated here.
    fs::path made;
    if (data.empty()) {
        auto t0 = Clock::now();
        content::PackOptions options;
        // Limits the pack to the model jobs, so the rest of the data set is not asked for.
        for (const content::ModelJob& job : content::ModelJobs()) options.only.push_back(job.name);
        // The characters borrow a few pictures of the main set.
        for (const char* p : {"texs/gus.jpg", "texs/metaball.jpg", "texs/tunnel2.jpg", "texs/chose.jpg", "texs/god.jpg"})
            options.only.push_back(p);
        // The process id keeps runs at the same time out of each other's folder.
        made = fs::temp_directory_path() / ("mirelune-meshbench-" + std::to_string(getpid()));
        std::string error;
        if (!content::WritePack(made.string(), content::BuildPack(options), error)) {
            std::fprintf(stderr, "mirelune-meshbench: %s\n", error.c_str());
            return 1;
        }
        std::printf("generated the models in %.2f s\n", Since(t0));
        data = made.string();
    }
    // The picture folder is made absolute before the working directory changes; a relative --png
    // would otherwise end up inside the data folder.
    if (!png.empty()) fs::create_directories(fs::absolute(png));
    png = png.empty() ? png : fs::absolute(png).string();
    // Meshes and characters are named by relative paths such as "base/slow/sgirl.shd", so the data
    // folder has to be the current one.
    fs::current_path(data);

    // The 0 keeps a driver already set in the environment. This has to precede InitVideo.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    platform::SetInteractiveMessages(false);
    // Installed before the video starts, so that messages from the window setup and the loading
    // count too.
    platform::SetMessageObserver(CountMessage);
    if (!platform::InitVideo(true)) return 1;
    DemoSettings = DemoSettingsRecord{};
    // The size must agree with the window below and with the 640 by 480 pixel reads further down.
    DemoSettings.width = 640;
    DemoSettings.height = 480;
    DemoSettings.colorBits = 32;
    DemoSettings.fullscreen = false;
    if (!CreateGLWindow("Demo", 640, 480, false)) return 1;
    InitGL();
    TexturePrefix = " ";

    std::printf("%-26s %8s %8s %8s %12s\n", "file", "vertices", "faces", "load ms", "draw ms");
    double totalLoad = 0;
    for (const std::string& path : content::SharedMeshFiles()) {
        auto t0 = Clock::now();
        Mesh mesh;
        mesh.Load(path.c_str());
        double load = Since(t0);
        totalLoad += load;
        int vertices = 0;
        for (const MeshObject& o : mesh.objects) vertices += o.vertexCount;
        Camera(150, 0, 0);
        // Waits for GL work still queued from loading, so that it is not charged to the draws. The
        // second glFinish makes the timer include the work the draws themselves queued.
        glFinish();
        auto t1 = Clock::now();
        // The second vector changes with each draw, so the same view is not repeated.
        for (int k = 0; k < draws; ++k) mesh.Draw(CVector(), CVector(static_cast<float>(k), 0, 0));
        glFinish();
        // Seconds become milliseconds per draw: 0.6 s over 300 draws prints 2.000.
        std::printf("%-26s %8d %8d %8.2f %12.3f\n", path.c_str(), vertices, mesh.faceTotal, load * 1e3,
                    Since(t1) * 1e3 / draws);
    }
    for (const auto& set : content::SceneSetFiles()) {
        auto t0 = Clock::now();
        Mesh mesh;
        mesh.Load(set[0].c_str());
        // Each set pairs a mesh file, set[0], with its light maps, set[1]; the load time covers
        // both.
        mesh.LoadLightMaps(set[1].c_str());
        double load = Since(t0);
        totalLoad += load;
        int vertices = 0;
        for (const MeshObject& o : mesh.objects) vertices += o.vertexCount;
        Camera(set[0].find("pleur") != std::string::npos ? 6.0f : 300.0f, 0, 0);
        glFinish();
        auto t1 = Clock::now();
        // Sets get a tenth of the draws but at least one: 300 gives 30, and 5 gives 1 rather than
        // a division by zero below.
        const int n = std::max(1, draws / 10);
        for (int k = 0; k < n; ++k) mesh.DrawLit(CVector(), CVector());
        glFinish();
        std::printf("%-26s %8d %8d %8.2f %12.3f\n", set[0].c_str(), vertices, mesh.faceTotal, load * 1e3,
                    Since(t1) * 1e3 / n);
        if (!png.empty()) {
            // The set through its own camera animation, a few seconds in.
            const std::string stem = fs::path(set[0]).stem().string();
            CCamera camera;
            // The stem names both folder and file: "pleur" gives "base/pleur/pleur.cam".
            camera.LoadCamAnim(("base/" + stem + "/" + stem + ".cam").c_str());
            SceneClock clock;
            clock.duration = 1e6f;
            camera.clock = &clock;
            for (float at : {2.0f, 12.0f, 25.0f}) {
                // Time is set by hand, and before Animate, which works from the clock the camera
                // points to. The pictures therefore show chosen moments, however long the loading
                // took.
                clock.elapsed = at;
                camera.Animate();
                glClearColor(0, 0, 0, 1);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                glMatrixMode(GL_PROJECTION);
                glLoadIdentity();
                gluPerspective(45.0, 640.0 / 480.0, stem == "pleur" ? 1.0 : 2.0, stem == "pleur" ? 4096.0 : 1000.0);
                glMatrixMode(GL_MODELVIEW);
                glLoadIdentity();
                // Comes after glLoadIdentity, so the view of the previous picture does not add to
                // this one.
                camera.Look();
                mesh.DrawLit(CVector(), CVector());
                glFinish();
                // Four bytes per pixel make rows of 2560 bytes, a multiple of GL's default pack
                // alignment of 4, so no padding is needed.
                std::vector<uint8_t> pixels(640 * 480 * 4);
                glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
                // The time is cut to whole seconds for the name, as in "pleur_12.png".
                platform::SavePng(png + "/" + stem + "_" + std::to_string(static_cast<int>(at)) + ".png", 640, 480,
                                  pixels.data());
            }
        }
    }
    for (const std::string& path : content::CharacterFiles()) {
        auto t0 = Clock::now();
        auto mdk = std::make_unique<Mdk>(path.c_str());
        double load = Since(t0);
        totalLoad += load;
        SceneClock clock;
        clock.duration = 1e6f;
        const bool fly = path.find("mfly") != std::string::npos;
        const bool head = path.find("head") != std::string::npos;
        // Heads are viewed from 30 units whatever --distance says; the option moves the camera for
        // the other characters.
        Camera(head ? 30.0f : distance, head ? 4.0f : 16.0f, head ? 0.0f : 11.0f);
        glFinish();
        auto t1 = Clock::now();
        for (int k = 0; k < draws; ++k) {
            // Each draw moves the animation on by 13 ms, so 300 draws run through about 3.9 s of
            // poses instead of repeating one.
            clock.elapsed = k * 0.013f;
            mdk->DrawLit(0, 0, 0, 90, 0, HeadingTowardPlusX(path), &clock);
        }
        glFinish();
        double draw = Since(t1);
        // Morphing alone.
        auto t2 = Clock::now();
        // Blends each frame halfway with the next, wrapping at the end: with 10 frames, k = 9
        // mixes frames 9 and 0.
        for (int k = 0; k < draws; ++k) mdk->Morph(k % mdk->frameCount, (k + 1) % mdk->frameCount, 0.5f);
        double morph = Since(t2);
        std::printf("%-26s %8d %8d %8.2f %12.3f  (morph %.3f ms)\n", path.c_str(), mdk->vertexCount,
                    mdk->mesh.faceTotal, load * 1e3, draw * 1e3 / draws, morph * 1e3 / draws);
        if (!png.empty()) {
            glClearColor(0.35f, 0.4f, 0.5f, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glColor3f(1, 1, 1);
            // The middle of the animation: 30 frames at 15 per second last 2 s, so the pose at 1 s
            // is drawn.
            clock.elapsed = mdk->frameCount / mdk->fps * 0.5f;
            if (fly) {
                // Replaces the timing camera, which the other characters keep for their picture.
                Camera(70, 30, 0);
            }
            mdk->DrawLit(0, 0, 0, 90, 0, HeadingTowardPlusX(path), &clock);
            glFinish();
            std::vector<uint8_t> pixels(640 * 480 * 4);
            glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            std::string name = fs::path(path).stem().string();
            platform::SavePng(png + "/" + name + ".png", 640, 480, pixels.data());
        }
    }
    // The couples, drawn together as their scenes place them.
    if (!png.empty()) {
        struct Pair {
            const char* a;
            const char* b;
            float heading;
            float time;
            const char* name;
        };
        const Pair pairs[] = {{"base/slow/sgirl.shd", "base/slow/sman.shd", -60.9f, 3.0f, "pair_slow"},
                              {"base/acour/agirl.shd", "base/acour/aman.shd", 0.0f, 1.6f, "pair_embrace"},
                              {"base/acour/egirl.shd", "base/acour/eman.shd", 270.0f, 0.5f, "pair_walk"}};
        for (const Pair& p : pairs) {
            Mdk a(p.a), b(p.b);
            SceneClock clock;
            clock.duration = 1e6f;
            clock.elapsed = p.time;
            glClearColor(0.35f, 0.4f, 0.5f, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            Camera(60, 16, 11);
            // Both get the same origin, heading and time. Nothing here sets one apart from the
            // other, so their spacing has to come from the models.
            a.DrawLit(0, 0, 0, 90, 0, p.heading, &clock);
            b.DrawLit(0, 0, 0, 90, 0, p.heading, &clock);
            glFinish();
            std::vector<uint8_t> pixels(640 * 480 * 4);
            glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            platform::SavePng(png + "/" + p.name + ".png", 640, 480, pixels.data());
        }
    }
    std::printf("total load %.1f ms, %d messages\n", totalLoad * 1e3, g_messages);
    DestroyGLWindow();
    if (!made.empty()) {
        std::error_code ec;
        // The current directory is still the generated folder, so leave it before removing it. The
        // error code keeps a failed cleanup from throwing or changing the result.
        fs::current_path("/", ec);
        fs::remove_all(made, ec);
    }
    return g_messages == 0 ? 0 : 1;
}
