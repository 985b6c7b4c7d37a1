// gles_features_gl: the reference pictures of the layer's feature tests,
// drawn by the desktop GL. Writes <out_dir>/<name>.rgba (the drawing's
// square, RGBA rows bottom-up) and <name>.values (the numbers it read back)
// for every drawing of Features.h.
#include <cstdio>
#include <string>

#include "gles/layer/Features.h"
#include "support/GLTestContext.h"

namespace {

bool WriteFile(const std::string& path, const void* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gles_features_gl <out_dir>\n");
        return 2;
    }
    if (!EnsureGLTestContext()) {
        std::fprintf(stderr, "gles_features_gl: no GL context\n");
        return 1;
    }
    const std::string dir = argv[1];
    for (const Feature& f : Features()) {
        std::string values;
        const std::vector<uint8_t> pixels = DrawFeature(f, values);
        if (!WriteFile(dir + "/" + f.name + ".rgba", pixels.data(), pixels.size()) ||
            !WriteFile(dir + "/" + f.name + ".values", values.data(), values.size())) {
            std::fprintf(stderr, "gles_features_gl: cannot write %s/%s\n", dir.c_str(), f.name);
            return 1;
        }
    }
    return 0;
}
