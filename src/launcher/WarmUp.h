// The warm-up behind the loading console: every scene is rehearsed at the
// moments where its drawing changes, so that the software renderer meets
// every combination of GL state the show draws with (and compiles its code
// for it) during the load instead of in the middle of a scene.
//
// A rehearsal draws real frames with the real assets into the back buffer
// and shows none of them (SceneLoop.h). Everything it moves is put back
// afterwards: the pseudo-random sequence, the scratch table, the cut list,
// the render-target slots (1, 15, 16, 18) of the main texture table, the
// assets' animation state (characters' morphs and scale, meshes' tracks,
// cameras, terrain shade, particles, credit lines, tear drops, metaballs,
// the twist buffer) and the GL state, so that the show draws exactly what it
// draws without a warm-up. What stays is what the renderer learnt, and the
// echo passes' fragment programs (EchoPass.h).
#pragma once

#include <memory>
#include <vector>

// The scene times (in the scene clock's timeline) scene 1..11 is rehearsed
// at, increasing: its start, its openings, endings, cuts and transitions,
// and the moments its own drawing changes (actors, passes, captions).
std::vector<float> WarmUpMoments(int scene);

// Rehearses the scenes one at a time. The state the rehearsals move is taken
// when the warm-up is made and put back when it finishes (Finish, or the
// destructor). Needs the loaded assets (LoadDemo's rows and FinishLoading)
// and a current GL context.
class ShowWarmUp {
public:
    ShowWarmUp();
    ~ShowWarmUp();
    ShowWarmUp(const ShowWarmUp&) = delete;
    ShowWarmUp& operator=(const ShowWarmUp&) = delete;

    // Rehearses the next scene and leaves the GL state, the pseudo-random
    // sequence and the frame's viewport as it found them (the back buffer
    // holds the rehearsal: clear it before presenting). False once every
    // scene has been rehearsed.
    bool Step();
    // The scenes not rehearsed yet, then everything put back. Idempotent.
    void Finish();

private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
    int nextScene_ = 1;
};

// Rehearses every scene at once (ShowWarmUp to the end).
void WarmUpShow();
