/*
 * Builds a character from a text description and a binary frames file, then animates it by
 * overwriting the vertices of its mesh. The constructor reads the description word by word in a
 * fixed order, and ReadFrames fills the flat frame array before the model is loaded, so the two
 * vertex counts can be compared. A failed check goes through Fatal and does not return. For
 * drawing, MorphAt asks ChooseMdkFrames for two key frames and a fraction, Morph writes the blend
 * into the mesh, and the mesh then draws itself from those vertices.
 */
#include "meshes/Mdk.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "display/LoadingConsole.h"
#include "display/Messages.h"
#include "display/SceneClock.h"
#include "launcher/EngineDefaults.h"
#include "meshes/ByteReader.h"
#include "paths/TextTokens.h"
#include "platform/GL.h"

namespace {

constexpr const char* kWhere = "Mdk::constructor";

// Does not return, so code after a failed check can use the values as read without another branch.
[[noreturn]] void Fatal(const std::string& problem) {
    ReportError(kWhere, problem.c_str());
    EndRunAfterMessage();
}

// Truncation toward zero; values out of range (or not numbers) give 0.
int64_t Truncated(float v) {
    // The bound lies just under 2^63 (about 9.22e18); converting a float outside the int64_t range
    // is undefined behaviour.
    if (!std::isfinite(v) || std::fabs(v) >= 9.0e18f) return 0;
    return static_cast<int64_t>(v);
}

// Reads a frames file: F and V, then F x V vertices.
void ReadFrames(const std::string& path, Mdk& mdk) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path.c_str(), bytes)) Fatal(path + " : frames file unfound !");
    ByteReader in(bytes.data(), 0, bytes.size());
    int32_t f = 0;
    int32_t v = 0;
    if (!in.I32(f) || !in.I32(v)) Fatal(path + " : the frames file is cut short");
    if (f <= 0 || v < 0) {
        Fatal(path + " : the frames file holds " + std::to_string(f) + " frames of " +
              std::to_string(v) + " vertices");
    }
    // A vertex is three 4-byte floats: 10 frames of 100 vertices need 12000 bytes after the two
    // counts.
    const uint64_t needed = static_cast<uint64_t>(f) * static_cast<uint64_t>(v) * 12;
    // A longer file gives the frames it announces; the rest is not read.
    if (in.Remaining() < needed) {
        Fatal(path + " : " + std::to_string(f) + " frames of " + std::to_string(v) +
              " vertices need " + std::to_string(needed) + " bytes, the file has " +
              std::to_string(in.Remaining()));
    }
    mdk.frameCount = f;
    mdk.vertexCount = v;
    mdk.frames.assign(static_cast<size_t>(needed / 12), CVector());
    for (CVector& p : mdk.frames) {
        in.F32(p.x);
        in.F32(p.y);
        in.F32(p.z);
    }
}

}  // namespace

Mdk::Mdk(const char* path) {
    TextTokens in(path);
    if (!in.Opened()) Fatal("file unfound !");
    ConsoleLog("*** Loading Mdk %s", path);

    std::string framesPath;
    if (!in.Word("the header") || !in.Word("the frames file", &framesPath)) Fatal(in.Problem());
    ReadFrames(framesPath, *this);

    std::string folder;
    std::string modelPath;
    if (!in.Word("the texture folder", &folder) || !in.Word("the model file", &modelPath)) {
        Fatal(in.Problem());
    }
    // TexturePrefix is not part of this object and holds the folder only while the model loads;
    // clearing it straight after keeps it from carrying over to later loads.
    TexturePrefix = folder;
    // Must be off before Load, because the finishing pass reads it: the model's own tracks then
    // neither place the objects nor widen the frame range.
    mesh.keyframesEnabled = false;
    const bool loaded = mesh.Load(modelPath.c_str());
    TexturePrefix.clear();
    if (loaded) {
        // Morph deals one frame's vertices out over the triangle objects in order, so their counts
        // must add up: meshes of 300 and 200 vertices need 500 per frame. A model that did not
        // load skips this check.
        int32_t total = 0;
        for (const MeshObject& o : mesh.objects) {
            if (o.type == kMeshObjectTriangles) total += o.vertexCount;
        }
        if (total != vertexCount) {
            Fatal(framesPath + " : its frames hold " + std::to_string(vertexCount) +
                  " vertices, " + modelPath + " has " + std::to_string(total));
        }
    }

    int colourFlag = 0;
    if (!in.Int("the vertex-colour flag", colourFlag)) Fatal(in.Problem());
    // Only the value 1 is followed by a path; after any other number the next word is taken as the
    // frame rate.
    if (colourFlag == 1) {
        std::string colourPath;
        if (!in.Word("the vertex-colour file", &colourPath)) Fatal(in.Problem());
        if (!mesh.LoadColors(colourPath.c_str())) EndRunAfterMessage();
    }
    if (!in.Float("the frame rate", fps) || !in.Float("the scale", scale)) Fatal(in.Problem());
}

Mdk::~Mdk() { frames = {}; }

void Mdk::Morph(int a, int b, float t) {
    if (a < 0 || a >= frameCount || b < 0 || b >= frameCount) return;
    const size_t v = static_cast<size_t>(vertexCount);
    const CVector* A = frames.data() + static_cast<size_t>(a) * v;
    const CVector* B = frames.data() + static_cast<size_t>(b) * v;
    // Runs on across objects and is not reset: after a mesh of 300 vertices, the next one starts
    // at vertex 300 of the frame.
    size_t k = 0;
    for (MeshObject& o : mesh.objects) {
        if (o.type != kMeshObjectTriangles) continue;
        for (CVector& vertex : o.vertices) {
            // Keeps the reads inside the two frames; vertices beyond the frame's count stay as
            // they were.
            if (k >= v) break;
            vertex = (A[k] + (B[k] - A[k]) * t) * scale;
            ++k;
        }
    }
    mesh.FirstObject();
}

// With elapsed 1.25, fps 10, 8 frames and resolution 10, the position is 12.5: a is 12 % 8 = 4, b
// is 5, steps is 125 % 80 = 45, m is 4.5 and t is 0.5.
MdkFrameChoice ChooseMdkFrames(float elapsed, float fps, int frameCount, int resolution) {
    MdkFrameChoice choice;
    if (frameCount <= 0 || resolution <= 0) return choice;
    const int64_t whole = Truncated(elapsed * fps);
    int a = static_cast<int>(whole % frameCount);
    // The remainder takes the sign of the dividend, so a negative time can give a negative index.
    if (a < 0 || a >= frameCount) a = 0;
    int b = a + 1;
    // The last frame blends towards the first, which closes the loop.
    if (b >= frameCount) b = 0;
    // Wraps at the same loop length as a, counted in fraction steps; the product is formed in 64
    // bits so it cannot overflow an int.
    const int64_t steps =
        Truncated(elapsed * fps * static_cast<float>(resolution)) %
        (static_cast<int64_t>(frameCount) * resolution);
    const float m = static_cast<float>(steps) / static_cast<float>(resolution);
    choice.a = a;
    choice.b = b;
    choice.t = m - static_cast<float>(a);
    return choice;
}

void Mdk::MorphAt(const SceneClock* clock, int resolution) {
    const float elapsed = clock ? clock->elapsed : 0.0f;
    const MdkFrameChoice c = ChooseMdkFrames(elapsed, fps, frameCount, resolution);
    Morph(c.a, c.b, c.t);
}

void Mdk::Draw(float x, float y, float z, float rx, float ry, float rz, const SceneClock* clock) {
    MorphAt(clock, 10);
    mesh.Draw(CVector(x, y, z), CVector(rx, ry, rz));
}

void Mdk::DrawLit(float x, float y, float z, float rx, float ry, float rz,
                  const SceneClock* clock) {
    glColor3f(1.0f, 1.0f, 1.0f);
    MorphAt(clock, 100);
    mesh.DrawLit(CVector(x, y, z), CVector(rx, ry, rz));
}
