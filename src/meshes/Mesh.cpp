// The mesh model after reading: the finishing pass of loading, the object
// cursor, keyframe animation and freeing.

#include "meshes/Mesh.h"

#include <algorithm>
#include <cmath>

#include "display/LoadingConsole.h"
#include "display/SceneClock.h"

Mesh::Mesh() = default;

Mesh::~Mesh() {
    ConsoleLog("- Freeing Mesh");
    for (MeshObject& object : objects) {
        object.positionTrack = MeshTrack();
        object.rotationTrack = MeshTrack();
        object.faces = {};
        object.vertices = {};
        object.colours = {};
        object.texCoords = {};
    }
    ConsoleLog("... freeing mats (%i)", materialCount);
    for (MeshMaterial& material : materials) material.pixels = {};
}

// The cursor points into the vector's storage, so it must be set again after anything that
// reallocates objects.
void Mesh::FirstObject() { cursor = objects.empty() ? nullptr : objects.data(); }

// Stops on the last object instead of stepping past it, so the extra call at the end of a counted
// loop does no harm.
void Mesh::NextObject() {
    if (!cursor) return;
    if (cursor + 1 < objects.data() + objects.size()) ++cursor;
}

// A path with one '/' such as trees/leaf.jpg gives trees/@eaf.jpg, and leaf.jpg gives @eaf.jpg.
// With more than two, the character after the second is still the one replaced, even when it
// belongs to a folder: a/b/c/d.jpg gives a/b/@/d.jpg.
std::string AlphaMaskPath(const std::string& texturePath) {
    std::string mask = texturePath;
    const size_t first = mask.find('/');
    size_t slash = first == std::string::npos ? std::string::npos : mask.find('/', first + 1);
    if (slash == std::string::npos) slash = mask.rfind('/');
    const size_t at = slash == std::string::npos ? 0 : slash + 1;
    // An empty path, or one that ends at the chosen '/', has no character to replace and gets the
    // '@' appended.
    if (at < mask.size()) {
        mask[at] = '@';
    } else {
        mask += '@';
    }
    return mask;
}

// Works in two passes over the objects: the first places them, sets the name flags and sums the
// centres, the second measures the radii. They cannot be merged, because the mesh's centre is
// known only after every vertex has been added.
void Mesh::Finish() {
    centre = CVector();
    radius = 0.0f;
    int total = 0;
    FirstObject();
    for (size_t i = 0; i < objects.size(); ++i) {
        MeshObject& o = *cursor;
        if (o.type == kMeshObjectTriangles) {
            o.pivot = CVector();
            o.position = CVector();
            o.positionTrack.cursor = 3;
            if (keyframesEnabled && o.positionTrack.keyCount >= 1) {
                o.pivot = o.positionTrack.keys[0];
                o.position = o.positionTrack.keys[0];
            }
            o.centre = CVector();
            for (const CVector& v : o.vertices) {
                const CVector q = v + o.position;
                // The mesh's centre is weighted by vertices, not by objects: one vertex at x = 0
                // in one mesh and three at x = 4 in another give 3.
                centre += q;
                o.centre += q;
                ++total;
            }
            if (o.vertexCount > 0) o.centre /= static_cast<float>(o.vertexCount);

            // The second character decides between the two flags, so they exclude each other:
            // "%lamp" glows, "%%leaf" is only alpha tested.
            o.glow = o.name[0] == '%' && o.name[1] != '%';
            o.alphaTested = o.name[0] == '%' && o.name[1] == '%';
            o.vertexLitOnly = o.name[0] == '@';
            if (o.alphaTested && o.material >= 0 && o.material < materialCount) {
                MeshMaterial& material = materials[static_cast<size_t>(o.material)];
                // Several objects can share a material; the flag is set on the first one, so the
                // mask is combined with the picture once.
                if (!material.alphaBuilt) {
                    material.alphaBuilt = true;
                    const std::string colourPath = material.path;
                    BuildAlphaTexture(o.material, AlphaMaskPath(colourPath).c_str(),
                                      colourPath.c_str());
                }
            }
        }
        if (o.type == kMeshObjectTriangles || o.type == kMeshObjectLight) {
            MeshTrack& p = o.positionTrack;
            if (keyframesEnabled && p.keyCount > 1) {
                p.cursor = 3;
                o.pivot = p.keys[1];
                o.position = p.keys[1];
                animated = true;
                // The mesh's range covers the tracks of all its objects: starting from 20000 and
                // 0, tracks over 10..90 and 0..120 give 0..120. The explicit type is needed
                // because the key frames are uint16_t.
                minFrame = std::min<int32_t>(minFrame, p.frames.front());
                maxFrame = std::max<int32_t>(maxFrame, p.frames.back());
            }
            MeshTrack& r = o.rotationTrack;
            if (keyframesEnabled && r.keyCount > 1) {
                o.rotation = r.keys[0];
                r.cursor = 3;
                animated = true;
                minFrame = std::min<int32_t>(minFrame, r.frames.front());
                maxFrame = std::max<int32_t>(maxFrame, r.frames.back());
            }
        }
        NextObject();
    }
    if (total != 0) centre /= static_cast<float>(total);

    FirstObject();
    for (size_t i = 0; i < objects.size(); ++i) {
        MeshObject& o = *cursor;
        o.radius = 0.0f;
        for (const CVector& v : o.vertices) {
            const CVector q = v + o.position;
            // Each object is measured from its own centre, the whole mesh from the common one.
            o.radius = std::max(o.radius, Distance(o.centre, q));
            radius = std::max(radius, Distance(centre, q));
        }
        NextObject();
    }
    frame = 0.0;
}

namespace {

// Places `value` on the track for the key frame `frame`; false when the
// track has ended (its last key is not after the frame). Keys beyond the end
// of a short track stand for its last key.
bool EvaluateTrack(MeshTrack& track, double frame, CVector& value) {
    const int32_t n = static_cast<int32_t>(track.keyCount);
    // The cursor is kept between calls, so the search resumes at the group used last. It goes back
    // to the first group once another step would reach the track's last key.
    if (track.cursor < 3 || track.cursor + 3 >= n - 1) track.cursor = 3;
    // Callers pass only tracks with more than one key, so n - 1 is a valid index. A frame equal to
    // the last key's already counts as ended.
    if (!(track.frames[static_cast<size_t>(n - 1)] > frame)) return false;
    // With two keys, the four control points become keys 0, 1, 1 and 1.
    auto key = [&](int32_t i) { return static_cast<size_t>(i < n - 1 ? i : n - 1); };
    // For key frames 0, 3, 7, 10, 13, 17, 20 and frame 15, the cursor moves from 3 to 6; the group
    // then spans 10 to 20 and t is 0.5.
    while (track.frames[key(track.cursor)] <= frame && track.cursor + 3 <= n - 1) {
        track.cursor += 3;
    }
    const int32_t c = track.cursor;
    const double from = track.frames[key(c - 3)];
    const double span = static_cast<double>(track.frames[key(c)]) - from;
    // Two curve keys on the same frame would otherwise divide by zero.
    const float t = span != 0.0 ? static_cast<float>((frame - from) / span) : 0.0f;
    value = BezierPoint(track.keys[key(c - 3)], track.keys[key(c - 2)], track.keys[key(c - 1)],
                        track.keys[key(c)], t);
    return true;
}

}  // namespace

void Mesh::Animate(const SceneClock* clock) {
    float share = 0.0f;
    // Without a clock, or with a zero duration, the share stays 0 and the animation stands at
    // minFrame.
    if (clock && clock->duration != 0.0f) share = clock->elapsed / clock->duration;
    frame = static_cast<double>(maxFrame - minFrame) * share + minFrame;
    if (!std::isfinite(frame)) frame = minFrame;
    const double last = static_cast<double>(maxFrame) - 1.0;
    // With maxFrame 100, last is 99 and frame 250 loses ceil(151 / 100) = 2 lengths, giving 50.
    // The loop after it catches what rounding leaves over, and the test on maxFrame keeps a mesh
    // without tracks from dividing by zero.
    if (maxFrame > 0 && frame > last) {
        // The same as subtracting maxFrame until the frame is at most last.
        frame -= std::ceil((frame - last) / maxFrame) * maxFrame;
        while (frame > last) frame -= maxFrame;
    }
    for (MeshObject& o : objects) {
        if (!keyframesEnabled) break;  // tracks are kept but never played
        if (o.type != kMeshObjectTriangles && o.type != kMeshObjectLight) continue;
        if (o.positionTrack.keyCount > 1) {
            CVector value;
            // When the track has ended, the object keeps the placement it had.
            if (EvaluateTrack(o.positionTrack, frame, value)) {
                o.position = value;
                if (o.type == kMeshObjectLight) o.lightPosition = value;
            }
        }
        if (o.rotationTrack.keyCount > 1) {
            CVector value;
            if (EvaluateTrack(o.rotationTrack, frame, value)) {
                o.rotation = CVector(-value.x, -value.y, -value.z);
            }
        }
    }
    FirstObject();
}
