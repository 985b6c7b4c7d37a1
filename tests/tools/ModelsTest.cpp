// The generated models: every character, mesh, camera animation and path of
// the show loads through the engine without a message, their timelines
// cover what the scenes read, held animations land on their last frame and
// loops close, and the characters draw upright and face their way.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "content/Models.h"
#include "content/Pack.h"
#include "display/SceneClock.h"
#include "launcher/EngineDefaults.h"
#include "meshes/Mdk.h"
#include "meshes/Mesh.h"
#include "paths/CCamera.h"
#include "paths/Path.h"
#include "platform/GL.h"
#include "platform/Platform.h"
#include "support/GLTestContext.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// The model files and the few main pictures they borrow, written once per
// test process into a private folder.
const fs::path& ModelFolder() {
    // The lambda runs once, on the first call, and later calls return the same path. The tests
    // that fork a child call this first in the parent, so the child inherits a finished folder and
    // the parent keeps the duty of removing it.
    static fs::path dir = [] {
        content::PackOptions options;
        for (const content::ModelJob& job : content::ModelJobs()) options.only.push_back(job.name);
        for (const char* p : {"texs/gus.jpg", "texs/metaball.jpg", "texs/tunnel2.jpg", "texs/chose.jpg", "texs/god.jpg"})
            options.only.push_back(p);
        // Removed when the test process ends (the loads' child processes
        // leave through _Exit and never remove it).
        static testsupport::TempDir folder("models-test");
        std::string error;
        // A failed write is recorded as a test failure but does not stop here: the path is still
        // returned, and the loads that follow then fail on their own.
        if (!content::WritePack(folder.Path(), content::BuildPack(options), error)) ADD_FAILURE() << error;
        return folder.Root();
    }();
    return dir;
}

// Filled by Record and read by Finish. A child process has its own copy, so its messages reach the
// parent only through the exit code and stderr.
std::vector<std::string> g_messages;
void Record(const char* caption, const char* text) {
    g_messages.push_back(std::string(caption) + ": " + text);
    std::fprintf(stderr, "message: %s: %s\n", caption, text);
}

// Loading a character ends the process on failure, so the loads run in a
// child that reports success by its own exit code.
constexpr int kAllLoaded = 7;
// A single recorded message turns the result into a failure even when ok is true. The unusual
// success code keeps an exit with 0 from somewhere inside a load from passing as success.
[[noreturn]] void Finish(bool ok) { std::_Exit(ok && g_messages.empty() ? kAllLoaded : 1); }

// The content lists hold paths relative to the pack's root, such as "base/...", so the working
// directory has to be that root before anything loads. The observer must also be in place by then,
// or early messages would go uncounted.
void EnterModelFolder() {
    fs::current_path(ModelFolder());
    platform::SetInteractiveMessages(false);
    platform::SetMessageObserver(Record);
    TexturePrefix = " ";
}

// The tear drops probe the face along z at x -1.25..0, y -2..0 and are only
// drawn where a probe meets a front face of the "he..." object inside
// x -1.7..0.5, y below 0.5.
bool TearsFindTheFace(const Mesh& mesh) {
    // The first object whose name starts with "he" is the one probed; later matches are ignored.
    const MeshObject* head = nullptr;
    for (const MeshObject& o : mesh.objects)
        if (std::strncmp(o.name, "he", 2) == 0) {
            head = &o;
            break;
        }
    if (!head) return false;
    // The grid steps by about a tenth of the probed area: x runs -1.24, -1.116, -0.992 and so on,
    // y runs -1.99, -1.791 and so on.
    for (float x = -1.24f; x <= 0.0f; x += 0.124f)
        for (float y = -1.99f; y < 0.0f; y += 0.199f) {
            // The segment runs parallel to z and is far longer than the face is deep, so only x
            // and y decide which triangle it meets.
            CVector seg[2] = {CVector(x, y, 1000), CVector(x, y, -1000)};
            bool hit = false;
            for (const MeshFace& f : head->faces) {
                CVector t[3] = {head->vertices[f.a], head->vertices[f.b], head->vertices[f.c]};
                bool considered = true;
                // All three corners must lie within the limits. A triangle with one corner at x
                // 0.6 is skipped even if the rest of it covers the probe.
                for (const CVector& v : t) considered = considered && v.z > 0 && v.x < 0.5f && v.x > -1.7f && v.y < 0.5f;
                if (considered && SegmentHitsPolygon(t, seg, 3)) {
                    hit = true;
                    break;
                }
            }
            if (!hit) {
                std::fprintf(stderr, "no face under the tear at %f %f\n", x, y);
                return false;
            }
        }
    return true;
}

// Runs in the child process and leaves through Finish. Failures collect in ok instead of ending
// the run, so one pass reports on every file it can reach.
void LoadEverything() {
    EnterModelFolder();
    if (!EnsureGLTestContext()) Finish(false);
    bool ok = true;
    for (const std::string& path : content::SharedMeshFiles()) {
        Mesh mesh;
        // ok stands last in the chain so that an earlier failure does not short-circuit the load:
        // each file is still read and its messages still recorded.
        ok = mesh.Load(path.c_str()) && mesh.objectCount > 0 && ok;
        if (path.find("ball") != std::string::npos) ok = mesh.materialCount == 1 && ok;  // the drops' texture
    }
    for (const auto& set : content::SceneSetFiles()) {
        Mesh mesh;
        ok = mesh.Load(set[0].c_str()) && mesh.LoadLightMaps(set[1].c_str()) && ok;
        // A light map file can load and yet attach to nothing, so at least one face has to carry a
        // light map.
        int mapped = 0;
        for (const MeshObject& o : mesh.objects)
            for (const MeshFace& f : o.faces) mapped += f.hasLightMap;
        ok = mapped > 0 && ok;
        if (set[0].find("pleur") != std::string::npos) ok = TearsFindTheFace(mesh) && ok;
    }
    for (const std::string& path : content::CharacterFiles()) {
        Mdk mdk(path.c_str());
        int total = 0;
        // Only triangle objects count toward the total, which must equal the character's own
        // vertex count exactly; objects of other types are left out.
        for (const MeshObject& o : mdk.mesh.objects) total += o.type == kMeshObjectTriangles ? o.vertexCount : 0;
        if (mdk.frameCount < 2 || total != mdk.vertexCount || mdk.mesh.materialCount < 1) {
            std::fprintf(stderr, "%s: %d frames, %d/%d vertices\n", path.c_str(), mdk.frameCount, total,
                         mdk.vertexCount);
            ok = false;
        }
    }
    for (const std::string& path : content::CameraFiles()) {
        CCamera camera;
        ok = camera.LoadCamAnim(path.c_str()) && camera.segmentCount > 0 && ok;
        // The timeline test keeps the camera between the second key and the one before the last.
        // With five keys, that leaves the two spans from key 1 to key 3.
        for (const CamPath& c : camera.camPaths) ok = c.keyCount >= 5 && ok;
    }
    for (const std::string& path : content::PathFiles()) {
        Path p;
        ok = p.Load(path.c_str()) && p.pointCount >= 5 && ok;
    }
    Finish(ok);
}

TEST(ModelsPack, EveryModelFileOfTheShowLoadsWithoutAMessage) {
    // Builds the folder in the parent before the fork. Built first in the child, it would be left
    // behind, since _Exit skips the static destructor that removes it.
    ASSERT_FALSE(ModelFolder().empty());
    // The empty pattern accepts whatever the child prints; the exit code alone decides.
    EXPECT_EXIT(LoadEverything(), testing::ExitedWithCode(kAllLoaded), "");
}

TEST(ModelsPack, EveryFileIsMadeAndHairPicturesSitWhereTheReaderLooks) {
    // Every path the show opens is made, and the hair pictures sit where
    // the reader's "hair" rule looks for them.
    std::set<std::string> paths;
    // Paths are made relative and written with forward slashes so that they compare equal to the
    // entries of the content lists.
    for (const auto& e : fs::recursive_directory_iterator(ModelFolder()))
        if (e.is_regular_file()) paths.insert(fs::relative(e.path(), ModelFolder()).generic_string());
    for (const auto& list : {content::CharacterFiles(), content::SharedMeshFiles(), content::CameraFiles(),
                             content::PathFiles()})
        for (const std::string& p : list) EXPECT_EQ(paths.count(p), 1u) << p;
    EXPECT_EQ(paths.count("base/girl/hair"), 1u);
    EXPECT_EQ(paths.count("base/man/hair"), 1u);
}

// ------------------------------------------------------------- timelines

// The CamPath the camera plays at a clock time.
const CamPath& Playing(const CCamera& camera, float now) {
    // The comparison is strict, so a time equal to a segment's start still belongs to the segment
    // before it. Times before the first start, like the -0.2 of paradi.cam, fall in segment 0.
    int i = 0;
    while (now > camera.segmentStart[i + 1] && i + 1 < camera.segmentCount) ++i;
    return camera.camPaths[camera.segmentPath[i]];
}

TEST(ModelsTimelines, CameraAnimationsInterpolateOverEveryTimeTheScenesRead) {
    struct Range {
        const char* file;
        float from, to;
    };
    // A file is listed once for each separate stretch of its timeline; the gaps between stretches,
    // such as 20 to 46 in foret.cam, are not checked.
    const Range ranges[] = {
        {"base/foret/foret.cam", 0, 20},     {"base/foret/foret.cam", 46, 49}, {"base/foret/foret.cam", 200, 214},
        {"base/death/death.cam", 0, 33},     {"base/grot/grot.cam", 0, 21},    {"base/pleur/pleur.cam", 0, 8},
        {"base/slow/slow.cam", 0, 21},       {"base/slow/slow.cam", 21, 88},   {"base/paradi/paradi.cam", -0.2f, 26.6f},
        {"base/world/world.cam", 0, 14},
    };
    fs::current_path(ModelFolder());
    for (const Range& r : ranges) {
        SCOPED_TRACE(testing::Message() << r.file << " " << r.from << ".." << r.to);
        CCamera camera;
        ASSERT_TRUE(camera.LoadCamAnim(r.file));
        SceneClock clock;
        camera.clock = &clock;
        // The small margin lets the last time be reached although the repeated 0.05 steps add up
        // rounding errors.
        for (float now = r.from; now <= r.to + 1e-3f; now += 0.05f) {
            const CamPath* c = &Playing(camera, now);
            // Clock time turned into the path's own key time: with an offset of 4 and a speed of
            // 2, clock time 10 becomes 12.
            const float local = (now - c->timeOffset) * c->speed;
            // Between the second key and the one before the last: the
            // spline has keys on both sides and never jumps to the end.
            ASSERT_GE(local, c->keyTimes[1] - 1e-3f) << "at " << now;
            ASSERT_LE(local, c->keyTimes[c->keyCount - 2] + 1e-3f) << "at " << now;
            clock.elapsed = now;
            camera.Animate();
            ASSERT_TRUE(std::isfinite(camera.eye.x) && std::isfinite(camera.target.z));
            // If eye and target met, the view would have no direction.
            ASSERT_GT(Distance(camera.eye, camera.target), 0.1f);
        }
    }
}

TEST(ModelsTimelines, PathsCoverTheirParametersAndMeetTheFixedPlaces) {
    struct Range {
        const char* file;
        float from, to;
    };
    const Range ranges[] = {{"base/foret/girl.pat", 9.9f, 36.3f}, {"base/man/wman.pat", 0, 9.8f},
                            {"base/man/dman.pat", 0, 7.1f},      {"base/world/girl.pat", 3.9f, 14.1f},
                            {"base/world/end.pat", 0.9f, 9.8f}};
    fs::current_path(ModelFolder());
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.file);
        Path p;
        ASSERT_TRUE(p.Load(r.file));
        // Points on both sides of every segment used: never the empty slot.
        EXPECT_LE(p.pointTimes[1], r.from);
        // Strict, unlike the lower bound: the end of the range has to fall before the
        // second-to-last point, not on it.
        EXPECT_LT(r.to, p.pointTimes[p.pointCount - 2]);
        // The characters turn by the direction between nearby points: it
        // must never vanish.
        for (float u = r.from; u <= r.to; u += 0.05f) {
            // A difference over 0.2 of the parameter, measured in x and z only, because climbing
            // or falling gives no heading. The 0.5 limit means an average of at least 2.5 units
            // per unit of parameter. The probes reach 0.1 beyond both ends of the range.
            CVector d = p.PointAt(u + 0.1f) - p.PointAt(u - 0.1f);
            ASSERT_GT(std::hypot(d.x, d.z), 0.5f) << "at " << u;
        }
    }
    Path forest, walk, world;
    ASSERT_TRUE(forest.Load("base/foret/girl.pat"));
    CVector fall = forest.PointAt(36.0f);
    EXPECT_NEAR(fall.x, 11174.21f, 1.0f);
    EXPECT_NEAR(fall.y, 78.27f, 0.01f);
    EXPECT_NEAR(fall.z, 8834.44f, 1.0f);
    ASSERT_TRUE(walk.Load("base/man/wman.pat"));
    EXPECT_NEAR(Distance(walk.PointAt(0), CVector(-218, 233, 96)), 0.0f, 0.5f);
    ASSERT_TRUE(world.Load("base/world/girl.pat"));
    // The meeting place is loose on the ground, within 15 units, but the height must match to a
    // hundredth.
    CVector meet = world.PointAt(14.0f);
    EXPECT_LT(std::hypot(meet.x - 7507.45f, meet.z - 4243.17f), 15.0f);
    EXPECT_NEAR(meet.y, 60.01f, 0.01f);
}

TEST(ModelsTimelines, TitlePathWritesInViewWithPenLifts) {
    fs::current_path(ModelFolder());
    Path p;
    ASSERT_TRUE(p.Load("base/title/title.pat"));
    int jumps = 0;
    for (int i = 0; i < p.pointCount; ++i) {
        const CVector& q = p.points[i];
        EXPECT_NEAR(q.z, -100.0f, 10.0f);
        EXPECT_LT(std::fabs(q.x), 50.0f);  // inside a 45 degree view at 100 units
        // At 100 units a 45 degree view reaches 100 * tan(22.5) = 41.4 units up and down, and 55.2
        // sideways at 4:3, so both limits leave a margin.
        EXPECT_LT(std::fabs(q.y), 35.0f);
        // A gap in time, not in space, marks a lifted pen: neighbouring points more than 0.1 apart
        // count as one jump.
        if (i > 0 && p.pointTimes[i] - p.pointTimes[i - 1] > 0.1f) ++jumps;
        if (i > 0) {
            EXPECT_GT(p.pointTimes[i], p.pointTimes[i - 1]);
        }
    }
    EXPECT_EQ(jumps, 1);  // the dot of the i
    EXPECT_GT(p.pointCount, 200);
    EXPECT_LE(p.pointTimes[p.pointCount - 1], 26.6f);
}

// ------------------------------------------------------------- frames

struct Frames {
    int count = 0, vertices = 0;
    float fps = 0;
    std::vector<float> xyz;
    // The farthest that a single vertex moves between two frames. Taking the maximum and not the
    // mean keeps one jumping vertex from hiding among still ones. The frames need not be
    // neighbours. Positions lie frame after frame: with 100 vertices, vertex 5 of frame 2 starts
    // at float (2 * 100 + 5) * 3 = 615.
    float Step(int a, int b) const {
        float m = 0;
        for (int k = 0; k < vertices; ++k) {
            const float* p = &xyz[(static_cast<size_t>(a) * vertices + k) * 3];
            const float* q = &xyz[(static_cast<size_t>(b) * vertices + k) * 3];
            m = std::max(m, std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]));
        }
        return m;
    }
};

// Reads the text description and then the binary frames it names, without going through Mdk, so
// the tests see the raw positions.
Frames ReadCharacter(const std::string& shd) {
    Frames f;
    std::ifstream in(ModelFolder() / shd);
    std::string header, frames, folder, model, colour;
    int flag = 0;
    float scale = 0;
    in >> header >> frames >> folder >> model >> flag;
    // The colour entry is present only when the flag is 1. It has to be consumed then, or the
    // frame rate would be read from it.
    if (flag == 1) in >> colour;
    in >> f.fps >> scale;
    std::ifstream bin(ModelFolder() / frames, std::ios::binary);
    // Frame count, then vertex count. If the file cannot be opened both stay 0, xyz stays empty,
    // and the callers' check on count stops them before Step is used.
    int32_t head[2] = {0, 0};
    bin.read(reinterpret_cast<char*>(head), 8);
    f.count = head[0];
    f.vertices = head[1];
    f.xyz.resize(static_cast<size_t>(f.count) * f.vertices * 3);
    bin.read(reinterpret_cast<char*>(f.xyz.data()), static_cast<std::streamsize>(f.xyz.size() * 4));
    EXPECT_TRUE(bin.good()) << shd;
    return f;
}

TEST(ModelsCharacters, HeldAnimationsLandOnTheirLastFrame) {
    struct Held {
        const char* shd;
        float seconds;  // the time the scene holds
    };
    const Held held[] = {{"base/girl/girl_down.shd", 1.5f},
                         {"base/man/dman.shd", 8.0f},
                         {"base/acour/agirl.shd", 1.6f},
                         {"base/acour/aman.shd", 1.6f},
                         {"base/gus/gus.shd", 1.5f}};
    for (const Held& h : held) {
        SCOPED_TRACE(h.shd);
        Frames f = ReadCharacter(h.shd);
        ASSERT_GT(f.count, 2);
        // The held pose must not depend on the resolution: both values have to give the last frame
        // with no blend toward another.
        for (int resolution : {10, 100}) {
            MdkFrameChoice c = ChooseMdkFrames(h.seconds, f.fps, f.count, resolution);
            EXPECT_EQ(c.a, f.count - 1);
            EXPECT_FLOAT_EQ(c.t, 0.0f);
        }
        // The pose has settled: the last step is small beside the motion.
        float largest = 0;
        for (int k = 1; k < f.count; ++k) largest = std::max(largest, f.Step(k - 1, k));
        // The small constant lets a motionless animation pass, where 0 < 0 would fail. With a
        // largest step of 2, the last one must stay below about 1.
        EXPECT_LT(f.Step(f.count - 2, f.count - 1), 0.5f * largest + 1e-4f);
    }
}

TEST(ModelsCharacters, LoopingAnimationsCloseWithoutAJump) {
    for (const char* shd : {"base/girl/girl_foret.shd", "base/girl/girl_tombe.shd", "base/man/nman.shd",
                            "base/man/wman.shd", "base/slow/sgirl.shd", "base/slow/sman.shd", "base/head/head.shd",
                            "base/man/mfly.shd", "base/acour/egirl.shd", "base/acour/eman.shd"}) {
        SCOPED_TRACE(shd);
        Frames f = ReadCharacter(shd);
        ASSERT_GT(f.count, 2);
        float largest = 0;
        for (int k = 1; k < f.count; ++k) largest = std::max(largest, f.Step(k - 1, k));
        // Without this a frozen animation would pass the next check, as 0 <= 0.
        EXPECT_GT(largest, 0.0f);
        // The step from the last frame back to the first may exceed the largest ordinary step by a
        // fifth: 0.5 allows 0.6.
        EXPECT_LE(f.Step(f.count - 1, 0), 1.2f * largest);
    }
}

// ------------------------------------------------------------- drawing

// The draw transform of the scenes: rotate 90 about x, then the heading
// about z (Mesh::Draw applies x, then z, then y).
CVector Turned(const CVector& v, float heading) {
    // The heading turns the model in its own xy plane, then model y becomes world z and model -z
    // becomes up, so (0, 0, -25) ends at height 25. This must stay in step with the angles given
    // to DrawLit below.
    float h = heading * 3.14159265f / 180;
    float x = v.x * std::cos(h) - v.y * std::sin(h);
    float y = v.x * std::sin(h) + v.y * std::cos(h);
    return CVector(x, -v.z, y);
}

// Averages the turned vertices, so the result compares directly with other Turned points. The
// object must have at least one vertex.
CVector Centroid(const MeshObject& o, float heading) {
    CVector c;
    for (const CVector& v : o.vertices) c += Turned(v, heading);
    return c / static_cast<float>(o.vertices.size());
}

void DrawEveryCharacter() {
    EnterModelFolder();
    if (!EnsureGLTestContext()) Finish(false);
    // The pictures are for looking at and stay after the run; no check reads them. They are named
    // by file stem alone, so equal stems would overwrite each other.
    const std::string shots = "/tmp/mirelune-models-shots";
    fs::create_directories(shots);
    bool ok = true;
    for (const std::string& path : content::CharacterFiles()) {
        Mdk mdk(path.c_str());
        SceneClock clock;
        clock.duration = 1000;
        // Half way through the animation: 40 frames at 20 per second give 1 second.
        clock.elapsed = 0.5f * mdk.frameCount / mdk.fps;
        const bool head = path.find("head") != std::string::npos;
        // Heading of the run rule for a character going toward +x.
        const float heading = path.find("wman") != std::string::npos ? -90.0f : 270.0f;
        glViewport(0, 0, kTestWindowWidth, kTestWindowHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45, 4.0 / 3.0, 1, 1000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // A lone head is centred on the origin and seen from 30 units; a whole figure stands on it
        // and is seen from 75, where the view spans about 62 units of height.
        gluLookAt(0, head ? 0 : 14, head ? 30 : 75, 0, head ? 0 : 11, 0, 0, 1, 0);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        mdk.DrawLit(0, 0, 0, 90, 0, heading, &clock);
        std::vector<uint8_t> px(kTestWindowWidth * kTestWindowHeight * 4);
        glReadPixels(0, 0, kTestWindowWidth, kTestWindowHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        platform::SavePng(shots + "/" + fs::path(path).stem().string() + ".png", kTestWindowWidth,
                          kTestWindowHeight, px.data());
        // The bounds start inside out, so the first lit pixel sets all four. Rows from
        // glReadPixels count from the bottom, which is why top is the largest y.
        int covered = 0, top = -1, bottom = kTestWindowHeight, left = kTestWindowWidth, right = -1;
        for (int y = 0; y < kTestWindowHeight; ++y)
            for (int x = 0; x < kTestWindowWidth; ++x) {
                const uint8_t* p = &px[(y * kTestWindowWidth + x) * 4];
                if (p[0] + p[1] + p[2] < 30) continue;
                ++covered;
                top = std::max(top, y);
                bottom = std::min(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
        // Drawn, textured and lit (not black), and whole inside the picture.
        if (covered < 1500 || bottom <= 0 || left <= 0 || top >= kTestWindowHeight - 1 ||
            right >= kTestWindowWidth - 1) {
            std::fprintf(stderr, "%s: %d pixels in %d..%d x %d..%d\n", path.c_str(), covered, left, right,
                         bottom, top);
            ok = false;
        }
        // Standing and moving figures: feet on the ground, about 25 units
        // tall, the face toward the way they go, the hair on its picture.
        if (path.find("foret") != std::string::npos || path.find("wman") != std::string::npos ||
            path.find("nman") != std::string::npos || path.find("egirl") != std::string::npos) {
            float low = 1e9f, high = -1e9f;
            for (const MeshObject& o : mdk.mesh.objects)
                for (const CVector& v : o.vertices) {
                    low = std::min(low, Turned(v, heading).y);
                    high = std::max(high, Turned(v, heading).y);
                }
            const MeshObject* headPart = nullptr;
            const MeshObject* hair = nullptr;
            // Here the last match wins. If either part is missing, facing stays false and the
            // character fails.
            for (const MeshObject& o : mdk.mesh.objects) {
                if (std::strstr(o.name, "_head")) headPart = &o;
                if (std::strstr(o.name, "_hair")) hair = &o;
            }
            bool upright = std::fabs(low) < 1.5f && high > 20 && high < 29;
            // The nose is the head's farthest point from its centre line.
            bool facing = false;
            if (headPart && hair) {
                CVector c = Centroid(*headPart, heading), nose = c;
                float far = 0;
                for (const CVector& v : headPart->vertices) {
                    CVector q = Turned(v, heading);
                    // Distance in the ground plane only, so the crown or chin cannot be taken for
                    // the nose.
                    float d = std::hypot(q.x - c.x, q.z - c.z);
                    if (d > far) {
                        far = d;
                        nose = q;
                    }
                }
                // The nose must point within about 37 degrees of +x, since cos 37 is about 0.8: at
                // a distance of 2 it has to lie more than 1.6 toward +x.
                facing = nose.x - c.x > 0.8f * far &&
                         std::strstr(mdk.mesh.materials[hair->material].path, "/hair") != nullptr;
            }
            if (!upright || !facing) {
                std::fprintf(stderr, "%s: height %f..%f, facing %d\n", path.c_str(), low, high, facing);
                ok = false;
            }
        }
    }
    Finish(ok);
}

TEST(ModelsCharacters, EachCharacterDrawsMidAnimationUprightAndFacingItsWay) {
    ASSERT_FALSE(ModelFolder().empty());
    EXPECT_EXIT(DrawEveryCharacter(), testing::ExitedWithCode(kAllLoaded), "");
}

}  // namespace
