// Small GL 1.x drawings, one per feature of the layer's contract, made the
// same way by the desktop GL (gles_features_gl, the reference) and by the
// layer over OpenGL ES 3 (gles_layer_tests), so that the two pictures and
// the numbers the drawings read back can be compared.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kFeatureSize = 128;  // each drawing's square, at the window's lower left

struct Feature {
    const char* name;
    void (*draw)();
    // The largest difference of a colour channel allowed between the two
    // pictures (0: they must be the same bytes).
    int tolerance;
    // How many pixels may differ by more than that (0 unless a comment in
    // the table says why).
    int pixelsAllowed = 0;
};

const std::vector<Feature>& Features();

// Puts the known start state (the one every drawing starts from and is put
// back to), runs the drawing, and reads back its square as RGBA bytes, rows
// bottom-up. `values` gets the numbers the drawing noted, as text, and the
// GL error the drawing left.
std::vector<uint8_t> DrawFeature(const Feature& feature, std::string& values);
