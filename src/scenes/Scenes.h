// The eleven scene operations of the storyboard. Each starts its own clock,
// runs its frame loop until the clock passes its duration or the abort flag
// is set, and returns.
#pragma once

void SceneForestRun();
void SceneRemembrance();
void SceneTitle();
void SceneMatrixCredits();
void SceneGrotto();
void SceneTears();
void SceneSlowDeath();
void SceneParadise();
void SceneBlueSky();
void SceneReunion();
void SceneEndCredits();
