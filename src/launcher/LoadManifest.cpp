/*
 * Loads the show's assets from one numbered table, frees them through the same table, and runs the
 * phase around loading. LoadDemo takes the rows in order, lets FinishLoading remove the unpacked
 * files, then rehearses the scenes while the music fades; FreeDemo releases the rows at the end. A
 * row that makes an object names the pointer in DemoAssets where it is kept, so loading and
 * freeing agree on the place. Some rows build on earlier ones, so their order must be kept. The
 * "base/..." names are relative, so the unpack folder has to be the working directory while rows
 * load.
 */
#include "launcher/LoadManifest.h"

#include <chrono>
#include <variant>

#include "display/LoadingConsole.h"
#include "display/SceneClock.h"
#include "display/ScreenOverlays.h"
#include "effects/CMatrix_Effect.h"
#include "effects/Metaballs.h"
#include "effects/TearDrops.h"
#include "effects/TwistDeform.h"
#include "launcher/Container.h"
#include "launcher/WarmUp.h"
#include "meshes/Mdk.h"
#include "meshes/Mesh.h"
#include "music/Music.h"
#include "particles/CPart_System.h"
#include "paths/CCamera.h"
#include "paths/Path.h"
#include "platform/GL.h"
#include "scenes/EchoPass.h"
#include "scenes/FilmLook.h"
#include "textures/TextureTable.h"
#include "world/CMap.h"

// The manifest owns the objects behind these pointers: LoadManifestRow creates them and
// FreeManifestRow deletes them. Other code may use them in between but must not delete them.
DemoAssetRecord DemoAssets;

namespace {

// Null means that nobody is told about the row times.
ManifestRowObserver g_rowObserver = nullptr;

// ---- the main texture table ---------------------------------------------------

struct SlotContent {
    // The kind decides which fields count: `path` for a picture, `path` and `mask` for a masked
    // one, `size` for a render target.
    enum Kind { Nothing, Picture, Masked, Target } kind;
    const char* path;  // the picture, or the colour of a masked one
    const char* mask;
    int size;          // render targets: width and height
};

// Slot 0 is never filled.
constexpr SlotContent kSlots[20] = {
    {SlotContent::Nothing, nullptr, nullptr, 0},
    {SlotContent::Target, nullptr, nullptr, 512},
    {SlotContent::Picture, "base/picts/screen.jpg", nullptr, 0},
    {SlotContent::Masked, "base/picts/girl.jpg", "base/picts/calk.jpg", 0},
    {SlotContent::Picture, "base/texs/gus.jpg", nullptr, 0},
    {SlotContent::Picture, "base/texs/metaball.jpg", nullptr, 0},
    {SlotContent::Picture, "base/texs/metaballnb.jpg", nullptr, 0},
    {SlotContent::Picture, "base/texs/god.jpg", nullptr, 0},
    {SlotContent::Picture, "base/picts/angel.jpg", nullptr, 0},
    {SlotContent::Picture, "base/texs/tunnel1.jpg", nullptr, 0},
    {SlotContent::Picture, "base/texs/tunnel2.jpg", nullptr, 0},
    {SlotContent::Picture, "base/picts/end.jpg", nullptr, 0},
    {SlotContent::Picture, "base/picts/tarnik.jpg", nullptr, 0},
    {SlotContent::Picture, "base/picts/dracula.jpg", nullptr, 0},
    {SlotContent::Picture, "base/picts/quorvan.jpg", nullptr, 0},
    {SlotContent::Target, nullptr, nullptr, 512},  // the cuts' freeze-frame
    {SlotContent::Target, nullptr, nullptr, 256},
    {SlotContent::Picture, "base/texs/room.jpg", nullptr, 0},
    {SlotContent::Target, nullptr, nullptr, 512},  // the film grain
    {SlotContent::Picture, "base/picts/mirel.jpg", nullptr, 0},
};

void LoadMainTextures() {
    // The table index is the texture's slot number, so moving a line in kSlots changes the slot
    // its picture is loaded into.
    for (int slot = 1; slot < 20; ++slot) {
        const SlotContent& s = kSlots[slot];
        switch (s.kind) {
            case SlotContent::Nothing: break;
            case SlotContent::Picture: LoadTexture(MainTextures, s.path, slot); break;
            // The mask is passed before the colour picture, the reverse of their order in the
            // table.
            case SlotContent::Masked: LoadMaskedTexture(MainTextures, s.mask, s.path, slot); break;
            case SlotContent::Target:
                CreateEmptyTexture(MainTextures, s.size, s.size, 3, GL_RGB, slot);
                break;
        }
    }
    NoteVignettePicture();
}

// ---- the effects' rows --------------------------------------------------------

struct CreditLine {
    float windowStart;
    float windowEnd;
    float fadeLength;
    int columns;
    int glyphsPerColumn;
    const char* text;
};

// The windows join without a gap or overlap: the first ends at 6, where the second starts. Credit
// rows refer to these lines by index, so the order here and the numbers in kRows must change
// together.
constexpr CreditLine kCredits[] = {
    {0.0f, 6.0f, 2.0f, 20, 20, "Musics : Dol-K"},
    {6.0f, 12.0f, 2.0f, 20, 20, "Engine : Tolven"},
    {12.0f, 18.0f, 2.0f, 20, 20, "Grafix : Belun"},
};

// The soul of scene 2: four balls on a grid of 20 (scene 11 sets its own).
constexpr MetaBall kBalls[] = {
    {0.3f, 0.5f, 0.0f, 0.0f}, {0.22f, 0.0f, 0.0f, 0.0f},
    {0.25f, 0.0f, 0.0f, 0.0f}, {0.22f, 0.0f, 0.0f, 0.0f},
};
constexpr int kMetaballGrid = 20;

CMatrix_Effect* CreateCredit(const CreditLine& c) {
    return new CMatrix_Effect(c.windowStart, c.windowEnd, c.fadeLength, c.columns,
                              c.glyphsPerColumn, c.text);
}

// ---- the manifest -------------------------------------------------------------

using AssetRef = std::variant<std::monostate, CMap**, Mdk**, Path**, Mesh**, CCamera**,
                              CPart_System**, CMatrix_Effect**>;

// A row that keeps no object in DemoAssets leaves `asset` at monostate. `lightMaps` is read for
// Mesh rows and `credit` for Credit rows; the other kinds ignore them.
struct Row {
    ManifestKind kind;
    const char* name;                 // the file, or what the row makes
    AssetRef asset = {};              // where its object is kept
    const char* lightMaps = nullptr;  // a mesh's light maps
    int credit = -1;                  // a credit row's line
};

using K = ManifestKind;
// A short name for the table below. The table stores the addresses of the pointers, not their
// values, so it can be built before a single asset exists.
DemoAssetRecord& A = DemoAssets;

// clang-format off
const Row kRows[kManifestRows] = {
    /*  1 */ {K::Textures,    "main TextureTable"},
    /*  2 */ {K::Map,         "base/foret/foret.map",      &A.foretMap},
    /*  3 */ {K::MapCamera,   "base/foret/foret.cam",      &A.foretMap},
    /*  4 */ {K::Character,   "base/girl/girl_foret.shd",  &A.girlForet},
    /*  5 */ {K::Character,   "base/girl/girl_down.shd",   &A.girlDown},
    /*  6 */ {K::Path,        "base/foret/girl.pat",       &A.foretGirlPath},
    /*  7 */ {K::Character,   "base/girl/girl_tombe.shd",  &A.girlTombe},
    /*  8 */ {K::Particles,   "base/title/title.pst",      &A.titleParticles},
    /*  9 */ {K::Particles,   "base/title/title2.pst",     &A.title2Particles},
    /* 10 */ {K::Path,        "base/title/title.pat",      &A.titlePath},
    /* 11 */ {K::Mesh,        "base/death/death.3ds",      &A.deathMesh, "base/death/death8.zub"},
    /* 12 */ {K::Camera,      "base/death/death.cam",      &A.deathCamera},
    /* 13 */ {K::Character,   "base/man/nman.shd",         &A.nman},
    /* 14 */ {K::Character,   "base/man/wman.shd",         &A.wman},
    /* 15 */ {K::Path,        "base/man/wman.pat",         &A.wmanPath},
    /* 16 */ {K::Character,   "base/man/dman.shd",         &A.dman},
    /* 17 */ {K::Path,        "base/man/dman.pat",         &A.dmanPath},
    /* 18 */ {K::Scratches,   "ScratchTable"},
    /* 19 */ {K::Mesh,        "base/meshes/deform.3ds",    &A.deformMesh},
    /* 20 */ {K::TwistBuffer, "TwistDeform work buffer"},
    /* 21 */ {K::Credit,      "Musics : Dol-K",            &A.musicsCredit, nullptr, 0},
    /* 22 */ {K::Credit,      "Engine : Tolven",           &A.engineCredit, nullptr, 1},
    /* 23 */ {K::Credit,      "Grafix : Belun",            &A.grafixCredit, nullptr, 2},
    /* 24 */ {K::Mesh,        "base/grot/grot.3ds",        &A.grotMesh, "base/grot/grot8.zub"},
    /* 25 */ {K::Camera,      "base/grot/grot.cam",        &A.grotCamera},
    /* 26 */ {K::Mesh,        "base/pleur/pleur.3ds",      &A.pleurMesh, "base/pleur/pleur8.zub"},
    /* 27 */ {K::Mesh,        "base/meshes/ball.3ds",      &A.ballMesh},
    /* 28 */ {K::Camera,      "base/pleur/pleur.cam",      &A.pleurCamera},
    /* 29 */ {K::TearDrops,   "tear-drop table"},
    /* 30 */ {K::Camera,      "base/slow/slow.cam",        &A.slowCamera},
    /* 31 */ {K::Character,   "base/slow/sgirl.shd",       &A.sgirl},
    /* 32 */ {K::Character,   "base/slow/sman.shd",        &A.sman},
    /* 33 */ {K::Character,   "base/slow/sdgirl.shd",      &A.sdgirl},
    /* 34 */ {K::Character,   "base/head/head.shd",        &A.head},
    /* 35 */ {K::Map,         "base/paradi/paradi.map",    &A.paradiMap},
    /* 36 */ {K::MapCamera,   "base/paradi/paradi.cam",    &A.paradiMap},
    /* 37 */ {K::Character,   "base/man/mfly.shd",         &A.mfly},
    /* 38 */ {K::Character,   "base/man/pman.shd",         &A.pman},
    /* 39 */ {K::Character,   "base/gus/gus.shd",          &A.gus},
    /* 40 */ {K::Map,         "base/world/world.map",      &A.worldMap},
    /* 41 */ {K::MapCamera,   "base/world/world.cam",      &A.worldMap},
    /* 42 */ {K::Particles,   "base/gus/gus.pst",          &A.gusParticles},
    /* 43 */ {K::Path,        "base/world/girl.pat",       &A.worldGirlPath},
    /* 44 */ {K::Character,   "base/acour/agirl.shd",      &A.agirl},
    /* 45 */ {K::Character,   "base/acour/aman.shd",       &A.aman},
    /* 46 */ {K::Particles,   "base/world/love.pst",       &A.loveParticles},
    /* 47 */ {K::Character,   "base/acour/egirl.shd",      &A.egirl},
    /* 48 */ {K::Character,   "base/acour/eman.shd",       &A.eman},
    /* 49 */ {K::Path,        "base/world/end.pat",        &A.worldEndPath},
    /* 50 */ {K::Particles,   "base/world/end1.pst",       &A.end1Particles},
    /* 51 */ {K::Particles,   "base/world/end2.pst",       &A.end2Particles},
};
// clang-format on

template <class T>
T*& Slot(const Row& row) {
    // The pointer type in a row must fit its kind, because std::get throws std::bad_variant_access
    // on a mismatch. A Path row that held &A.nman would compile and then fail when it is loaded.
    return *std::get<T**>(row.asset);
}

template <class T>
void Drop(const Row& row) {
    T*& object = Slot<T>(row);
    // Deleting null does nothing and the pointer is cleared afterwards, so freeing a row a second
    // time has no effect.
    delete object;
    object = nullptr;
}

// Row numbers count from 1, as in the table's margin: row 1 is kRows[0]. Zero and numbers past the
// end give null, which the callers treat as nothing to do.
const Row* RowAt(int number) {
    if (number < 1 || number > kManifestRows) return nullptr;
    return &kRows[number - 1];
}

}  // namespace

const char* ManifestKindName(ManifestKind kind) {
    // There is no default case, so a compiler can warn when a new kind is left out; the "?" below
    // serves values outside the enum.
    switch (kind) {
        case K::Textures: return "textures";
        case K::Map: return "terrain maps";
        case K::MapCamera: return "terrain cameras";
        case K::Character: return "characters";
        case K::Path: return "paths";
        case K::Particles: return "particle systems";
        case K::Mesh: return "meshes";
        case K::Camera: return "cameras";
        case K::Scratches: return "scratches";
        case K::TwistBuffer: return "twist buffer";
        case K::Credit: return "credit lines";
        case K::TearDrops: return "tear drops";
    }
    return "?";
}

ManifestRowInfo ManifestRow(int number) {
    const Row* row = RowAt(number);
    // An unknown number also reports the kind Textures, so the empty name is what tells it apart
    // from row 1.
    if (!row) return {K::Textures, ""};
    return {row->kind, row->name};
}

// The slot is overwritten without looking at what it held, so a row that is already loaded has to
// be freed before it is loaded again.
void LoadManifestRow(int number) {
    const Row* row = RowAt(number);
    if (!row) return;
    switch (row->kind) {
        case K::Textures:
            LoadMainTextures();
            break;
        case K::Map:
            Slot<CMap>(*row) = new CMap(row->name);
            break;
        case K::MapCamera:
            // This row makes no object: it fills the camera inside the map of the row before, as
            // row 3 does for the map of row 2. Without the map or its camera the row is skipped.
            if (CMap* map = Slot<CMap>(*row); map && map->camera) map->camera->LoadCamAnim(row->name);
            break;
        case K::Character:
            Slot<Mdk>(*row) = new Mdk(row->name);
            break;
        case K::Path: {
            auto* path = new Path();
            path->Load(row->name);
            Slot<Path>(*row) = path;
            break;
        }
        case K::Particles:
            Slot<CPart_System>(*row) = new CPart_System(row->name);
            break;
        case K::Mesh: {
            auto* mesh = new Mesh();
            mesh->Load(row->name);
            // Light maps are added to a mesh that has already read its geometry file. Row 11 has
            // them, while row 19 gives none and skips this step.
            if (row->lightMaps) mesh->LoadLightMaps(row->lightMaps);
            Slot<Mesh>(*row) = mesh;
            break;
        }
        case K::Camera: {
            auto* camera = new CCamera();
            camera->LoadCamAnim(row->name);
            Slot<CCamera>(*row) = camera;
            break;
        }
        case K::Scratches:
            FillScratchTable();
            break;
        case K::TwistBuffer:
            // The buffer is set up from the mesh of row 19, so this row has to come after it.
            TwistDeform::Init(DemoAssets.deformMesh);
            break;
        case K::Credit:
            // `credit` defaults to -1, which is no valid index, so each Credit row has to name its
            // line.
            Slot<CMatrix_Effect>(*row) = CreateCredit(kCredits[row->credit]);
            break;
        case K::TearDrops:
            Init_Ball();
            break;
    }
}

void FreeManifestRow(int number) {
    const Row* row = RowAt(number);
    if (!row) return;
    switch (row->kind) {
        case K::Textures:   // the textures go with the GL context
        case K::MapCamera:  // lives in its map
            break;
        case K::Map: Drop<CMap>(*row); break;
        case K::Character: Drop<Mdk>(*row); break;
        case K::Path: Drop<Path>(*row); break;
        case K::Particles: Drop<CPart_System>(*row); break;
        case K::Mesh: Drop<Mesh>(*row); break;
        case K::Camera: Drop<CCamera>(*row); break;
        case K::Scratches:
            ConsoleLog("** Freeing bars");
            // The table is emptied through its count alone; the entries are left as they are.
            ScratchTable.count = 0;
            break;
        // FreeDemo goes upwards through the rows, so the mesh of row 19 is already deleted by now
        // and TwistDeform::Free must not rely on it.
        case K::TwistBuffer: TwistDeform::Free(); break;
        case K::Credit: Drop<CMatrix_Effect>(*row); break;
        case K::TearDrops: Free_Ball(); break;
    }
}

int MusicFadeVolume(float elapsed) {
    // Falls in a straight line from 150 at 0 s through 75 at 2 s to 0 at 4 s, with fractions cut
    // off: 1 s gives 112.5 and returns 112. The value is not clamped, so the range 150 to 0 holds
    // for times from 0 to 4 s.
    return static_cast<int>(150.0f - elapsed * 150.0f / 4.0f);
}

void RunMusicFade(const std::function<void(int)>& setVolume, const std::function<void()>& betweenFrames) {
    SceneClock clock;
    // This length must match the 4 in MusicFadeVolume, or the fade would stop short of silence or
    // run past it.
    clock.Start(4.0f);
    while (clock.Update()) {
        // The callback runs before the frame is cleared, so what it draws into the frame does not
        // reach the screen. An empty callback is allowed.
        if (betweenFrames) betweenFrames();
        ClearFrame();
        setVolume(MusicFadeVolume(clock.elapsed));
        PresentFrame();
    }
}

void FinishLoading() {
    // By now the rows have read their files. Code that runs after this point can no longer open
    // "base/..." from the unpack folder.
    DeleteUnpackedFiles();
    Metaballs::Configure(kMetaballGrid, kBalls);
    ConsoleLog("*** Demo Loaded ***");
    // The console slides out after the last message has been logged to it; a run without a console
    // skips this.
    if (g_consoleExists && g_console) g_console->SlideOut();
}

void SetManifestRowObserver(ManifestRowObserver observer) { g_rowObserver = observer; }

void LoadDemo() {
    using Clock = std::chrono::steady_clock;
    // Runs a step whether or not an observer is set, and reports its length in milliseconds. The
    // steady clock keeps the figure right even if the system time is changed meanwhile.
    auto timed = [](int row, const auto& step) {
        const Clock::time_point start = Clock::now();
        step();
        if (g_rowObserver)
            g_rowObserver(row, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    };
    ConsoleLog("*** Demo Loading ***");
    for (int n = 1; n <= kManifestRows; ++n) timed(n, [n] { LoadManifestRow(n); });
    // Row 0 is not in the manifest; the observer receives the closing work under that number.
    timed(0, FinishLoading);
    // The scenes are rehearsed while the launcher music fades, a scene
    // between two of the fade's frames, and the rest after it: the renderer
    // then meets nothing new once the show plays.
    ShowWarmUp warmUp;
    // Each frame of the fade rehearses one step, so a slow machine gets through fewer of them here
    // and leaves more to Finish.
    RunMusicFade(SetVolumeAll, [&] { warmUp.Step(); });
    warmUp.Finish();
    // The stream is stopped after the last rehearsal, and until then it plays on at the volume the
    // fade left.
    StopStream();
}

void FreeDemo() {
    // The console comes back before the rows are freed, so the messages logged while freeing can
    // be seen on it.
    if (g_consoleExists && g_console) g_console->SlideIn();
    ConsoleLog("*** Stopping Demo ***");
    // Row 1 is left out because the main textures are not freed one by one. Going upwards, each
    // map is deleted before its camera row is reached, which works because that row frees nothing
    // itself.
    for (int n = 2; n <= kManifestRows; ++n) FreeManifestRow(n);
    // The echo programs belong to no manifest row, so they need their own release here.
    ReleaseEchoPrograms();
    ConsoleLog("*** Demo stopped ***");
}
