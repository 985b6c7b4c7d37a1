// The scenes of the show, played in order.
#pragma once

// Plays every scene, or only scene `onlyScene` (1..11) when it is not 0.
void RunStoryboard(int onlyScene);
