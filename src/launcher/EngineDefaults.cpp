/*
 * Defines two engine-wide values and restores their starting values on request.
 */
#include "launcher/EngineDefaults.h"

std::string TexturePrefix(1, ' ');
float SunShadowFactor = 0.48f;

void InitEngineDefaults() {
    SunShadowFactor = 0.48f;
    TexturePrefix.assign(1, ' ');
}
