#include "launcher/EngineDefaults.h"

std::string TexturePrefix = " ";
float SunShadowFactor = 0.48f;

void InitEngineDefaults() {
    SunShadowFactor = 0.48f;
    TexturePrefix = " ";
}
