// Loading and freeing every asset of the show.
//
// LoadDemo creates the assets in one fixed order of 51 rows while the
// loading console shows the progress, then removes the unpacked files, slides
// the console away and fades the launcher music out over 4 s, rehearsing the
// scenes meanwhile (WarmUp.h). FreeDemo destroys them again after the last
// scene. The manifest owns the asset objects from LoadDemo to FreeDemo;
// scenes borrow them through DemoAssets.
#pragma once

#include <functional>

class CMap;
class CCamera;
class CMatrix_Effect;
class CPart_System;
class Mdk;
class Mesh;
class Path;

// The show's asset objects, one per manifest row, each named after its file.
// Null before LoadDemo and after FreeDemo (and for rows whose class is not
// part of the program yet).
struct DemoAssetRecord {
    // Terrain worlds; each carries its own camera and that camera's animation.
    CMap* foretMap = nullptr;     // base/foret/foret.map + foret.cam
    CMap* paradiMap = nullptr;    // base/paradi/paradi.map + paradi.cam
    CMap* worldMap = nullptr;     // base/world/world.map + world.cam

    // Characters.
    Mdk* girlForet = nullptr;     // base/girl/girl_foret.shd
    Mdk* girlDown = nullptr;      // base/girl/girl_down.shd
    Mdk* girlTombe = nullptr;     // base/girl/girl_tombe.shd
    Mdk* nman = nullptr;          // base/man/nman.shd
    Mdk* wman = nullptr;          // base/man/wman.shd
    Mdk* dman = nullptr;          // base/man/dman.shd
    Mdk* sgirl = nullptr;         // base/slow/sgirl.shd
    Mdk* sman = nullptr;          // base/slow/sman.shd
    Mdk* sdgirl = nullptr;        // base/slow/sdgirl.shd
    Mdk* head = nullptr;          // base/head/head.shd
    Mdk* mfly = nullptr;          // base/man/mfly.shd
    Mdk* pman = nullptr;          // base/man/pman.shd
    Mdk* gus = nullptr;           // base/gus/gus.shd
    Mdk* agirl = nullptr;         // base/acour/agirl.shd
    Mdk* aman = nullptr;          // base/acour/aman.shd
    Mdk* egirl = nullptr;         // base/acour/egirl.shd
    Mdk* eman = nullptr;          // base/acour/eman.shd

    // Paths.
    Path* foretGirlPath = nullptr;   // base/foret/girl.pat
    Path* titlePath = nullptr;       // base/title/title.pat
    Path* wmanPath = nullptr;        // base/man/wman.pat
    Path* dmanPath = nullptr;        // base/man/dman.pat
    Path* worldGirlPath = nullptr;   // base/world/girl.pat
    Path* worldEndPath = nullptr;    // base/world/end.pat

    // Meshes (the scene sets with their light maps).
    Mesh* deathMesh = nullptr;    // base/death/death.3ds + death8.zub
    Mesh* deformMesh = nullptr;   // base/meshes/deform.3ds
    Mesh* grotMesh = nullptr;     // base/grot/grot.3ds + grot8.zub
    Mesh* pleurMesh = nullptr;    // base/pleur/pleur.3ds + pleur8.zub
    Mesh* ballMesh = nullptr;     // base/meshes/ball.3ds

    // Cameras with their animations.
    CCamera* deathCamera = nullptr;   // base/death/death.cam
    CCamera* grotCamera = nullptr;    // base/grot/grot.cam
    CCamera* pleurCamera = nullptr;   // base/pleur/pleur.cam
    CCamera* slowCamera = nullptr;    // base/slow/slow.cam

    // Particle systems.
    CPart_System* titleParticles = nullptr;    // base/title/title.pst
    CPart_System* title2Particles = nullptr;   // base/title/title2.pst
    CPart_System* gusParticles = nullptr;      // base/gus/gus.pst
    CPart_System* loveParticles = nullptr;     // base/world/love.pst
    CPart_System* end1Particles = nullptr;     // base/world/end1.pst
    CPart_System* end2Particles = nullptr;     // base/world/end2.pst

    // The falling-glyph credit lines.
    CMatrix_Effect* musicsCredit = nullptr;   // "Musics : Dol-K", 0..6 s
    CMatrix_Effect* engineCredit = nullptr;   // "Engine : Tolven", 6..12 s
    CMatrix_Effect* grafixCredit = nullptr;   // "Grafix : Belun", 12..18 s
};

extern DemoAssetRecord DemoAssets;

void LoadDemo();
void FreeDemo();

// What a manifest row makes.
enum class ManifestKind {
    Textures,     // the main texture table, slots 1..19
    Map,          // a terrain world
    MapCamera,    // the animation of a terrain world's own camera
    Character,
    Path,
    Particles,
    Mesh,         // a mesh, with its light maps when the row names them
    Camera,       // a camera with its animation
    Scratches,    // the film scratches
    TwistBuffer,  // the work buffer of the twisting mesh
    Credit,       // a falling-glyph credit line
    TearDrops,    // the tear-drop table
};
constexpr int kManifestKinds = 12;
const char* ManifestKindName(ManifestKind kind);

constexpr int kManifestRows = 51;

struct ManifestRowInfo {
    ManifestKind kind;
    const char* name;  // the file, or what the row makes
};

// Row 1..51.
ManifestRowInfo ManifestRow(int number);
// Creates or frees one row's asset on its own (LoadDemo and FreeDemo run
// them all in order).
void LoadManifestRow(int number);
void FreeManifestRow(int number);

// The steps after the last row: the unpacked files are deleted, the effects
// are configured, "*** Demo Loaded ***" is logged and the console starts
// sliding away. LoadDemo then runs the music fade and stops the stream.
void FinishLoading();

// Called after each row LoadDemo creates (1..51) with the milliseconds it
// took, and once with row 0 for the steps after the last row (clean-up and
// the effects' set-up); null by default. The benchmark times the load with it.
using ManifestRowObserver = void (*)(int row, double milliseconds);
void SetManifestRowObserver(ManifestRowObserver observer);

// 150 - elapsed x 150 / 4, truncated toward zero: the launcher music's volume
// at `elapsed` seconds into its fade.
int MusicFadeVolume(float elapsed);
// The 4 s fade on its own clock: clear, volume, present, until the clock
// passes 4 s; pumps no window messages. `betweenFrames`, when given, runs
// before each frame is cleared (LoadDemo warms the renderer up there).
void RunMusicFade(const std::function<void(int)>& setVolume,
                  const std::function<void()>& betweenFrames = {});
