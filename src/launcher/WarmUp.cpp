/*
 * Runs the scenes at a few sampled clock times before the real show and then puts back what they
 * changed. The ShowWarmUp constructor copies the shared state into Saved: render targets, meshes,
 * cameras, maps, particles, credits and several global tables. Each Step picks the sample times
 * with WarmUpMoments, hands them to SetSceneRehearsal and calls the scene's function inside a
 * GLStateKeeper. Finish plays the scenes still left, writes the copies back and drops them. The
 * copies hold plain pointers to the assets, so these must stay loaded until Finish has run.
 */
#include "launcher/WarmUp.h"

#include <algorithm>
#include <cstring>
#include <cstdio>

#include "display/CutTransitions.h"
#include "display/GLWindow.h"
#include "display/ScreenOverlays.h"
#include "effects/CMatrix_Effect.h"
#include "effects/Metaballs.h"
#include "effects/TearDrops.h"
#include "effects/TwistDeform.h"
#include "launcher/LoadManifest.h"
#include "math/Random.h"
#include "meshes/Mdk.h"
#include "meshes/Mesh.h"
#include "particles/CPart_System.h"
#include "paths/CCamera.h"
#include "platform/GL.h"
#include "scenes/SceneLoop.h"
#include "scenes/SceneReunion.h"
#include "scenes/Scenes.h"
#include "scenes/Storyboard.h"
#include "world/CMap.h"
#include "world/CObjects.h"
#include "world/CSkyBox.h"

namespace {

// ---- when each scene is rehearsed ---------------------------------------------

// The moments of a scene's own drawing, beyond what the storyboard table
// says (its start, openings, endings and cuts): where actors, passes,
// pictures and captions come and go.
struct SceneMoments {
    // The scene's number counted from 1, matched against the argument of WarmUpMoments.
    int scene;
    // Readings of the scene's own clock in seconds, not offsets from its start: scene 3 lists
    // 203.0, and WarmUpMoments compares that directly with clockStart and duration.
    std::vector<float> moments;
};

// clang-format off
const SceneMoments kOwnMoments[] = {
    // The banner rising and held, the first caption, the run with its
    // captions, the shot toward the sun, the high and side shots, the fall.
    {1, {3.0f, 6.0f, 14.0f, 26.0f, 29.0f, 33.0f, 43.0f, 48.0f}},
    // The memory with its captions, the walk with a caption flipping in,
    // held and flipping out, the fall.
    {2, {6.0f, 11.0f, 15.2f, 20.0f, 24.5f, 32.5f}},
    // The titles, the rain.
    {3, {203.0f, 207.5f, 211.5f}},
    // The credit lines falling, standing and flying off; the frames and the
    // girl's picture sliding in.
    {4, {3.0f, 5.0f, 7.0f, 11.0f, 13.0f, 17.0f}},
    // The captions typed.
    {5, {4.0f, 19.0f}},
    // The second caption flipping in.
    {6, {1.5f}},
    // The lovers with the captions, the man bursting, the dead girl with the
    // last caption, the burning head and its glow.
    {7, {3.0f, 8.0f, 15.5f, 19.5f, 22.5f}},
    // The angel's picture, the chase, the man standing in the light, the
    // caption flipping in, the rise.
    {8, {3.0f, 7.0f, 15.0f, 18.5f, 23.5f}},
    // The captions.
    {9, {1.0f, 3.0f, 6.5f}},
    // The spirit's descent with its glow, the caption flipping in, the run,
    // the hearts, the embrace, the walk, the receding picture.
    {10, {2.5f, 5.0f, 6.5f, 9.5f, 12.0f, 17.0f, 21.0f, 26.5f, 30.5f, 36.0f}},
    // The panel with the rising lines, the text fading, the closing picture.
    {11, {3.0f, 10.0f, 30.0f, 60.0f, 87.0f}},
};
// clang-format on

// Samples of a fade or transition window: the levels that choose the
// blending (above and below one half) and the window's start.
void AddFade(const SceneFade& fade, std::vector<float>& times) {
    // Used by the default case only. A fade from 10 s to 12 s has a span of 2 and is sampled at
    // 10.4 s and 11.4 s.
    const float span = fade.end - fade.start;
    switch (fade.kind) {
        case SceneFadeKind::None:
        case SceneFadeKind::CutIntoNext:
            return;
        // This kind is sampled twice in its first ramp and once in its last. With start 80, end 90
        // and ramp 4 the times are 81, 83 and 89.
        case SceneFadeKind::ClosingPicture:
            times.push_back(fade.start + fade.ramp * 0.25f);
            times.push_back(fade.start + fade.ramp * 0.75f);
            times.push_back(fade.end - fade.ramp * 0.25f);
            return;
        case SceneFadeKind::RecedingPicture:
            times.push_back(fade.start + 0.1f);
            times.push_back(fade.end - fade.ramp * 0.5f);
            return;
        default:
            times.push_back(fade.start + span * 0.2f);
            times.push_back(fade.start + span * 0.7f);
            return;
    }
}

}  // namespace

// Returns the clock times at which one scene is sampled: sorted, without exact repeats and within
// the scene's clockStart and duration. The sources may overlap or overshoot, since the last steps
// clean the list up.
std::vector<float> WarmUpMoments(int scene) {
    const SceneSpec& spec = StoryboardScene(scene);
    const float start = spec.clockStart;
    // A moment just past the start goes in first, so a scene with no fades, cuts or moments of its
    // own still has a frame to draw.
    std::vector<float> times = {start + 0.02f};
    AddFade(spec.opening, times);
    AddFade(spec.ending, times);
    // Each kind of cut once: its capture frame (exactly at the cut), then
    // its transition early and late (a wipe shows both blendings halfway).
    bool kindSeen[8] = {};
    for (const SceneCut& cut : spec.cuts) {
        // The range test comes before the lookup because the kind indexes kindSeen; a kind outside
        // 0..7 is skipped. Later cuts of a kind already seen add nothing, which keeps the list
        // short for scenes with many cuts.
        if (cut.kind < 0 || cut.kind >= 8 || kindSeen[cut.kind]) continue;
        kindSeen[cut.kind] = true;
        const float len = spec.transitionLength;
        // The cut time goes in unshifted, because a sample even slightly later would miss the
        // capture frame.
        times.push_back(cut.time);
        // With a cut at 10 s and a transition of 2 s, these two kinds are sampled at 10, 10.2 and
        // 11.4 s, the others at 10 and 11 s.
        if (cut.kind == CutShatter || cut.kind == CutFlashFade) {
            times.push_back(cut.time + len * 0.1f);
            times.push_back(cut.time + len * 0.7f);
        } else {
            times.push_back(cut.time + len * 0.5f);
        }
    }
    for (const SceneMoments& own : kOwnMoments)
        if (own.scene == scene) times.insert(times.end(), own.moments.begin(), own.moments.end());
    std::sort(times.begin(), times.end());
    // std::unique drops only neighbouring equals, so the sort has to come first. Only identical
    // floats merge; two times a hair apart both stay.
    times.erase(std::unique(times.begin(), times.end()), times.end());
    const float end = spec.duration;
    // Both ends are inclusive. This removes samples such as a transition that would run on past
    // the scene's duration.
    times.erase(std::remove_if(times.begin(), times.end(), [&](float t) { return t < start || t > end; }),
                times.end());
    return times;
}

// ---- what a rehearsal moves ---------------------------------------------------

namespace {

// A mesh's animation and morph state.
struct MeshState {
    Mesh* mesh = nullptr;
    double frame = 0.0;
    MeshObject* cursor = nullptr;
    struct Object {
        CVector position, rotation, lightPosition;
        int32_t positionCursor = 0, rotationCursor = 0;
        // Stays empty when the vertices were not asked for, and Restore then leaves the live ones
        // alone.
        std::vector<CVector> vertices;
    };
    std::vector<Object> objects;

    // The vertices flag decides whether the vertex arrays are copied as well. Saved passes true
    // for the characters and the standalone meshes, and false for map objects and sky meshes, so a
    // scene that starts to deform one of those needs true here to have it undone.
    explicit MeshState(Mesh* m, bool vertices) : mesh(m), frame(m->frame), cursor(m->cursor) {
        for (const MeshObject& o : m->objects) {
            objects.push_back({o.position, o.rotation, o.lightPosition, o.positionTrack.cursor,
                               o.rotationTrack.cursor, vertices ? o.vertices : std::vector<CVector>{}});
        }
    }
    void Restore() const {
        mesh->frame = frame;
        mesh->cursor = cursor;
        // Objects are matched by index, so their order must not change between the copy and the
        // restore; the double bound keeps the loop inside both lists.
        for (size_t i = 0; i < objects.size() && i < mesh->objects.size(); ++i) {
            MeshObject& o = mesh->objects[i];
            const Object& s = objects[i];
            o.position = s.position;
            o.rotation = s.rotation;
            o.lightPosition = s.lightPosition;
            o.positionTrack.cursor = s.positionCursor;
            o.rotationTrack.cursor = s.rotationCursor;
            if (!s.vertices.empty()) o.vertices = s.vertices;
        }
    }
};

// Holds the camera values that are put back afterwards. The clock is kept as a pointer, so Restore
// brings back which clock the camera follows, not the time that clock shows.
struct CameraState {
    CCamera* camera = nullptr;
    SceneClock* clock = nullptr;
    unsigned char groundMode = 0;
    CVector eye, target, up;
    std::vector<std::pair<float, bool>> paths;  // each path's time offset and anchoring

    explicit CameraState(CCamera* c)
        : camera(c), clock(c->clock), groundMode(c->groundMode), eye(c->eye), target(c->target), up(c->up) {
        for (const CamPath& p : c->camPaths) paths.emplace_back(p.timeOffset, p.anchored);
    }
    void Restore() const {
        camera->clock = clock;
        camera->groundMode = groundMode;
        camera->eye = eye;
        camera->target = target;
        camera->up = up;
        for (size_t i = 0; i < paths.size() && i < camera->camPaths.size(); ++i) {
            camera->camPaths[i].timeOffset = paths[i].first;
            camera->camPaths[i].anchored = paths[i].second;
        }
    }
};

// Holds the changeable part of a terrain world. Its camera, objects and sky meshes are saved
// separately by Saved, so restoring a map alone does not undo a whole rehearsal.
struct MapState {
    CMap* map = nullptr;
    SceneClock* clock = nullptr;
    std::vector<uint8_t> shade;
    bool columnParity = false;
    CVector sunPosition;
    float worldTint[3] = {1.0f, 1.0f, 1.0f};

    explicit MapState(CMap* m) : map(m), clock(m->clock), shade(m->shade), columnParity(m->columnParity) {
        // A map without a sky box keeps the default sun and tint here, and Restore makes the same
        // test, so those defaults are not written anywhere.
        if (m->skyBox) {
            sunPosition = m->skyBox->sunPosition;
            std::memcpy(worldTint, m->skyBox->worldTint, sizeof worldTint);
        }
    }
    void Restore() const {
        map->clock = clock;
        map->shade = shade;
        map->columnParity = columnParity;
        if (map->skyBox) {
            map->skyBox->sunPosition = sunPosition;
            std::memcpy(map->skyBox->worldTint, worldTint, sizeof worldTint);
        }
    }
};

// Copies the whole particle array together with its counters. They must go back together, since
// aliveCount and the emission fields describe that same array.
struct ParticleState {
    CPart_System* system = nullptr;
    std::vector<Particle> particles;
    uint32_t aliveCount = 0;
    float emissionRate = 0.0f;
    float emissionStart = -1.0f;
    uint32_t emittedTotal = 0;

    explicit ParticleState(CPart_System* s)
        : system(s), particles(s->particles), aliveCount(s->aliveCount), emissionRate(s->emissionRate),
          emissionStart(s->emissionStart), emittedTotal(s->emittedTotal) {}
    void Restore() const {
        system->particles = particles;
        system->aliveCount = aliveCount;
        system->emissionRate = emissionRate;
        system->emissionStart = emissionStart;
        system->emittedTotal = emittedTotal;
    }
};

// Copies the arrays behind a credit line's raw pointers. Restore writes into the effect's existing
// arrays and allocates nothing, so the effect must not be rebuilt with fewer columns or glyphs in
// between.
struct CreditState {
    CMatrix_Effect* effect = nullptr;
    std::vector<std::vector<uint8_t>> columns;
    std::vector<float> headY, columnX, launchTime, launchY, slowness;
    std::vector<uint8_t> carrying;
    std::vector<int> carriedLetter;
    uint8_t revealed[CMatrix_Effect::kMaxText] = {};
    int nextLetter = 0, landedCount = 0;
    uint8_t active = 0;
    const SceneClock* clock = nullptr;

    template <class T>
    static std::vector<T> Copy(const T* from, int n) {
        // A null array or a count of zero gives an empty vector, which Put later skips, so an
        // effect whose arrays were not allocated passes through both directions unchanged.
        return from && n > 0 ? std::vector<T>(from, from + n) : std::vector<T>{};
    }
    template <class T>
    static void Put(const std::vector<T>& from, T* to) {
        if (to && !from.empty()) std::copy(from.begin(), from.end(), to);
    }

    explicit CreditState(CMatrix_Effect* e) : effect(e) {
        // The clamp bounds every per-column copy below, so a negative count saves no columns and a
        // large one stops at kMaxColumns.
        const int n = std::clamp(e->columnCount, 0, CMatrix_Effect::kMaxColumns);
        for (int i = 0; i < n; ++i) columns.push_back(Copy(e->columns[i], e->glyphCount));
        headY = Copy(e->headY, n);
        columnX = Copy(e->columnX, n);
        launchTime = Copy(e->launchTime, n);
        launchY = Copy(e->launchY, n);
        slowness = Copy(e->slowness, n);
        carrying = Copy(e->carrying, n);
        carriedLetter = Copy(e->carriedLetter, n);
        std::memcpy(revealed, e->revealed, sizeof revealed);
        nextLetter = e->nextLetter;
        landedCount = e->landedCount;
        active = e->active;
        clock = e->clock;
    }
    void Restore() const {
        for (size_t i = 0; i < columns.size(); ++i) Put(columns[i], effect->columns[i]);
        Put(headY, effect->headY);
        Put(columnX, effect->columnX);
        Put(launchTime, effect->launchTime);
        Put(launchY, effect->launchY);
        Put(slowness, effect->slowness);
        Put(carrying, effect->carrying);
        Put(carriedLetter, effect->carriedLetter);
        std::memcpy(effect->revealed, revealed, sizeof revealed);
        effect->nextLetter = nextLetter;
        effect->landedCount = landedCount;
        effect->active = active;
        effect->clock = clock;
    }
};

// The blobby surface: its balls, grid and triangles. The cell table is not
// copied (it is most of the record's 14 MB): it only points into the sample
// grid and is made again for the grid size.
struct MetaballState {
    // The initialisers read the global MetaballField, so creating the object is what takes the
    // copy. The constructor body relies on gridSize and triangleCount having been read already.
    int ballCount = MetaballField.ballCount;
    int gridSize = MetaballField.gridSize;
    int triangleCount = MetaballField.triangleCount;
    std::vector<MetaBall> balls{std::begin(MetaballField.balls), std::end(MetaballField.balls)};
    std::vector<MetaballSample> samples;
    std::vector<MetaballTriangle> triangles;

    MetaballState() {
        const int n = std::clamp(gridSize, 0, MetaballRecord::kMaxGrid);
        // Only the used corner of the grid is copied, packed in runs along the last index: a grid
        // size of 20 gives 400 runs of 20, or 8000 samples.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                samples.insert(samples.end(), MetaballField.samples[i][j], MetaballField.samples[i][j] + n);
        const int t = std::clamp(triangleCount, 0, MetaballRecord::kTriangleSlots);
        triangles.assign(MetaballField.triangles, MetaballField.triangles + t);
    }
    void Restore() const {
        MetaballRecord& f = MetaballField;
        f.ballCount = ballCount;
        f.gridSize = gridSize;
        f.triangleCount = triangleCount;
        std::copy(balls.begin(), balls.end(), f.balls);
        // InitGrid needs the restored gridSize, so it follows that assignment. It also comes
        // before the samples are copied, so that whatever it might write to the grid is replaced
        // by the saved values.
        if (gridSize >= 2) Metaballs::InitGrid();
        const int n = std::clamp(gridSize, 0, MetaballRecord::kMaxGrid);
        const MetaballSample* from = samples.data();
        // Walks i and j in the same order as the constructor, moving the source on by n per run;
        // changing one loop without the other would scramble the grid.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j, from += n) std::copy(from, from + n, f.samples[i][j]);
        std::copy(triangles.begin(), triangles.end(), f.triangles);
    }
};

// The render targets the scenes write, level 0 as RGB.
constexpr int kTargetSlots[] = {1, 15, 16, 18};

// An empty rgb means that nothing was saved for the slot, and WriteTarget then does nothing.
struct SlotState {
    int slot = 0;
    GLint width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// Leaves its texture bound and the pack alignment changed, so it has to run inside a
// GLStateKeeper, as it does in the ShowWarmUp constructor.
SlotState ReadTarget(int slot) {
    SlotState s;
    s.slot = slot;
    const GLuint texture = MainTextures[slot];
    if (texture == 0) return s;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &s.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &s.height);
    if (s.width <= 0 || s.height <= 0) return s;
    s.rgb.resize(static_cast<size_t>(s.width) * static_cast<size_t>(s.height) * 3);
    // The buffer has no padding between rows. Under the default alignment of 4, a row of 101
    // pixels would take 304 bytes instead of 303 and the read would run past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, s.rgb.data());
    return s;
}

// Overwrites level 0 in place without reallocating the texture, so the texture must still have at
// least the saved size. Like ReadTarget, it leaves binding and alignment changed for the caller's
// GLStateKeeper to undo.
void WriteTarget(const SlotState& s) {
    if (s.rgb.empty() || MainTextures[s.slot] == 0) return;
    glBindTexture(GL_TEXTURE_2D, MainTextures[s.slot]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, s.width, s.height, GL_RGB, GL_UNSIGNED_BYTE, s.rgb.data());
}

// The GL state around one rehearsal: the attribute stacks, every matrix,
// the bound fragment program and the pixel stores, pushed before and popped
// after.
class GLStateKeeper {
public:
    // Reads the current values before pushing anything, because the matrix pushes change the
    // matrix mode and ForEachUnit returns to activeUnit_, which must be known by then.
    GLStateKeeper() {
        glGetIntegerv(GL_MATRIX_MODE, &matrixMode_);
        if (ext::glActiveTextureARB) glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &activeUnit_);
        glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units_);
        units_ = std::clamp(units_, 1, 4);
        // The echo passes bind their programs, which no attribute group keeps.
        if (ext::glBindProgramARB && ext::glGetProgramivARB)
            ext::glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &program_);
        // The fog group does not bring its coordinate source back.
        glGetIntegerv(GL_FOG_COORDINATE_SOURCE_EXT, &fogSource_);
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
        // OpenGL guarantees only two levels for the projection and texture stacks, so a single
        // push may fill them. The keepers in this code therefore follow one another and are not
        // nested.
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        // Each texture unit has its own matrix stack, so the push is repeated for each unit in
        // use.
        ForEachUnit([] {
            glMatrixMode(GL_TEXTURE);
            glPushMatrix();
        });
        glMatrixMode(static_cast<GLenum>(matrixMode_));
    }
    // Pops in the reverse of the constructor's order. The values set by hand come after
    // glPopAttrib, so that the pop cannot overwrite them.
    ~GLStateKeeper() {
        ForEachUnit([] {
            glMatrixMode(GL_TEXTURE);
            glPopMatrix();
        });
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glPopClientAttrib();
        glPopAttrib();
        glFogi(GL_FOG_COORDINATE_SOURCE_EXT, fogSource_);
        if (ext::glBindProgramARB) ext::glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, static_cast<GLuint>(program_));
        if (ext::glActiveTextureARB) ext::glActiveTextureARB(static_cast<GLenum>(activeUnit_));
        glMatrixMode(static_cast<GLenum>(matrixMode_));
    }
    // A copy would pop the same stacks a second time.
    GLStateKeeper(const GLStateKeeper&) = delete;
    GLStateKeeper& operator=(const GLStateKeeper&) = delete;

private:
    template <class F>
    void ForEachUnit(F&& f) {
        // Without multitexturing there is one unit and no call to select it, so the work runs once
        // on the current state.
        if (!ext::glActiveTextureARB) {
            f();
            return;
        }
        for (int u = 0; u < units_; ++u) {
            ext::glActiveTextureARB(static_cast<GLenum>(GL_TEXTURE0_ARB + u));
            f();
        }
        ext::glActiveTextureARB(static_cast<GLenum>(activeUnit_));
    }

    // These start at OpenGL's own defaults, which the destructor puts back wherever a query was
    // skipped or left its variable untouched.
    GLint matrixMode_ = GL_MODELVIEW;
    GLint activeUnit_ = GL_TEXTURE0_ARB;
    GLint units_ = 1;
    GLint program_ = 0;
    GLint fogSource_ = GL_FRAGMENT_DEPTH_EXT;
};

using SceneOperation = void (*)();
// Indexed by scene number minus one, so the order must follow the storyboard's numbering. An entry
// left out would be a null pointer that Step calls.
const SceneOperation kSceneOperations[kSceneCount] = {
    SceneForestRun, SceneRemembrance, SceneTitle,    SceneMatrixCredits,
    SceneGrotto,    SceneTears,       SceneSlowDeath, SceneParadise,
    SceneBlueSky,   SceneReunion,     SceneEndCredits,
};

}  // namespace

// The copy of all shared state that a rehearsal may change. The initialisers copy the global
// tables and the constructor body the assets, so it has to be created before the first scene is
// rehearsed. Anything new that a scene modifies needs a line here and one in Restore, or the real
// show starts from the rehearsal's leftovers.
struct ShowWarmUp::Saved {
    ScratchTableRecord scratches = ScratchTable;
    CutListRecord cuts = CutList;
    bool showRunning = g_showRunning;
    std::vector<SlotState> slots;
    std::vector<MeshState> meshes;
    std::vector<std::pair<Mdk*, float>> scales;
    std::vector<CameraState> cameras;
    std::vector<MapState> maps;
    std::vector<ParticleState> particles;
    std::vector<CreditState> credits;
    TearDrops::Table drops = TearDrops::Drops;
    MetaballState metaballs;
    std::vector<CVector> twistWork = TwistDeform::Twist.work;
    std::vector<CVector> twistVertices;
    CVector sparkEmitter = reunion::SparkEmitter;
    CVector fixedEmitter = reunion::FixedEmitter;

    Saved() {
        for (int slot : kTargetSlots) slots.push_back(ReadTarget(slot));
        const DemoAssetRecord& a = DemoAssets;
        for (Mdk* m : {a.girlForet, a.girlDown, a.girlTombe, a.nman, a.wman, a.dman, a.sgirl, a.sman,
                       a.sdgirl, a.head, a.mfly, a.pman, a.gus, a.agirl, a.aman, a.egirl, a.eman}) {
            // Assets that were not loaded are null and are skipped here and in the loops below.
            if (!m) continue;
            // The scale belongs to the Mdk and not to its mesh, so MeshState does not cover it.
            scales.emplace_back(m, m->scale);
            meshes.emplace_back(&m->mesh, true);
        }
        for (Mesh* m : {a.deathMesh, a.deformMesh, a.grotMesh, a.pleurMesh, a.ballMesh})
            if (m) meshes.emplace_back(m, true);
        for (CMap* map : {a.foretMap, a.paradiMap, a.worldMap}) {
            if (!map) continue;
            maps.emplace_back(map);
            if (map->camera) cameras.emplace_back(map->camera.get());
            if (map->objects)
                for (const auto& mesh : map->objects->meshes)
                    if (mesh) meshes.emplace_back(mesh.get(), false);
            if (map->skyBox) {
                meshes.emplace_back(&map->skyBox->skyMesh, false);
                meshes.emplace_back(&map->skyBox->cloudMesh, false);
            }
        }
        for (CCamera* c : {a.deathCamera, a.grotCamera, a.pleurCamera, a.slowCamera})
            if (c) cameras.emplace_back(c);
        for (CPart_System* p : {a.titleParticles, a.title2Particles, a.gusParticles, a.loveParticles,
                                a.end1Particles, a.end2Particles})
            if (p) particles.emplace_back(p);
        for (CMatrix_Effect* e : {a.musicsCredit, a.engineCredit, a.grafixCredit})
            if (e) credits.emplace_back(e);
    }

    // Rewrites textures through WriteTarget, so the caller must hold a GLStateKeeper. It changes
    // none of the saved copies.
    void Restore() const {
        ScratchTable = scratches;
        CutList = cuts;
        g_showRunning = showRunning;
        for (const SlotState& s : slots) WriteTarget(s);
        for (const MeshState& m : meshes) m.Restore();
        for (const auto& [mdk, scale] : scales) mdk->scale = scale;
        for (const CameraState& c : cameras) c.Restore();
        for (const MapState& m : maps) m.Restore();
        for (const ParticleState& p : particles) p.Restore();
        for (const CreditState& c : credits) c.Restore();
        TearDrops::Drops = drops;
        metaballs.Restore();
        TwistDeform::Twist.work = twistWork;
        reunion::SparkEmitter = sparkEmitter;
        reunion::FixedEmitter = fixedEmitter;
    }
};

ShowWarmUp::ShowWarmUp() {
    // Undoes the texture bindings and pixel stores that ReadTarget leaves behind while the copies
    // are made.
    const GLStateKeeper gl;
    saved_ = std::make_unique<Saved>();
}

// Destroying the object early still plays the remaining scenes and restores the state; after an
// explicit Finish this does nothing.
ShowWarmUp::~ShowWarmUp() { Finish(); }

// Rehearses one scene and tells whether more are left. The call that plays the last scene already
// returns false. The changes stay in place until Finish, so the show must not start between the
// two.
bool ShowWarmUp::Step() {
    if (!saved_ || nextScene_ > kSceneCount) return false;
    const int scene = nextScene_++;
    const std::vector<float> times = WarmUpMoments(scene);
    // The generator is put back after each scene, so the numbers a rehearsal draws do not shift
    // the sequence seen by code running between steps or by the show.
    const unsigned int random = RandState();
    {
        const GLStateKeeper gl;
        SetSceneRehearsal(times);
        kSceneOperations[scene - 1]();
        // The empty list ends the rehearsal. If the times stayed set, the next ordinary run of a
        // scene would still find them.
        SetSceneRehearsal({});
        UseScreenFrameViewport();
    }
    SeedRand(random);
    return nextScene_ <= kSceneCount;
}

// Plays what Step has not played yet, then restores. A second call returns at once, because saved_
// is empty by then.
void ShowWarmUp::Finish() {
    if (!saved_) return;
    while (Step()) {
    }
    {
        const GLStateKeeper gl;
        saved_->Restore();
    }
    // Releasing the copies also marks the work as done: Step and Finish both test this pointer
    // first.
    saved_.reset();
}

// Does the whole warm-up in one blocking call, for callers that do not spread the scenes over
// several frames with Step.
void WarmUpShow() {
    ShowWarmUp warmUp;
    warmUp.Finish();
}
