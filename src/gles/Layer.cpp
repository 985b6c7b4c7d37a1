// The GL 1.x entry points of the layer's contract (gles/Contract.h) that
// keep state, build geometry and run display lists; textures and pixel
// transfers are in Pixels.cpp. Every function here carries the name the
// engine calls, with "ml" in front: the contract maps one to the other.
#include "gles/Contract.h"  // first: the GL headers then declare the layer's functions

#include "gles/Layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <GL/glu.h>

#include "gles/Context.h"
#include "gles/FragmentProgram.h"

namespace gles {

namespace {

// StartLayer hands its finished LayerContext over to this pointer and StopLayer deletes it, so a
// reference got from Current() dangles once StopLayer has run. While it is null, draws and string
// queries return early.
LayerContext* g_context = nullptr;  // the current ES context's, as GL has one current context
// StartLayer builds a fresh LayerContext, so state set here before the start is not carried into
// the real context.
LayerContext g_unstarted;           // answers calls made with no layer context (they do nothing)

}  // namespace

LayerContext& Current() { return g_context ? *g_context : g_unstarted; }

// Keeps the first error until glGetError takes it, as GL does: an invalid enum followed by a stack
// overflow reads back as the invalid enum. It returns void, so entry points can report and leave
// in one statement with return SetError(...).
void SetError(GLenum error) {
    LayerContext& c = Current();
    if (c.error == GL_NO_ERROR) c.error = error;
}

// Marks the uniforms that Upload sends as out of date: DrawVertices compares this serial with the
// one noted in the program. Call it after changing the viewport size, fog values, light values or
// alpha reference. The switches need no call, because FeaturesForState reads them anew for each
// draw; light 0 changes the uploaded base colour too, but it also selects another shader, so each
// shader's stored base still fits.
void Changed() { ++Current().serial; }

// Gives the top of the selected stack for editing in place; in texture mode that is the stack of
// the active unit. Whoever writes through it must call MatrixChanged afterwards, or the cached
// product and the uploaded matrices stay as they were. back() is defined because glPopMatrix
// leaves at least one matrix on a stack.
Matrix& CurrentMatrix() {
    LayerContext& c = Current();
    switch (c.state.transform.matrixMode) {
        case GL_PROJECTION: return c.matrices.projection.back();
        case GL_TEXTURE: return c.matrices.texture[c.state.texture.active].back();
        default: return c.matrices.modelview.back();
    }
}

namespace {

// Makes the same choice as CurrentMatrix, but returns the whole stack for pushing and popping. The
// two switches have to agree, or a push would copy one matrix while later calls edit another.
std::vector<Matrix>& CurrentStack() {
    LayerContext& c = Current();
    switch (c.state.transform.matrixMode) {
        case GL_PROJECTION: return c.matrices.projection;
        case GL_TEXTURE: return c.matrices.texture[c.state.texture.active];
        default: return c.matrices.modelview;
    }
}

// The limit counts the bottom matrix too: a stack holding one matrix takes 31 more in modelview or
// projection mode, and 9 more in texture mode.
size_t StackLimit(GLenum mode) { return mode == GL_TEXTURE ? 10 : 32; }  // Mesa's depths

// Two caches hang on this serial: the product kept by ModelviewProjection and the matrices each
// shader program last received. It is separate from the serial of Changed, so moving an object
// does not resend light and fog.
void MatrixChanged() { ++Current().matrixSerial; }

// ---- display lists --------------------------------------------------------------

bool Recording() {
    // Calls made by a running list are not recorded. With GL_COMPILE_AND_EXECUTE, a glCallLists is
    // stored as one command and then run at once; without the replaying test, the commands inside
    // the called list would be stored a second time in the new one.
    const DisplayLists& l = Current().lists;
    return l.compiling != 0 && l.replaying == 0;
}

// The command must own what it needs, since it runs long after the call that made it.
// MIRELUNE_RECORD captures by value, which copies a pointer but not what it points to, so entry
// points taking pointers read the values out first and record those.
void Record(std::function<void()> command) { Current().lists.pending.commands.push_back(std::move(command)); }

// In a list being made, the call is kept; with GL_COMPILE it is not run now.
#define MIRELUNE_RECORD(...)                                    \
    do {                                                        \
        if (Recording()) {                                      \
            Record([=] { __VA_ARGS__; });                       \
            if (!Current().lists.executing) return;             \
        }                                                       \
    } while (0)

// The name is looked up when the list runs, not when the call to it was recorded, so a list that
// calls another gets whatever that name holds at that moment. A name with no list is skipped
// without an error, and one reserved by glGenLists but not yet filled runs no commands.
void RunList(GLuint name) {
    LayerContext& c = Current();
    auto it = c.lists.lists.find(name);
    if (it == c.lists.lists.end() || c.lists.replaying > 64) return;  // GL's nesting limit is 64
    // Raised before the first command, so that Recording() is false and the commands take effect.
    // It is a depth and not a flag because lists call lists: when an inner one ends, the outer one
    // is still replaying.
    ++c.lists.replaying;
    // The list stays where it is while it runs: glNewList and glDeleteLists
    // are never kept in a list, so nothing it runs can replace it.
    const DisplayList& list = it->second;
    // Each command calls its entry point again with the stored arguments, so argument checks and
    // errors happen here, at replay, just as for a direct call.
    for (const auto& command : list.commands) command();
    --c.lists.replaying;
}

// ---- drawing ---------------------------------------------------------------------

Vertex MakeVertex(float x, float y, float z, float w) {
    // Copies the current colour, normal and coordinates into the vertex at once, which is what
    // lets a glColor4f between two vertices change the second and leave the first alone.
    const CurrentValues& v = Current().state.current;
    // Zeroed first, so the pixel offset is 0 for an ordinary vertex; AppendWideSegment is what
    // gives it other values.
    Vertex out{};
    out.position[0] = x;
    out.position[1] = y;
    out.position[2] = z;
    out.position[3] = w;
    std::memcpy(out.colour, v.colour, sizeof out.colour);
    std::memcpy(out.normal, v.normal, sizeof out.normal);
    std::memcpy(out.texCoord0, v.texCoord[0], sizeof out.texCoord0);
    std::memcpy(out.texCoord1, v.texCoord[1], sizeof out.texCoord1);
    out.fogCoord = v.fogCoord;
    return out;
}

// Only gathers the vertex. Its position stays in object coordinates until the draw at glEnd, so
// the matrices that count are those current at that point.
void EmitVertex(float x, float y, float z) {
    LayerContext& c = Current();
    if (!c.inBegin) return;  // a vertex outside glBegin/glEnd does nothing
    c.vertices.push_back(MakeVertex(x, y, z, 1.0f));
}

// Window position of clip coordinates under the current viewport.
void ClipToWindow(const float clip[4], float& x, float& y) {
    const GLint* v = Current().state.viewport.box;
    // Divides by w, so callers first make sure that w is above zero. For example, clip x 0.5 with
    // w 1 in a viewport starting at 0 and 640 wide gives (0.5 + 1) * 0.5 * 640 = 480.
    x = (clip[0] / clip[3] + 1.0f) * 0.5f * static_cast<float>(v[2]) + static_cast<float>(v[0]);
    y = (clip[1] / clip[3] + 1.0f) * 0.5f * static_cast<float>(v[3]) + static_cast<float>(v[1]);
}

// Matrices are stored by column, as GL lays them out: m[12] to m[14] hold the translation, which
// counts in proportion to in[3]. The arrays in and out must not be the same one, because each row
// reads all four inputs after earlier outputs have been written.
void Transform(const Matrix& m, const float in[4], float out[4]) {
    for (int r = 0; r < 4; ++r)
        out[r] = m.m[r] * in[0] + m.m[4 + r] * in[1] + m.m[8 + r] * in[2] + m.m[12 + r] * in[3];
}

// `from`'s colour, normal, texture and fog coordinates moved by t of the
// way towards `to`'s (t < 0 goes beyond `from`, away from `to`).
Vertex Along(const Vertex& from, const Vertex& to, float t) {
    // Starting from a whole copy keeps the position and offset of `from`; just the interpolated
    // values are replaced below. The factor is not clamped, so values can run past those of either
    // end.
    Vertex v = from;
    auto lerp = [t](float* out, const float* x, const float* y, int n) {
        for (int i = 0; i < n; ++i) out[i] = x[i] + (y[i] - x[i]) * t;
    };
    lerp(v.colour, from.colour, to.colour, 4);
    lerp(v.normal, from.normal, to.normal, 3);
    lerp(v.texCoord0, from.texCoord0, to.texCoord0, 2);
    lerp(v.texCoord1, from.texCoord1, to.texCoord1, 2);
    lerp(&v.fogCoord, &from.fogCoord, &to.fogCoord, 1);
    return v;
}

// A line wider than a pixel, as GL rasterizes one: as many one-pixel lines
// as its width (rounded, at least one) side by side across its major axis
// (vertically for a line more wide than high). That is a quad whose ends
// stay square to the major axis; along it, a one-pixel line covers the
// pixels from the one its start lies in up to the one before the one its
// end lies in (the diamond rule, for ends near a pixel's middle row), so
// the quad's ends move to those pixels' edges, the minor coordinate moving
// with them along the line.
void AppendWideSegment(std::vector<Vertex>& out, const Vertex& a, const Vertex& b, float width) {
    // Works in window pixels, because GL measures line width there, while the vertices it emits
    // keep their object positions. The shift to each corner travels separately, in the offset
    // field.
    const Matrix& mvp = ModelviewProjection();
    float ca[4], cb[4];
    Transform(mvp, a.position, ca);
    Transform(mvp, b.position, cb);
    if (ca[3] <= 0.0f || cb[3] <= 0.0f) return;  // behind the eye: the show draws none there
    float w[2][2];  // window x, y of a and b
    ClipToWindow(ca, w[0][0], w[0][1]);
    ClipToWindow(cb, w[1][0], w[1][1]);
    // A line at exactly 45 degrees counts as x-major, so it is widened vertically.
    const int major = std::fabs(w[1][0] - w[0][0]) >= std::fabs(w[1][1] - w[0][1]) ? 0 : 1;
    const int minor = 1 - major;
    // Signed: negative when the line goes left or down. Both the choice of pixel edge and the
    // interpolation factor below depend on that sign.
    const float run = w[1][major] - w[0][major];
    // This return also keeps the divisions by run below defined.
    if (run == 0.0f) return;  // a point: a one-pixel line of no length draws nothing
    const float slope = (w[1][minor] - w[0][minor]) / run;
    // Half the rounded width, applied to both sides of the line. A width of 3.4 rounds to 3 and
    // gives 1.5; 2.5 lies midway and, in the default rounding mode, goes to the even 2 and gives
    // 1.
    const float half = 0.5f * std::max(1.0f, std::nearbyint(width));
    // Along a wide line, values change with the major coordinate only, as
    // for each of its one-pixel lines: a moved end takes the line's values
    // at its new major coordinate.
    Vertex ends[2][2];
    Vertex clamped[2] = {a, b};  // as GL clamps a vertex's colour
    for (Vertex& v : clamped)
        for (float& channel : v.colour) channel = std::clamp(channel, 0.0f, 1.0f);
    for (int e = 0; e < 2; ++e) {
        // For a line from x 2.3 to 7.6 the edges are 2 and 7, covering pixels 2 to 6. Drawn the
        // other way, from 7.6 to 2.3, the added 1 makes them 8 and 3, covering pixels 7 down to 3:
        // the pixel the line starts in is covered and the one it ends in is not.
        const float edge = std::floor(w[e][major]) + (run < 0.0f ? 1.0f : 0.0f);
        const float shift = edge - w[e][major];
        for (int side = 0; side < 2; ++side) {
            float offset[2];
            offset[major] = shift;
            // The first term slides the corner along the line to match the moved major coordinate;
            // the second spreads the two sides apart. With slope 0.5 and shift -0.3 at width 3,
            // the two offsets are -1.65 and 1.35.
            offset[minor] = shift * slope + (side ? half : -half);
            Vertex& v = ends[e][side];
            // The factor is measured from this end towards the other, so the sign turns for the
            // second end. On the line from 2.3 to 7.6, run is 5.3: the first end has shift -0.3
            // and factor -0.057, a little beyond the start, and the second has shift -0.6 and
            // factor 0.113, back towards the start.
            v = Along(clamped[e], clamped[1 - e], (e ? -shift : shift) / run);
            // Set after the assignment above, which overwrites the whole vertex, offset included.
            v.offset[0] = offset[0], v.offset[1] = offset[1];
        }
    }
    // Two triangles that share the diagonal from the first corner of one end to the opposite
    // corner of the other. `out` is only appended to, so the segments of a strip or loop add up to
    // a single draw.
    for (const Vertex* v : {&ends[0][0], &ends[1][0], &ends[1][1], &ends[0][0], &ends[1][1], &ends[0][1]})
        out.push_back(*v);
}

// Turns the vertices gathered since glBegin into one draw, using the state and matrices in force
// at glEnd. Primitives that ES lacks are rebuilt in the context's `expanded` vector, which is
// emptied but not freed, so its storage serves again for the next primitive.
void FinishPrimitive() {
    LayerContext& c = Current();
    std::vector<Vertex>& v = c.vertices;
    std::vector<Vertex>& e = c.expanded;
    e.clear();
    const float width = c.state.line.width;
    // Lines ES can draw at this width it draws itself: llvmpipe then sets up
    // their ends and rounds their width as for the desktop GL. Only wider
    // ones are made of quads here.
    const bool wide = width > 1.0f && width > c.maxLineWidth;
    switch (c.primitive) {
        case GL_QUADS: {
            // As Mesa splits a quad: (0, 1, 2) and (0, 2, 3), on the diagonal
            // from the first vertex (smooth colours show which). But a batch
            // with a vertex outside the view volume goes through its clipper,
            // which splits every quad of it as (0, 1, 3) and (1, 2, 3). Flat
            // shading takes the quad's last vertex for both triangles, so on
            // the first diagonal the first triangle's last vertex carries
            // vertex 3's colour and normal.
            bool clipped = false;
            for (const Vertex& vertex : v) {
                float clip[4];
                Transform(ModelviewProjection(), vertex.position, clip);
                // A vertex is outside when its clip coordinate lies beyond -w or +w on one of the
                // three axes; exactly on a plane the difference is 0 and it counts as inside. One
                // outside vertex is enough to change the split of the whole batch.
                for (int axis = 0; axis < 3; ++axis)
                    clipped = clipped || clip[axis] + clip[3] < 0.0f || clip[3] - clip[axis] < 0.0f;
            }
            static constexpr size_t kInside[6] = {0, 1, 2, 0, 2, 3}, kCut[6] = {0, 1, 3, 1, 2, 3};
            // Counting with i + 3 leaves an unfinished quad undrawn, so ten vertices give two
            // quads, and it avoids subtracting from an unsigned size that may be zero.
            for (size_t i = 0; i + 3 < v.size(); i += 4) {
                for (size_t k : clipped ? kCut : kInside) e.push_back(v[i + k]);
                if (!clipped && c.state.lighting.shadeModel == GL_FLAT) {
                    // Six vertices were just added, so the fourth from the end is the third of
                    // them: the last vertex of the first triangle. The second triangle already
                    // ends in vertex 3, and so do both triangles of the other split, which is why
                    // only this case needs the copy. Position and texture coordinates stay those
                    // of vertex 2.
                    Vertex& last = e[e.size() - 4];
                    std::memcpy(last.colour, v[i + 3].colour, sizeof last.colour);
                    std::memcpy(last.normal, v[i + 3].normal, sizeof last.normal);
                }
            }
            DrawVertices(GL_TRIANGLES, e.data(), e.size());
            break;
        }
        // Each quad after the first reuses the last two vertices of the one before, hence the step
        // of 2: six vertices give two quads. The strip lists its vertices in pairs, so the outline
        // runs 0, 1, 3, 2, and both triangles follow it in that direction to keep one facing.
        case GL_QUAD_STRIP:
            for (size_t i = 0; i + 3 < v.size(); i += 2)
                for (size_t k : {0, 1, 3, 0, 3, 2}) e.push_back(v[i + k]);
            DrawVertices(GL_TRIANGLES, e.data(), e.size());
            break;
        // A fan covers the same area because GL polygons have to be convex.
        case GL_POLYGON:
            DrawVertices(GL_TRIANGLE_FAN, v.data(), v.size());
            break;
        case GL_LINES:
        case GL_LINE_STRIP:
        case GL_LINE_LOOP:
            if (!wide) {
                DrawVertices(c.primitive, v.data(), v.size());
                break;
            }
            // Separate lines take their vertices in pairs, and an odd last one is dropped: five
            // vertices give two segments. Strips and loops, below, join each vertex to the next.
            if (c.primitive == GL_LINES) {
                for (size_t i = 0; i + 1 < v.size(); i += 2) AppendWideSegment(e, v[i], v[i + 1], width);
            } else {
                for (size_t i = 0; i + 1 < v.size(); ++i) AppendWideSegment(e, v[i], v[i + 1], width);
                // The closing segment needs a third vertex; with two it would just retrace the
                // first segment.
                if (c.primitive == GL_LINE_LOOP && v.size() > 2) AppendWideSegment(e, v.back(), v[0], width);
            }
            // The corners' colours are the line's, clamped at its ends and
            // carried on past them: clamping them again would bend the line's
            // gradient.
            DrawVertices(GL_TRIANGLES, e.data(), e.size(), false, kUnclampedColour);
            break;
        default:  // points, triangles, strips and fans are ES primitives as they are
            DrawVertices(c.primitive, v.data(), v.size());
            break;
    }
    // DrawVertices has copied the vertices into the buffer by now, so they can go at once.
    // Clearing keeps the storage for the next primitive.
    v.clear();
}

// Condenses the state that changes the shader's code into a bit mask, by which DrawVertices asks
// for a matching shader. Plain numbers such as fog distances or the alpha reference are left out,
// since they go in as uniforms and need no further shader.
uint32_t FeaturesForState() {
    const AttribState& s = Current().state;
    uint32_t f = 0;
    static constexpr uint32_t kTexture[2] = {kTexture0, kTexture1};
    static constexpr uint32_t kGenS[2] = {kTexGenS0, kTexGenS1};
    static constexpr uint32_t kGenT[2] = {kTexGenT0, kTexGenT1};
    for (int u = 0; u < kTextureUnits; ++u) {
        if (s.switches.texture2D[u]) f |= kTexture[u];
        if (s.switches.texGenS[u]) f |= kGenS[u];
        if (s.switches.texGenT[u]) f |= kGenT[u];
    }
    if (s.switches.lighting) f |= kLighting;
    // Light 0 counts only while lighting is on; otherwise its switch would ask for a second shader
    // that draws the same.
    if (s.switches.lighting && s.switches.light0) f |= kLight0;
    // GL_EXP sets neither mode bit, so kFog without kFogLinear or kFogExp2 stands for it.
    if (s.switches.fog) {
        f |= kFog;
        if (s.fog.mode == GL_LINEAR) f |= kFogLinear;
        if (s.fog.mode == GL_EXP2) f |= kFogExp2;
        if (s.fog.source == GL_FRAGMENT_DEPTH_EXT) f |= kFogFromDepth;
    }
    // The eight comparison values are consecutive from GL_NEVER to GL_ALWAYS, so the difference is
    // a small number: GL_GREATER gives 4. GL_ALWAYS rejects no fragment and is treated as no test
    // at all. glAlphaFunc refuses values outside this range, which keeps the shifted number within
    // three bits.
    if (s.switches.alphaTest && s.colourBuffer.alphaFunc != GL_ALWAYS)
        f |= kAlphaTest | (static_cast<uint32_t>(s.colourBuffer.alphaFunc - GL_NEVER) << kAlphaShift);
    if (s.lighting.shadeModel == GL_FLAT) f |= kFlat;
    return f;
}

// The matrices: they change between most draws.
void UploadMatrices(const Program& p) {
    // Writes to the program in use, so DrawVertices must have called UseProgram first. A location
    // below zero means the shader has no such uniform; the tests then save the call and, for the
    // normal matrix, the work of computing it.
    LayerContext& c = Current();
    const EsFunctions& es = c.es;
    es.UniformMatrix4fv(p.mvp, 1, GL_FALSE, ModelviewProjection().m);
    if (p.modelview >= 0) es.UniformMatrix4fv(p.modelview, 1, GL_FALSE, c.matrices.modelview.back().m);
    if (p.textureMatrix0 >= 0) es.UniformMatrix4fv(p.textureMatrix0, 1, GL_FALSE, c.matrices.texture[0].back().m);
    if (p.textureMatrix1 >= 0) es.UniformMatrix4fv(p.textureMatrix1, 1, GL_FALSE, c.matrices.texture[1].back().m);
    if (p.normalMatrix >= 0) {
        float normalMatrix[9];
        NormalMatrix(c.matrices.modelview.back(), normalMatrix);
        es.UniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, normalMatrix);
    }
}

// The rest: samplers, viewport, light, fog and alpha test, which seldom change.
void Upload(const Program& p) {
    // Writes to the program in use, like UploadMatrices, but is keyed to the serial of Changed. A
    // value sent here whose setter does not call Changed would stay old in programs that are
    // already up to date.
    LayerContext& c = Current();
    const EsFunctions& es = c.es;
    const AttribState& s = c.state;
    // Ties each sampler to the texture unit of the same number, the one glBindTexture filled
    // through the active unit.
    if (p.texture0 >= 0) es.Uniform1i(p.texture0, 0);
    if (p.texture1 >= 0) es.Uniform1i(p.texture1, 1);
    // Clip space is 2 units wide across the viewport, so at a width of 640 one pixel is 2 / 640 =
    // 0.003125. This is the scale for the pixel offsets of wide lines. An empty viewport gives 0
    // and avoids dividing by zero.
    if (p.pixelToClip >= 0)
        es.Uniform2f(p.pixelToClip, s.viewport.box[2] > 0 ? 2.0f / static_cast<float>(s.viewport.box[2]) : 0.0f,
                     s.viewport.box[3] > 0 ? 2.0f / static_cast<float>(s.viewport.box[3]) : 0.0f);
    if (p.lightBase >= 0) {
        const LightingState& l = s.lighting;
        float base[4], diffuse[4];
        for (int i = 0; i < 4; ++i) {
            // The part of the lighting that is the same for each vertex: scene ambient and, while
            // light 0 is on, its ambient, both times the material's ambient. Working it out here
            // spares the shader the sum.
            base[i] = l.sceneAmbient[i] * l.materialAmbient[i] +
                      (s.switches.light0 ? l.ambient[i] * l.materialAmbient[i] : 0.0f);
            diffuse[i] = l.diffuse[i] * l.materialDiffuse[i];
        }
        // Replaces the product from the loop: in GL the alpha of a lit vertex is the material's
        // diffuse alpha, and the light's own alpha has no say in it.
        diffuse[3] = l.materialDiffuse[3];
        es.Uniform4fv(p.lightBase, 1, base);
        es.Uniform4fv(p.lightDiffuse, 1, diffuse);
        es.Uniform4fv(p.lightPosition, 1, l.position);
    }
    if (p.fogColour >= 0) es.Uniform4fv(p.fogColour, 1, s.fog.colour);
    if (p.fogParams >= 0) {
        // Puts linear fog, (end - z) / (end - start), in the form z * params[0] + params[1]. With
        // start 10 and end 50 that is -0.025 and 1.25, giving 1 at z 10, 0.5 at 30 and 0 at 50. If
        // start equals end, the pair 0 and 1 gives 1 at any distance: no fog, and no division by
        // zero.
        const float range = s.fog.end - s.fog.start;
        const float params[4] = {range != 0.0f ? -1.0f / range : 0.0f, range != 0.0f ? s.fog.end / range : 1.0f,
                                 s.fog.density, 0.0f};
        es.Uniform4fv(p.fogParams, 1, params);
    }
    // A reference of 0.5 becomes 127.5 and rounds to 128. The clamp comes here and not in
    // glAlphaFunc, so a query returns the value as it was set.
    if (p.alphaRef >= 0)  // in 8-bit steps, rounded to even as the fragment's alpha is
        es.Uniform1f(p.alphaRef, std::nearbyint(std::clamp(s.colourBuffer.alphaRef, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

// Multiplies only when a matrix has changed since the last call, which makes it cheap enough to
// call for each vertex, as the quad code does. The projection is on the left, so a vertex meets
// the modelview first. The reference points into the context, and its contents change at the first
// call after a matrix change.
const Matrix& ModelviewProjection() {
    LayerContext& c = Current();
    if (c.mvpSerial != c.matrixSerial) {
        c.mvp = Multiply(c.matrices.projection.back(), c.matrices.modelview.back());
        c.mvpSerial = c.matrixSerial;
    }
    return c.mvp;
}

// The one way vertices reach ES: pick a shader, bring its uniforms up to date, append the vertices
// to the stream buffer and draw them. With textureOnly the current state and matrices play no part
// and positions are taken as clip coordinates; otherwise `more` adds feature bits to those of the
// state.
void DrawVertices(GLenum mode, const Vertex* vertices, size_t count, bool textureOnly, uint32_t more) {
    LayerContext& c = Current();
    if (count == 0 || !g_context) return;
    const EsFunctions& es = c.es;
    Program* p = nullptr;
    if (textureOnly) {
        p = c.shaders.Get(es, kTextureOnly);
    } else if (c.state.switches.fragmentProgram) {
        // The text may have been refused, or no program may be bound. In both cases there is no
        // shader to run, so the draw is dropped with an error and does not fall back to the fixed
        // functions.
        auto it = c.programs.programs.find(c.programs.bound);
        if (it == c.programs.programs.end() || it->second.glsl.empty()) {
            SetError(GL_INVALID_OPERATION);
            return;
        }
        // The fog bits are masked out because the layer does no fog with programs. The program's
        // name goes along with its GLSL so that Forget can later drop the shaders built from it.
        p = c.shaders.Get(es, (FeaturesForState() | more) & ~(kFog | kFogLinear | kFogExp2 | kAlphaTest),
                          c.programs.bound, &it->second.glsl);
    } else {
        p = c.shaders.Get(es, FeaturesForState() | more);
    }
    // Without a shader nothing is drawn, and the caller learns of it through glGetError.
    if (!p) {
        SetError(GL_INVALID_OPERATION);
        return;
    }
    // Has to come before the uniform calls below, which act on the program in use. Keeping the id
    // saves a call when consecutive draws share a shader.
    if (c.programInUse != p->id) {
        es.UseProgram(p->id);
        c.programInUse = p->id;
    }
    if (textureOnly) {
        static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        es.UniformMatrix4fv(p->mvp, 1, GL_FALSE, kIdentity);
        // The picture's coordinates go through as given (unset, the matrix is all zeros).
        es.UniformMatrix4fv(p->textureMatrix0, 1, GL_FALSE, kIdentity);
        // The identity matrices have just replaced whatever this program held. Serial 0 marks both
        // sets as not sent, so if the same program serves a normal draw later, it gets its real
        // matrices and values again.
        p->uploaded = p->uploadedMatrices = 0;
    } else {
        // The serials are kept per program: one that was idle while the matrices changed catches
        // up at its next draw, and one that is already current costs no uniform calls.
        if (p->uploadedMatrices != c.matrixSerial) {
            UploadMatrices(*p);
            p->uploadedMatrices = c.matrixSerial;
        }
        if (p->uploaded != c.serial) {
            Upload(*p);
            p->uploaded = c.serial;
        }
    }
    // The layer's vertex array and buffer stay bound from the start: nothing
    // else binds either. Draws are appended to the buffer, written without
    // waiting (what is written was never drawn from); a full buffer is given
    // a new store, and the driver frees the old one once its draws are done.
    // One store for many draws keeps the driver's allocations few, as its
    // own immediate mode does.
    const size_t bytes = count * sizeof(Vertex);
    if (c.streamUsed + bytes > c.vertexBufferSize) {
        // A draw larger than the usual store gets one of exactly its own size, so the range mapped
        // below fits in all cases.
        c.vertexBufferSize = std::max(kStreamBytes, bytes);
        es.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(c.vertexBufferSize), nullptr, GL_STREAM_DRAW);
        c.streamUsed = 0;
    }
    void* at = es.MapBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(c.streamUsed), static_cast<GLsizeiptr>(bytes),
                                 GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    // Leaves before streamUsed moves on, so a later draw tries the same place again.
    if (!at) return SetError(GL_OUT_OF_MEMORY);
    std::memcpy(at, vertices, bytes);
    es.UnmapBuffer(GL_ARRAY_BUFFER);
    // The attribute pointers start at the beginning of the buffer, so the draw picks its part by
    // first vertex. The division is exact because streamUsed grows by whole vertices or returns to
    // 0.
    es.DrawArrays(mode, static_cast<GLint>(c.streamUsed / sizeof(Vertex)), static_cast<GLsizei>(count));
    c.streamUsed += bytes;
}

// Sends the whole set without comparing, which suits its two callers: the start of the layer, and
// glPopClientAttrib, where any of the values may have changed.
void ApplyPixelStore() {
    LayerContext& c = Current();
    const PixelStore& p = c.pixelStore;
    const EsFunctions& es = c.es;
    es.PixelStorei(GL_PACK_ALIGNMENT, p.packAlignment);
    es.PixelStorei(GL_PACK_ROW_LENGTH, p.packRowLength);
    es.PixelStorei(GL_PACK_SKIP_ROWS, p.packSkipRows);
    es.PixelStorei(GL_PACK_SKIP_PIXELS, p.packSkipPixels);
    es.PixelStorei(GL_UNPACK_ALIGNMENT, p.unpackAlignment);
    es.PixelStorei(GL_UNPACK_ROW_LENGTH, p.unpackRowLength);
    es.PixelStorei(GL_UNPACK_SKIP_ROWS, p.unpackSkipRows);
    es.PixelStorei(GL_UNPACK_SKIP_PIXELS, p.unpackSkipPixels);
}

// Brings ES in line with the layer's record after that was replaced wholesale, at the start or by
// glPopAttrib. State that goes through here must also be recorded by its setter; a setter that
// told ES alone would have its value undone by the next glPopAttrib.
void ApplyEsState() {
    LayerContext& c = Current();
    const EsFunctions& es = c.es;
    const AttribState& s = c.state;
    auto set = [&](GLenum cap, bool on) { on ? es.Enable(cap) : es.Disable(cap); };
    set(GL_DEPTH_TEST, s.switches.depthTest);
    set(GL_BLEND, s.switches.blend);
    set(GL_CULL_FACE, s.switches.cullFace);
    set(GL_SCISSOR_TEST, s.switches.scissorTest);
    es.BlendFunc(s.colourBuffer.blendSource, s.colourBuffer.blendDestination);
    es.ColorMask(s.colourBuffer.colourMask[0], s.colourBuffer.colourMask[1], s.colourBuffer.colourMask[2],
                 s.colourBuffer.colourMask[3]);
    es.ClearColor(s.colourBuffer.clearColour[0], s.colourBuffer.clearColour[1], s.colourBuffer.clearColour[2],
                  s.colourBuffer.clearColour[3]);
    es.DepthFunc(s.depth.func);
    es.DepthMask(s.depth.mask);
    es.ClearDepthf(s.depth.clear);
    es.Viewport(s.viewport.box[0], s.viewport.box[1], s.viewport.box[2], s.viewport.box[3]);
    es.DepthRangef(s.viewport.depthRange[0], s.viewport.depthRange[1]);
    es.Scissor(s.scissor.box[0], s.scissor.box[1], s.scissor.box[2], s.scissor.box[3]);
    es.CullFace(s.polygon.cullFace);
    es.FrontFace(s.polygon.frontFace);
    // ES gets no more than the limit; FinishPrimitive compares the recorded width with the same
    // limit and builds anything wider from quads.
    es.LineWidth(std::min(s.line.width, c.maxLineWidth));
    for (int u = 0; u < kTextureUnits; ++u) {
        es.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
        es.BindTexture(GL_TEXTURE_2D, s.texture.units[u].bound);
    }
    // The loop leaves the last unit active. The recorded one must be put back, because
    // glBindTexture passes its texture on to whichever unit ES has active.
    es.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + s.texture.active));
    // Fog, light, alpha reference and viewport size reach ES as uniforms, so they are not sent
    // here; raising both serials makes each program fetch them again at its next draw.
    Changed();
    ++c.matrixSerial;
}

// ---- starting and stopping -------------------------------------------------------------

bool StartLayer(EsLoader load, std::string& error) {
    // An earlier layer goes first, so there is one at most, and after a failed start there is
    // none. The new context stays in a unique_ptr until nothing more can fail, which frees it on
    // the early returns.
    StopLayer();
    auto context = std::make_unique<LayerContext>();
    const char* missing = nullptr;
    if (!LoadEsFunctions(load, context->es, &missing)) {
        error = std::string("OpenGL ES 3 lacks ") + missing;
        return false;
    }
    const EsFunctions& es = context->es;
    const char* esVersion = reinterpret_cast<const char*>(es.GetString(GL_VERSION));
    // Expects a version such as "OpenGL ES 3.2": the prefix is ten characters long, so index 10
    // holds the major version. Comparing the prefix first means the string reaches at least that
    // index, if only with its ending zero, which is below '3' and is refused.
    if (!esVersion || std::strncmp(esVersion, "OpenGL ES ", 10) != 0 || esVersion[10] < '3') {
        error = std::string("the context is not OpenGL ES 3 (") + (esVersion ? esVersion : "no version") + ")";
        return false;
    }
    // The string begins with 1.5 because callers read the GL version from its front; the text of
    // the ES version follows for information.
    context->version = std::string("1.5 (mirelune GL 1.x layer on ") + esVersion + ")";
    // What the engine asks for by name; the layer implements each (combine
    // is asked for, and the engine uses only GL_MODULATE of the environments).
    context->extensions =
        "GL_ARB_multitexture GL_EXT_texture_env_combine GL_EXT_fog_coord GL_ARB_fragment_program "
        "GL_ARB_framebuffer_object";
    es.GenVertexArrays(1, &context->vertexArray);
    es.GenBuffers(1, &context->vertexBuffer);
    es.BindVertexArray(context->vertexArray);
    // The buffer must be bound before the attribute pointers are set, since each
    // VertexAttribPointer stores the buffer bound at that moment in the vertex array. New stores
    // from BufferData keep the same buffer name, so the pointers stay good.
    es.BindBuffer(GL_ARRAY_BUFFER, context->vertexBuffer);
    struct Layout {
        Attribute slot;
        GLint size;
        size_t offset;
    };
    // Component counts and offsets have to match the fields of Vertex, which are all read as
    // floats. A field added there reaches the shaders only with an entry here.
    const Layout kLayout[] = {
        {kPosition, 4, offsetof(Vertex, position)},   {kColour, 4, offsetof(Vertex, colour)},
        {kNormal, 3, offsetof(Vertex, normal)},       {kTexCoord0, 2, offsetof(Vertex, texCoord0)},
        {kTexCoord1, 2, offsetof(Vertex, texCoord1)}, {kFogCoord, 1, offsetof(Vertex, fogCoord)},
        {kOffset, 2, offsetof(Vertex, offset)},
    };
    for (const Layout& l : kLayout) {
        es.EnableVertexAttribArray(l.slot);
        es.VertexAttribPointer(l.slot, l.size, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                               reinterpret_cast<const void*>(l.offset));
    }
    GLint viewport[4] = {};
    // GL starts its viewport and scissor box at the window's size. Both are read from ES so that
    // the record is right before the engine sets either; ApplyEsState would otherwise send a box
    // of the record's own.
    es.GetIntegerv(GL_VIEWPORT, viewport);
    GLfloat lineWidths[2] = {1.0f, 1.0f};
    es.GetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, lineWidths);
    // esMaxLineWidth keeps what ES can do, while maxLineWidth is the limit in use, which
    // LimitLineWidth may lower and raise again. Neither goes below 1, the width ES is bound to
    // support.
    context->maxLineWidth = context->esMaxLineWidth = std::max(1.0f, lineWidths[1]);
    std::copy(viewport, viewport + 4, context->state.viewport.box);
    std::copy(viewport, viewport + 4, context->state.scissor.box);
    // Comes before the two calls below, as both find the context through Current().
    g_context = context.release();
    ApplyEsState();
    ApplyPixelStore();
    return true;
}

// Deletes GL objects, so the ES context the layer was started on must still be current. Calling it
// with no layer running does nothing, and StartLayer relies on that.
void StopLayer() {
    if (!g_context) return;
    LayerContext& c = *g_context;
    const EsFunctions& es = c.es;
    c.shaders.Clear(es);
    es.DeleteBuffers(1, &c.vertexBuffer);
    es.DeleteVertexArrays(1, &c.vertexArray);
    // The read framebuffer and the pixel texture are zero until something has needed them.
    if (c.readFramebuffer) es.DeleteFramebuffers(1, &c.readFramebuffer);
    if (c.pixelTexture) es.DeleteTextures(1, &c.pixelTexture);
    delete g_context;
    g_context = nullptr;
}

bool LayerStarted() { return g_context != nullptr; }

// Sets from which width on lines are drawn as quads. With a limit of 1 and a width of 3, ES is
// given 1 and FinishPrimitive builds quads. Zero or less restores ES's own limit, and a limit
// above that one is cut back to it.
void LimitLineWidth(float widest) {
    LayerContext& c = Current();
    c.maxLineWidth = widest > 0.0f ? std::clamp(widest, 1.0f, c.esMaxLineWidth) : c.esMaxLineWidth;
    if (g_context) c.es.LineWidth(std::min(c.state.line.width, c.maxLineWidth));
}

}  // namespace gles

using namespace gles;

// ---- current values and vertices ---------------------------------------------------

extern "C" {

void GLAPIENTRY glBegin(GLenum mode) {
    // The pattern of the recordable calls: under GL_COMPILE the macro returns here, so nothing
    // below runs, checks included; they are made when the list is called. Under
    // GL_COMPILE_AND_EXECUTE the call is stored and then carries on.
    MIRELUNE_RECORD(glBegin(mode));
    LayerContext& c = Current();
    // A nested glBegin leaves the open primitive and its vertices as they were.
    if (c.inBegin) return SetError(GL_INVALID_OPERATION);
    c.inBegin = true;
    c.primitive = mode;
    c.vertices.clear();
}

void GLAPIENTRY glEnd() {
    MIRELUNE_RECORD(glEnd());
    LayerContext& c = Current();
    if (!c.inBegin) return SetError(GL_INVALID_OPERATION);
    // Cleared before the draw, so vertices count as outside a primitive again from here on.
    c.inBegin = false;
    FinishPrimitive();
}

void GLAPIENTRY glVertex2f(GLfloat x, GLfloat y) {
    MIRELUNE_RECORD(glVertex2f(x, y));
    EmitVertex(x, y, 0.0f);
}

void GLAPIENTRY glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    MIRELUNE_RECORD(glVertex3f(x, y, z));
    EmitVertex(x, y, z);
}

void GLAPIENTRY glVertex3fv(const GLfloat* v) {
    // Reads the array now and records the three-argument form, because the caller may change or
    // free the array before the list runs.
    const GLfloat x = v[0], y = v[1], z = v[2];
    MIRELUNE_RECORD(glVertex3f(x, y, z));
    EmitVertex(x, y, z);
}

// Values are stored as given, even outside 0 to 1, and a query returns them so. The other glColor
// calls in this layer end here, which makes this the one place where a colour is recorded and set.
void GLAPIENTRY glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    MIRELUNE_RECORD(glColor4f(r, g, b, a));
    float* colour = Current().state.current.colour;
    colour[0] = r, colour[1] = g, colour[2] = b, colour[3] = a;
}

void GLAPIENTRY glColor3f(GLfloat r, GLfloat g, GLfloat b) { glColor4f(r, g, b, 1.0f); }
void GLAPIENTRY glColor3fv(const GLfloat* v) { glColor4f(v[0], v[1], v[2], 1.0f); }
void GLAPIENTRY glColor4fv(const GLfloat* v) { glColor4f(v[0], v[1], v[2], v[3]); }
// Maps 0 to 255 onto 0 to 1, with 255 giving exactly 1 and 128 about 0.502.
void GLAPIENTRY glColor3ub(GLubyte r, GLubyte g, GLubyte b) {
    glColor4f(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f, 1.0f);
}

void GLAPIENTRY glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
    MIRELUNE_RECORD(glNormal3f(x, y, z));
    float* n = Current().state.current.normal;
    n[0] = x, n[1] = y, n[2] = z;
}

// Sets unit 0 whichever unit is active, as GL does: the active unit governs texture state, not
// coordinates.
void GLAPIENTRY glTexCoord2f(GLfloat s, GLfloat t) {
    MIRELUNE_RECORD(glTexCoord2f(s, t));
    float* tc = Current().state.current.texCoord[0];
    tc[0] = s, tc[1] = t;
}

void GLAPIENTRY mlglMultiTexCoord2fARB(GLenum target, GLfloat s, GLfloat t) {
    MIRELUNE_RECORD(mlglMultiTexCoord2fARB(target, s, t));
    // The signed difference makes a target below GL_TEXTURE0 negative, so the range check catches
    // it before it can index the array.
    const int unit = static_cast<int>(target) - GL_TEXTURE0;
    if (unit < 0 || unit >= kTextureUnits) return SetError(GL_INVALID_ENUM);
    float* tc = Current().state.current.texCoord[unit];
    tc[0] = s, tc[1] = t;
}

void GLAPIENTRY mlglFogCoordfEXT(GLfloat coord) {
    MIRELUNE_RECORD(mlglFogCoordfEXT(coord));
    // Goes into each following vertex, but has a say in the fog only while the source is
    // GL_FOG_COORDINATE_EXT; with GL_FRAGMENT_DEPTH_EXT the shader is built to use depth.
    Current().state.current.fogCoord = coord;
}

// ---- matrices -----------------------------------------------------------------------

void GLAPIENTRY glMatrixMode(GLenum mode) {
    MIRELUNE_RECORD(glMatrixMode(mode));
    if (mode != GL_MODELVIEW && mode != GL_PROJECTION && mode != GL_TEXTURE) return SetError(GL_INVALID_ENUM);
    // Only redirects later matrix calls. No matrix changes, so the serial stays and nothing is
    // sent again.
    Current().state.transform.matrixMode = mode;
}

void GLAPIENTRY glLoadIdentity() {
    MIRELUNE_RECORD(glLoadIdentity());
    CurrentMatrix() = IdentityMatrix();
    MatrixChanged();
}

void GLAPIENTRY glLoadMatrixf(const GLfloat* m) {
    // A local copy, because a recorded command captures the Matrix with its sixteen values, where
    // capturing the parameter would keep just the caller's pointer.
    Matrix copy;
    std::memcpy(copy.m, m, sizeof copy.m);
    MIRELUNE_RECORD(glLoadMatrixf(copy.m));
    CurrentMatrix() = copy;
    MatrixChanged();
}

void GLAPIENTRY glPushMatrix() {
    MIRELUNE_RECORD(glPushMatrix());
    std::vector<Matrix>& stack = CurrentStack();
    if (stack.size() >= StackLimit(Current().state.transform.matrixMode)) return SetError(GL_STACK_OVERFLOW);
    // The new top equals the old one, so the matrices in force are the same and MatrixChanged is
    // not needed. glPopMatrix can bring back a different one and does call it.
    stack.push_back(stack.back());
}

void GLAPIENTRY glPopMatrix() {
    MIRELUNE_RECORD(glPopMatrix());
    std::vector<Matrix>& stack = CurrentStack();
    // The bottom matrix is not popped, so the stack keeps a top for CurrentMatrix and the uploads
    // to read.
    if (stack.size() <= 1) return SetError(GL_STACK_UNDERFLOW);
    stack.pop_back();
    MatrixChanged();
}

void GLAPIENTRY glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    MIRELUNE_RECORD(glTranslatef(x, y, z));
    Translate(CurrentMatrix(), x, y, z);
    MatrixChanged();
}

void GLAPIENTRY glTranslated(GLdouble x, GLdouble y, GLdouble z) {
    glTranslatef(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

void GLAPIENTRY glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    MIRELUNE_RECORD(glRotatef(angle, x, y, z));
    Rotate(CurrentMatrix(), angle, x, y, z);
    MatrixChanged();
}

void GLAPIENTRY glScalef(GLfloat x, GLfloat y, GLfloat z) {
    MIRELUNE_RECORD(glScalef(x, y, z));
    Scale(CurrentMatrix(), x, y, z);
    MatrixChanged();
}

// ---- switches ---------------------------------------------------------------------------

namespace {

// The switch the layer keeps for `cap`, and whether ES must hear of it too.
bool* Switch(GLenum cap, bool& forward) {
    // Texture switches belong to the active unit, so the same cap gives another flag after
    // glActiveTextureARB. The first group lives in the layer's shaders and leaves `forward` false;
    // the second is real ES state. An unknown cap returns null with `forward` still true, so
    // callers test the pointer first.
    AttribState& s = Current().state;
    const int unit = s.texture.active;
    forward = false;
    switch (cap) {
        case GL_FOG: return &s.switches.fog;
        case GL_LIGHTING: return &s.switches.lighting;
        case GL_LIGHT0: return &s.switches.light0;
        case GL_ALPHA_TEST: return &s.switches.alphaTest;
        case GL_TEXTURE_2D: return &s.switches.texture2D[unit];
        case GL_TEXTURE_GEN_S: return &s.switches.texGenS[unit];
        case GL_TEXTURE_GEN_T: return &s.switches.texGenT[unit];
        case GL_FRAGMENT_PROGRAM_ARB: return &s.switches.fragmentProgram;
        default: break;
    }
    forward = true;
    switch (cap) {
        case GL_DEPTH_TEST: return &s.switches.depthTest;
        case GL_BLEND: return &s.switches.blend;
        case GL_CULL_FACE: return &s.switches.cullFace;
        case GL_SCISSOR_TEST: return &s.switches.scissorTest;
        default: return nullptr;
    }
}

// Switches of the first kind need no further step: the next draw reads them in FeaturesForState
// and picks its shader accordingly.
void SetCap(GLenum cap, bool on) {
    bool forward = false;
    bool* flag = Switch(cap, forward);
    if (!flag) {
        // Switches the layer has no use for but a GL 1.x has: off they stay off.
        if (!on && (cap == GL_TEXTURE_1D || (cap >= GL_CLIP_PLANE0 && cap < GL_CLIP_PLANE0 + 6))) return;
        return SetError(GL_INVALID_ENUM);
    }
    *flag = on;
    if (forward) on ? Current().es.Enable(cap) : Current().es.Disable(cap);
}

}  // namespace

void GLAPIENTRY glEnable(GLenum cap) {
    MIRELUNE_RECORD(glEnable(cap));
    SetCap(cap, true);
}

void GLAPIENTRY glDisable(GLenum cap) {
    MIRELUNE_RECORD(glDisable(cap));
    SetCap(cap, false);
}

// Queries are not recorded; they answer at once, even while a list is being made.
GLboolean GLAPIENTRY glIsEnabled(GLenum cap) {
    bool forward = false;
    const bool* flag = Switch(cap, forward);
    if (!flag) {
        // The same caps that SetCap lets a caller turn off without error. They cannot be turned
        // on, so the answer is fixed.
        if (cap == GL_TEXTURE_1D || (cap >= GL_CLIP_PLANE0 && cap < GL_CLIP_PLANE0 + 6)) return GL_FALSE;
        SetError(GL_INVALID_ENUM);
        return GL_FALSE;
    }
    return *flag ? GL_TRUE : GL_FALSE;
}

// ---- fixed-function state ---------------------------------------------------------------

void GLAPIENTRY glShadeModel(GLenum mode) {
    MIRELUNE_RECORD(glShadeModel(mode));
    if (mode != GL_FLAT && mode != GL_SMOOTH) return SetError(GL_INVALID_ENUM);
    // No call to Changed: flat shading is a feature bit and thus part of the choice of shader, not
    // a uniform.
    Current().state.lighting.shadeModel = mode;
}

void GLAPIENTRY glAlphaFunc(GLenum func, GLclampf ref) {
    MIRELUNE_RECORD(glAlphaFunc(func, ref));
    // FeaturesForState subtracts GL_NEVER from this value and packs the result into the mask, so a
    // value outside the range would spill into other bits.
    if (func < GL_NEVER || func > GL_ALWAYS) return SetError(GL_INVALID_ENUM);
    Current().state.colourBuffer.alphaFunc = func;
    Current().state.colourBuffer.alphaRef = ref;
    Changed();
}

void GLAPIENTRY glFogf(GLenum pname, GLfloat param) {
    MIRELUNE_RECORD(glFogf(pname, param));
    FogState& f = Current().state.fog;
    switch (pname) {
        case GL_FOG_START: f.start = param; break;
        case GL_FOG_END: f.end = param; break;
        case GL_FOG_DENSITY:
            if (param < 0.0f) return SetError(GL_INVALID_VALUE);
            f.density = param;
            break;
        case GL_FOG_MODE:
        // Enum values are handled in glFogi, and distances and density here. Each passes the
        // other's names on, and no name is passed on by both, so the two cannot call each other
        // without end.
        case GL_FOG_COORDINATE_SOURCE_EXT: return glFogi(pname, static_cast<GLint>(param));
        default: return SetError(GL_INVALID_ENUM);
    }
    Changed();
}

void GLAPIENTRY glFogi(GLenum pname, GLint param) {
    MIRELUNE_RECORD(glFogi(pname, param));
    FogState& f = Current().state.fog;
    const GLenum value = static_cast<GLenum>(param);
    switch (pname) {
        case GL_FOG_MODE:
            if (value != GL_LINEAR && value != GL_EXP && value != GL_EXP2) return SetError(GL_INVALID_ENUM);
            f.mode = value;
            break;
        case GL_FOG_COORDINATE_SOURCE_EXT:
            if (value != GL_FOG_COORDINATE_EXT && value != GL_FRAGMENT_DEPTH_EXT) return SetError(GL_INVALID_ENUM);
            f.source = value;
            break;
        case GL_FOG_START:
        case GL_FOG_END:
        case GL_FOG_DENSITY: return glFogf(pname, static_cast<GLfloat>(param));
        default: return SetError(GL_INVALID_ENUM);
    }
    Changed();
}

void GLAPIENTRY glFogfv(GLenum pname, const GLfloat* params) {
    // Names other than the colour carry one value, so only the first is read. Handing over before
    // the macro leaves the recording to glFogf.
    if (pname != GL_FOG_COLOR) return glFogf(pname, params[0]);
    const float r = params[0], g = params[1], b = params[2], a = params[3];
    MIRELUNE_RECORD({
        const GLfloat colour[4] = {r, g, b, a};
        glFogfv(GL_FOG_COLOR, colour);
    });
    float* colour = Current().state.fog.colour;
    colour[0] = std::clamp(r, 0.0f, 1.0f), colour[1] = std::clamp(g, 0.0f, 1.0f);
    colour[2] = std::clamp(b, 0.0f, 1.0f), colour[3] = std::clamp(a, 0.0f, 1.0f);
    Changed();
}

void GLAPIENTRY glLightfv(GLenum light, GLenum pname, const GLfloat* params) {
    const float v0 = params[0], v1 = pname == GL_SPOT_EXPONENT ? 0 : params[1],
                v2 = pname == GL_SPOT_EXPONENT ? 0 : params[2], v3 = pname == GL_SPOT_EXPONENT ? 0 : params[3];
    MIRELUNE_RECORD({
        const GLfloat values[4] = {v0, v1, v2, v3};
        glLightfv(light, pname, values);
    });
    if (light != GL_LIGHT0) return SetError(GL_INVALID_ENUM);  // the layer has light 0 only
    LightingState& l = Current().state.lighting;
    const float in[4] = {v0, v1, v2, v3};
    switch (pname) {
        case GL_AMBIENT: std::copy(in, in + 4, l.ambient); break;
        case GL_DIFFUSE: std::copy(in, in + 4, l.diffuse); break;
        case GL_POSITION: {
            // Kept in eye coordinates, by the modelview of the moment.
            float eye[4];
            // A recorded call keeps the position as given and meets the modelview in force when
            // the list runs. Once stored, the light stays put in eye space however the modelview
            // changes later.
            const Matrix& m = Current().matrices.modelview.back();
            // A directional light has in[3] = 0, which drops the translation column: the direction
            // turns with the view but does not move with it.
            for (int r = 0; r < 4; ++r) eye[r] = m.m[r] * in[0] + m.m[4 + r] * in[1] + m.m[8 + r] * in[2] + m.m[12 + r] * in[3];
            std::copy(eye, eye + 4, l.position);
            break;
        }
        default: return SetError(GL_INVALID_ENUM);
    }
    Changed();
}

void GLAPIENTRY glTexEnvi(GLenum target, GLenum pname, GLint param) {
    MIRELUNE_RECORD(glTexEnvi(target, pname, param));
    // Of the environments, the engine uses GL_MODULATE, the GL's default.
    if (target != GL_TEXTURE_ENV || pname != GL_TEXTURE_ENV_MODE || param != GL_MODULATE)
        return SetError(GL_INVALID_ENUM);
    Current().state.texture.units[Current().state.texture.active].envMode = static_cast<GLenum>(param);
}

void GLAPIENTRY glTexGeni(GLenum coord, GLenum pname, GLint param) {
    MIRELUNE_RECORD(glTexGeni(coord, pname, param));
    // Object-linear with the default planes (s = x, t = y) is what the engine generates.
    if ((coord != GL_S && coord != GL_T) || pname != GL_TEXTURE_GEN_MODE || param != GL_OBJECT_LINEAR)
        return SetError(GL_INVALID_ENUM);
    TextureUnit& u = Current().state.texture.units[Current().state.texture.active];
    (coord == GL_S ? u.genModeS : u.genModeT) = static_cast<GLenum>(param);
}

void GLAPIENTRY glHint(GLenum target, GLenum mode) {
    MIRELUNE_RECORD(glHint(target, mode));
    // ES always interpolates true to depth: the hint asks for nothing more.
    if (target != GL_PERSPECTIVE_CORRECTION_HINT) SetError(GL_INVALID_ENUM);
}

void GLAPIENTRY glPolygonMode(GLenum face, GLenum mode) {
    MIRELUNE_RECORD(glPolygonMode(face, mode));
    if (face != GL_FRONT_AND_BACK || mode != GL_FILL) SetError(GL_INVALID_ENUM);  // filled is all ES draws
}

void GLAPIENTRY glLineWidth(GLfloat width) {
    MIRELUNE_RECORD(glLineWidth(width));
    if (width <= 0.0f) return SetError(GL_INVALID_VALUE);
    Current().state.line.width = width;
    // The record keeps the full width, which glGetFloatv returns and FinishPrimitive needs for
    // choosing quads; ES receives the limited one.
    Current().es.LineWidth(std::min(width, Current().maxLineWidth));
}

// ---- state ES keeps too -----------------------------------------------------------------

void GLAPIENTRY glBlendFunc(GLenum sfactor, GLenum dfactor) {
    MIRELUNE_RECORD(glBlendFunc(sfactor, dfactor));
    // The factors are not checked here. ES judges them, and its error reaches the caller through
    // glGetError. The record serves queries and glPopAttrib.
    Current().state.colourBuffer.blendSource = sfactor;
    Current().state.colourBuffer.blendDestination = dfactor;
    Current().es.BlendFunc(sfactor, dfactor);
}

void GLAPIENTRY glDepthFunc(GLenum func) {
    MIRELUNE_RECORD(glDepthFunc(func));
    Current().state.depth.func = func;
    Current().es.DepthFunc(func);
}

void GLAPIENTRY glDepthMask(GLboolean flag) {
    MIRELUNE_RECORD(glDepthMask(flag));
    Current().state.depth.mask = flag != GL_FALSE;
    Current().es.DepthMask(flag);
}

void GLAPIENTRY glDepthRange(GLclampd zNear, GLclampd zFar) {
    MIRELUNE_RECORD(glDepthRange(zNear, zFar));
    float* range = Current().state.viewport.depthRange;
    // Clamped as doubles and then narrowed, as ES takes floats. The record is also what
    // glRasterPos2f uses to place its depth.
    range[0] = static_cast<float>(std::clamp(zNear, 0.0, 1.0));
    range[1] = static_cast<float>(std::clamp(zFar, 0.0, 1.0));
    Current().es.DepthRangef(range[0], range[1]);
}

void GLAPIENTRY glColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
    MIRELUNE_RECORD(glColorMask(r, g, b, a));
    bool* mask = Current().state.colourBuffer.colourMask;
    mask[0] = r, mask[1] = g, mask[2] = b, mask[3] = a;
    Current().es.ColorMask(r, g, b, a);
}

void GLAPIENTRY glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
    MIRELUNE_RECORD(glClearColor(r, g, b, a));
    float* colour = Current().state.colourBuffer.clearColour;
    colour[0] = std::clamp(r, 0.0f, 1.0f), colour[1] = std::clamp(g, 0.0f, 1.0f);
    colour[2] = std::clamp(b, 0.0f, 1.0f), colour[3] = std::clamp(a, 0.0f, 1.0f);
    Current().es.ClearColor(colour[0], colour[1], colour[2], colour[3]);
}

void GLAPIENTRY glClearDepth(GLclampd depth) {
    MIRELUNE_RECORD(glClearDepth(depth));
    Current().state.depth.clear = static_cast<float>(std::clamp(depth, 0.0, 1.0));
    Current().es.ClearDepthf(Current().state.depth.clear);
}

void GLAPIENTRY glClear(GLbitfield mask) {
    MIRELUNE_RECORD(glClear(mask));
    // ES knows these three buffers. Any other bit, such as the accumulation buffer's, would make
    // it refuse the whole clear, so the rest are masked out.
    Current().es.Clear(mask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
}

void GLAPIENTRY glCullFace(GLenum mode) {
    MIRELUNE_RECORD(glCullFace(mode));
    Current().state.polygon.cullFace = mode;
    Current().es.CullFace(mode);
}

void GLAPIENTRY glFrontFace(GLenum mode) {
    MIRELUNE_RECORD(glFrontFace(mode));
    Current().state.polygon.frontFace = mode;
    Current().es.FrontFace(mode);
}

void GLAPIENTRY glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    MIRELUNE_RECORD(glViewport(x, y, width, height));
    if (width < 0 || height < 0) return SetError(GL_INVALID_VALUE);
    GLint* box = Current().state.viewport.box;
    box[0] = x, box[1] = y, box[2] = width, box[3] = height;
    Current().es.Viewport(x, y, width, height);
    // Needed for the size of a pixel in clip space, a uniform that Upload derives from the
    // viewport. The scissor box feeds no uniform, so glScissor has no such call.
    Changed();
}

void GLAPIENTRY glScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
    MIRELUNE_RECORD(glScissor(x, y, width, height));
    if (width < 0 || height < 0) return SetError(GL_INVALID_VALUE);
    GLint* box = Current().state.scissor.box;
    box[0] = x, box[1] = y, box[2] = width, box[3] = height;
    Current().es.Scissor(x, y, width, height);
}

void GLAPIENTRY glBindTexture(GLenum target, GLuint texture) {
    MIRELUNE_RECORD(glBindTexture(target, texture));
    if (target != GL_TEXTURE_2D) return SetError(GL_INVALID_ENUM);
    LayerContext& c = Current();
    // Recorded under the active unit, which ES also has active because mlglActiveTextureARB and
    // ApplyEsState set both together.
    c.state.texture.units[c.state.texture.active].bound = texture;
    c.es.BindTexture(target, texture);
}

void GLAPIENTRY mlglActiveTextureARB(GLenum texture) {
    MIRELUNE_RECORD(mlglActiveTextureARB(texture));
    const int unit = static_cast<int>(texture) - GL_TEXTURE0;
    if (unit < 0 || unit >= kTextureUnits) return SetError(GL_INVALID_ENUM);
    Current().state.texture.active = unit;
    Current().es.ActiveTexture(texture);
}

void GLAPIENTRY glDrawBuffer(GLenum mode) {
    MIRELUNE_RECORD(glDrawBuffer(mode));
    LayerContext& c = Current();
    if (mode != GL_BACK) return SetError(GL_INVALID_ENUM);  // the engine draws to the back buffer only
    c.state.colourBuffer.drawBuffer = mode;
    // ES accepts GL_BACK for the default framebuffer only, and while a framebuffer object is bound
    // the call would be an error, so it is left out then.
    if (c.drawFramebufferBinding == 0) c.es.DrawBuffers(1, &mode);
}

void GLAPIENTRY glReadBuffer(GLenum mode) {
    Current().es.ReadBuffer(mode);
}

void GLAPIENTRY glFinish() { Current().es.Finish(); }

// The layer's own error goes first and is cleared, then ES's are passed on. One call returns one
// error, so a caller that wants them all repeats until it gets GL_NO_ERROR.
GLenum GLAPIENTRY glGetError() {
    LayerContext& c = Current();
    if (c.error != GL_NO_ERROR) {
        const GLenum e = c.error;
        c.error = GL_NO_ERROR;
        return e;
    }
    return g_context ? c.es.GetError() : GL_NO_ERROR;
}

const GLubyte* GLAPIENTRY glGetString(GLenum name) {
    LayerContext& c = Current();
    // The version and extension strings belong to the context, so the pointers returned below hold
    // until StopLayer.
    if (!g_context) return nullptr;
    switch (name) {
        case GL_VERSION: return reinterpret_cast<const GLubyte*>(c.version.c_str());
        case GL_EXTENSIONS: return reinterpret_cast<const GLubyte*>(c.extensions.c_str());
        default: return c.es.GetString(name);
    }
}

// ---- attribute stacks ---------------------------------------------------------------------

void GLAPIENTRY glPushAttrib(GLbitfield mask) {
    MIRELUNE_RECORD(glPushAttrib(mask));
    LayerContext& c = Current();
    if (c.attribStack.size() >= 16) return SetError(GL_STACK_OVERFLOW);
    // Saves the whole state whatever the mask says; the mask is kept beside it and decides at
    // glPopAttrib which groups come back.
    c.attribStack.emplace_back(mask, c.state);
}

void GLAPIENTRY glPopAttrib() {
    MIRELUNE_RECORD(glPopAttrib());
    LayerContext& c = Current();
    if (c.attribStack.empty()) return SetError(GL_STACK_UNDERFLOW);
    const GLbitfield mask = c.attribStack.back().first;
    // Moved out before pop_back destroys the entry it sits in.
    const AttribState saved = std::move(c.attribStack.back().second);
    c.attribStack.pop_back();
    AttribState& s = c.state;
    Switches& on = s.switches;
    const Switches& was = saved.switches;
    // Each bit restores its own group, and where a switch belongs to a group as well, that switch
    // too: the fog bit brings back both the fog values and whether fog is on. Groups whose bit was
    // not given keep their present values.
    if (mask & GL_CURRENT_BIT) s.current = saved.current;
    // Restores all switches at once, including those the groups below would restore one by one.
    if (mask & GL_ENABLE_BIT) on = was;
    if (mask & GL_FOG_BIT) {
        s.fog = saved.fog;
        on.fog = was.fog;
    }
    if (mask & GL_LIGHTING_BIT) {
        s.lighting = saved.lighting;
        on.lighting = was.lighting;
        on.light0 = was.light0;
    }
    if (mask & GL_TEXTURE_BIT) {
        s.texture = saved.texture;
        for (int u = 0; u < kTextureUnits; ++u) {
            on.texGenS[u] = was.texGenS[u];
            on.texGenT[u] = was.texGenT[u];
        }
    }
    if (mask & GL_COLOR_BUFFER_BIT) {
        s.colourBuffer = saved.colourBuffer;
        on.alphaTest = was.alphaTest;
        on.blend = was.blend;
    }
    if (mask & GL_DEPTH_BUFFER_BIT) {
        s.depth = saved.depth;
        on.depthTest = was.depthTest;
    }
    if (mask & GL_VIEWPORT_BIT) s.viewport = saved.viewport;
    if (mask & GL_SCISSOR_BIT) {
        s.scissor = saved.scissor;
        on.scissorTest = was.scissorTest;
    }
    if (mask & GL_POLYGON_BIT) {
        s.polygon = saved.polygon;
        on.cullFace = was.cullFace;
    }
    if (mask & GL_LINE_BIT) s.line = saved.line;
    if (mask & GL_LIST_BIT) s.list = saved.list;
    if (mask & GL_TRANSFORM_BIT) s.transform = saved.transform;
    // Sends everything, even for a single restored group. This also gets restored fog, light and
    // alpha values to the shaders, since it raises the serials.
    ApplyEsState();
}

void GLAPIENTRY glPushClientAttrib(GLbitfield mask) {
    (void)mask;  // the pixel stores are the only client state the layer has
    LayerContext& c = Current();
    if (c.clientStack.size() >= 16) return SetError(GL_STACK_OVERFLOW);
    c.clientStack.push_back(c.pixelStore);
}

void GLAPIENTRY glPopClientAttrib() {
    LayerContext& c = Current();
    if (c.clientStack.empty()) return SetError(GL_STACK_UNDERFLOW);
    c.pixelStore = c.clientStack.back();
    c.clientStack.pop_back();
    // ES holds its own copy of these settings and uses it in transfers, so restoring the record
    // alone would have no effect there.
    ApplyPixelStore();
}

// ---- display lists --------------------------------------------------------------------------

GLuint GLAPIENTRY glGenLists(GLsizei range) {
    LayerContext& c = Current();
    // A range of zero returns 0 without an error; a negative one returns 0 with GL_INVALID_VALUE.
    if (range <= 0) {
        if (range < 0) SetError(GL_INVALID_VALUE);
        return 0;
    }
    const GLuint first = c.lists.nextName;
    // Indexing the map creates an empty list under each name. With nextName at 5 and a range of 3,
    // the caller gets 5, owns 5 to 7, and the next call starts at 8.
    for (GLsizei i = 0; i < range; ++i) c.lists.lists[first + static_cast<GLuint>(i)];
    c.lists.nextName += static_cast<GLuint>(range);
    return first;
}

void GLAPIENTRY glDeleteLists(GLuint list, GLsizei range) {
    if (range < 0) return SetError(GL_INVALID_VALUE);
    // Names without a list are passed over. The call is not recorded, so it acts at once even
    // between glNewList and glEndList.
    for (GLsizei i = 0; i < range; ++i) Current().lists.lists.erase(list + static_cast<GLuint>(i));
}

void GLAPIENTRY glNewList(GLuint list, GLenum mode) {
    LayerContext& c = Current();
    if (list == 0) return SetError(GL_INVALID_VALUE);
    if (mode != GL_COMPILE && mode != GL_COMPILE_AND_EXECUTE) return SetError(GL_INVALID_ENUM);
    if (c.lists.compiling) return SetError(GL_INVALID_OPERATION);
    // From here on Recording() is true. Commands gather in `pending`, and a list already stored
    // under this name stays callable until glEndList replaces it.
    c.lists.compiling = list;
    c.lists.executing = mode == GL_COMPILE_AND_EXECUTE;
    c.lists.pending = DisplayList{};
}

void GLAPIENTRY glEndList() {
    LayerContext& c = Current();
    if (!c.lists.compiling) return SetError(GL_INVALID_OPERATION);
    // The finished list takes the place of the old one in a single step, so a list executed while
    // being made and calling its own name runs the earlier contents.
    c.lists.lists[c.lists.compiling] = std::move(c.lists.pending);
    c.lists.pending = DisplayList{};
    c.lists.compiling = 0;
    c.lists.executing = true;
}

void GLAPIENTRY glListBase(GLuint base) {
    MIRELUNE_RECORD(glListBase(base));
    // Part of the state that glPushAttrib saves, under GL_LIST_BIT.
    Current().state.list.base = base;
}

void GLAPIENTRY glCallLists(GLsizei n, GLenum type, const GLvoid* lists) {
    if (n < 0) return SetError(GL_INVALID_VALUE);
    // The names are read out of the caller's array now, whatever their width, as the array need
    // not outlive the call. The vector is also what a recorded command captures. The base is not
    // added yet.
    std::vector<GLuint> names(static_cast<size_t>(n));
    for (GLsizei i = 0; i < n; ++i) {
        switch (type) {
            case GL_UNSIGNED_BYTE: names[i] = static_cast<const GLubyte*>(lists)[i]; break;
            case GL_UNSIGNED_SHORT: names[i] = static_cast<const GLushort*>(lists)[i]; break;
            case GL_UNSIGNED_INT: names[i] = static_cast<const GLuint*>(lists)[i]; break;
            default: return SetError(GL_INVALID_ENUM);
        }
    }
    // Kept in a list, the names go as they are; the base is the one of the list's run.
    MIRELUNE_RECORD(glCallLists(static_cast<GLsizei>(names.size()), GL_UNSIGNED_INT, names.data()));
    // With a base of 100, the byte 65 runs list 165, which is how a font keeps one list per
    // character. The base is read again for each name, so a list that calls glListBase changes the
    // lookup of the names after it.
    for (GLuint name : names) RunList(Current().state.list.base + name);
}

// ---- queries ---------------------------------------------------------------------------------

namespace {

// The values the layer answers itself; false for those ES answers.
bool Query(GLenum pname, double* out, int& count) {
    // Answers from the layer's record in doubles, which hold its floats and 32-bit integers
    // exactly, so the four glGet forms share one table. `out` needs room for 16 values, the size
    // of a matrix, and `count` says how many were written.
    LayerContext& c = Current();
    const AttribState& s = c.state;
    count = 1;
    auto put = [&](const auto* values, int n) {
        for (int i = 0; i < n; ++i) out[i] = static_cast<double>(values[i]);
        count = n;
    };
    switch (pname) {
        case GL_MODELVIEW_MATRIX: put(c.matrices.modelview.back().m, 16); return true;
        case GL_PROJECTION_MATRIX: put(c.matrices.projection.back().m, 16); return true;
        case GL_TEXTURE_MATRIX: put(c.matrices.texture[s.texture.active].back().m, 16); return true;
        case GL_MATRIX_MODE: out[0] = s.transform.matrixMode; return true;
        case GL_MODELVIEW_STACK_DEPTH: out[0] = static_cast<double>(c.matrices.modelview.size()); return true;
        case GL_PROJECTION_STACK_DEPTH: out[0] = static_cast<double>(c.matrices.projection.size()); return true;
        case GL_VIEWPORT: put(s.viewport.box, 4); return true;
        case GL_SCISSOR_BOX: put(s.scissor.box, 4); return true;
        case GL_DEPTH_RANGE: put(s.viewport.depthRange, 2); return true;
        case GL_CURRENT_COLOR: put(s.current.colour, 4); return true;
        case GL_CURRENT_NORMAL: put(s.current.normal, 3); return true;
        case GL_CURRENT_FOG_COORDINATE_EXT: out[0] = s.current.fogCoord; return true;
        case GL_FOG_COLOR: put(s.fog.colour, 4); return true;
        case GL_FOG_START: out[0] = s.fog.start; return true;
        case GL_FOG_END: out[0] = s.fog.end; return true;
        case GL_FOG_DENSITY: out[0] = s.fog.density; return true;
        case GL_FOG_MODE: out[0] = s.fog.mode; return true;
        case GL_FOG_COORDINATE_SOURCE_EXT: out[0] = s.fog.source; return true;
        case GL_SHADE_MODEL: out[0] = s.lighting.shadeModel; return true;
        case GL_ACTIVE_TEXTURE: out[0] = GL_TEXTURE0 + s.texture.active; return true;
        case GL_MAX_TEXTURE_UNITS_ARB: out[0] = kTextureUnits; return true;
        case GL_TEXTURE_BINDING_2D: out[0] = s.texture.units[s.texture.active].bound; return true;
        case GL_DEPTH_FUNC: out[0] = s.depth.func; return true;
        case GL_DEPTH_WRITEMASK: out[0] = s.depth.mask; return true;
        case GL_DEPTH_CLEAR_VALUE: out[0] = s.depth.clear; return true;
        case GL_COLOR_CLEAR_VALUE: put(s.colourBuffer.clearColour, 4); return true;
        case GL_COLOR_WRITEMASK: put(s.colourBuffer.colourMask, 4); return true;
        case GL_BLEND_SRC: out[0] = s.colourBuffer.blendSource; return true;
        case GL_BLEND_DST: out[0] = s.colourBuffer.blendDestination; return true;
        case GL_ALPHA_TEST_FUNC: out[0] = s.colourBuffer.alphaFunc; return true;
        case GL_ALPHA_TEST_REF: out[0] = s.colourBuffer.alphaRef; return true;
        case GL_CULL_FACE_MODE: out[0] = s.polygon.cullFace; return true;
        case GL_FRONT_FACE: out[0] = s.polygon.frontFace; return true;
        case GL_LINE_WIDTH: out[0] = s.line.width; return true;
        case GL_LIST_BASE: out[0] = s.list.base; return true;
        case GL_DRAW_BUFFER: out[0] = s.colourBuffer.drawBuffer; return true;
        case GL_PROGRAM_ERROR_POSITION_ARB: out[0] = c.programs.errorPosition; return true;
        case GL_MAX_CLIP_PLANES: out[0] = 0; return true;  // none: the engine never clips by plane
        case GL_PACK_ALIGNMENT: out[0] = c.pixelStore.packAlignment; return true;
        case GL_UNPACK_ALIGNMENT: out[0] = c.pixelStore.unpackAlignment; return true;
        case GL_PACK_ROW_LENGTH: out[0] = c.pixelStore.packRowLength; return true;
        case GL_UNPACK_ROW_LENGTH: out[0] = c.pixelStore.unpackRowLength; return true;
        default: break;
    }
    // Switches can be queried as values too and come out as 0 or 1. With an unknown name Switch
    // returns null, and the false below sends the caller on to ES.
    bool forward = false;
    if (const bool* flag = Switch(pname, forward)) {
        out[0] = *flag ? 1 : 0;
        return true;
    }
    return false;
}

}  // namespace

void GLAPIENTRY glGetIntegerv(GLenum pname, GLint* params) {
    double v[16];
    int n = 0;
    if (!Query(pname, v, n)) return Current().es.GetIntegerv(pname, params);
    // Rounds to the nearest integer, as GL does when a float state is read as integers: a fog
    // start of 2.7 reads as 3, where a plain cast would give 2.
    for (int i = 0; i < n; ++i) params[i] = static_cast<GLint>(std::lround(v[i]));
}

void GLAPIENTRY glGetFloatv(GLenum pname, GLfloat* params) {
    double v[16];
    int n = 0;
    if (!Query(pname, v, n)) return Current().es.GetFloatv(pname, params);
    for (int i = 0; i < n; ++i) params[i] = static_cast<GLfloat>(v[i]);
}

void GLAPIENTRY glGetDoublev(GLenum pname, GLdouble* params) {
    double v[16];
    int n = 0;
    if (!Query(pname, v, n)) {
        // Zeroed, since ES fills in only as many values as the name has; the rest are then copied
        // out as 0.
        GLfloat f[16] = {};
        Current().es.GetFloatv(pname, f);
        for (int i = 0; i < 16; ++i) params[i] = f[i];  // ES has no doubles; callers give room for 16
        return;
    }
    std::copy(v, v + n, params);
}

void GLAPIENTRY glGetBooleanv(GLenum pname, GLboolean* params) {
    double v[16];
    int n = 0;
    if (!Query(pname, v, n)) return Current().es.GetBooleanv(pname, params);
    // GL's rule for reading numbers as booleans: zero is false and anything else is true.
    for (int i = 0; i < n; ++i) params[i] = v[i] != 0.0 ? GL_TRUE : GL_FALSE;
}

// ---- raster position ----------------------------------------------------------------------------

void GLAPIENTRY glRasterPos2f(GLfloat x, GLfloat y) {
    MIRELUNE_RECORD(glRasterPos2f(x, y));
    const float object[4] = {x, y, 0.0f, 1.0f};
    float clip[4];
    // Transformed at the time of the call, so later changes to the matrices or viewport do not
    // move the raster position.
    Transform(ModelviewProjection(), object, clip);
    CurrentValues& v = Current().state.current;
    // Valid only inside the view volume, its faces included. The test of w comes first in effect:
    // it rules out points behind the eye and the division by zero that ClipToWindow would meet. An
    // invalid position keeps its old coordinates and is marked by the flag alone.
    v.rasterValid = clip[3] > 0.0f && std::fabs(clip[0]) <= clip[3] && std::fabs(clip[1]) <= clip[3] &&
                    std::fabs(clip[2]) <= clip[3];
    if (!v.rasterValid) return;
    ClipToWindow(clip, v.rasterPos[0], v.rasterPos[1]);
    const float* range = Current().state.viewport.depthRange;
    // Maps depth from -1..1 to the depth range. With the range 0 to 1, clip z 0 and w 1 give 0.5.
    v.rasterPos[2] = range[0] + (clip[2] / clip[3] + 1.0f) * 0.5f * (range[1] - range[0]);
}

// ---- framebuffer objects: ES has them as they are ---------------------------------------------------

void GLAPIENTRY mlglGenFramebuffers(GLsizei n, GLuint* framebuffers) { Current().es.GenFramebuffers(n, framebuffers); }
void GLAPIENTRY mlglDeleteFramebuffers(GLsizei n, const GLuint* framebuffers) {
    LayerContext& c = Current();
    // Deleting a bound framebuffer makes ES fall back to framebuffer 0, and the record must
    // follow, or glDrawBuffer would go on taking the default framebuffer for an object.
    for (GLsizei i = 0; i < n; ++i) {
        if (framebuffers[i] == c.drawFramebufferBinding) c.drawFramebufferBinding = 0;
        if (framebuffers[i] == c.readFramebufferBinding) c.readFramebufferBinding = 0;
    }
    c.es.DeleteFramebuffers(n, framebuffers);
}
void GLAPIENTRY mlglBindFramebuffer(GLenum target, GLuint framebuffer) {
    LayerContext& c = Current();
    // GL_FRAMEBUFFER sets both bindings, so both tests include it. The record lets the layer know
    // what is bound without asking ES.
    if (target == GL_FRAMEBUFFER || target == GL_DRAW_FRAMEBUFFER) c.drawFramebufferBinding = framebuffer;
    if (target == GL_FRAMEBUFFER || target == GL_READ_FRAMEBUFFER) c.readFramebufferBinding = framebuffer;
    c.es.BindFramebuffer(target, framebuffer);
}
GLenum GLAPIENTRY mlglCheckFramebufferStatus(GLenum target) { return Current().es.CheckFramebufferStatus(target); }
void GLAPIENTRY mlglFramebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbuffertarget,
                                             GLuint renderbuffer) {
    Current().es.FramebufferRenderbuffer(target, attachment, renderbuffertarget, renderbuffer);
}
void GLAPIENTRY mlglFramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture,
                                          GLint level) {
    Current().es.FramebufferTexture2D(target, attachment, textarget, texture, level);
}
void GLAPIENTRY mlglGenRenderbuffers(GLsizei n, GLuint* renderbuffers) { Current().es.GenRenderbuffers(n, renderbuffers); }
void GLAPIENTRY mlglDeleteRenderbuffers(GLsizei n, const GLuint* renderbuffers) {
    Current().es.DeleteRenderbuffers(n, renderbuffers);
}
void GLAPIENTRY mlglBindRenderbuffer(GLenum target, GLuint renderbuffer) {
    Current().es.BindRenderbuffer(target, renderbuffer);
}
void GLAPIENTRY mlglRenderbufferStorage(GLenum target, GLenum internalformat, GLsizei width, GLsizei height) {
    // ES 3 has no 32-bit integer depth: 24 bits is the most it stores.
    if (internalformat == GL_DEPTH_COMPONENT32 || internalformat == GL_DEPTH_COMPONENT)
        internalformat = GL_DEPTH_COMPONENT24;
    Current().es.RenderbufferStorage(target, internalformat, width, height);
}
void GLAPIENTRY mlglBlitFramebuffer(GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0,
                                     GLint dstX1, GLint dstY1, GLbitfield mask, GLenum filter) {
    Current().es.BlitFramebuffer(srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter);
}

// ---- ARB fragment programs, run as GLSL ES ---------------------------------------------------------

void GLAPIENTRY mlglGenProgramsARB(GLsizei n, GLuint* programs) {
    FragmentPrograms& p = Current().programs;
    for (GLsizei i = 0; i < n; ++i) {
        programs[i] = p.nextName++;
        // Creates the entry with no GLSL in it. Such a program can be bound, but draws with it are
        // refused until mlglProgramStringARB has supplied a text.
        p.programs[programs[i]];
    }
}

void GLAPIENTRY mlglDeleteProgramsARB(GLsizei n, const GLuint* programs) {
    LayerContext& c = Current();
    for (GLsizei i = 0; i < n; ++i) {
        if (programs[i] == 0) continue;
        // The shaders built from the program go first, so that a later program under the same name
        // cannot be given them.
        c.shaders.Forget(c.es, programs[i]);
        c.programs.programs.erase(programs[i]);
        // With nothing bound, draws made while fragment programs are on report
        // GL_INVALID_OPERATION.
        if (c.programs.bound == programs[i]) c.programs.bound = 0;
    }
}

void GLAPIENTRY mlglBindProgramARB(GLenum target, GLuint program) {
    MIRELUNE_RECORD(mlglBindProgramARB(target, program));
    if (target != GL_FRAGMENT_PROGRAM_ARB) return SetError(GL_INVALID_ENUM);
    FragmentPrograms& p = Current().programs;
    p.bound = program;
    // Binding a name creates it if need be, so a program need not come from mlglGenProgramsARB.
    // Zero means no program and gets no entry.
    if (program) p.programs[program];
}

void GLAPIENTRY mlglProgramStringARB(GLenum target, GLenum format, GLsizei len, const void* string) {
    LayerContext& c = Current();
    if (target != GL_FRAGMENT_PROGRAM_ARB || format != GL_PROGRAM_FORMAT_ASCII_ARB) return SetError(GL_INVALID_ENUM);
    // A text is loaded into the bound program, so there has to be one. The length check comes
    // before the cast below, which would turn a negative length into a huge size.
    if (c.programs.bound == 0 || len < 0) return SetError(GL_INVALID_OPERATION);
    const TranslatedProgram t =
        TranslateFragmentProgram(std::string_view(static_cast<const char*>(string), static_cast<size_t>(len)));
    // Kept for GL_PROGRAM_ERROR_POSITION_ARB, the query by which callers tell success, -1, from
    // failure.
    c.programs.errorPosition = t.ok ? -1 : t.errorPosition;
    // A text that does not translate leaves the program's earlier GLSL and its shaders in place.
    if (!t.ok) return SetError(GL_INVALID_OPERATION);
    // The shaders are kept by program name, not by text, so without this the build below could
    // return one made from the earlier text.
    c.shaders.Forget(c.es, c.programs.bound);
    c.programs.programs[c.programs.bound].glsl = t.glsl;
    // Built now, so that a program ES refuses is refused here, as GL would.
    if (!c.shaders.Get(c.es, 0, c.programs.bound, &c.programs.programs[c.programs.bound].glsl)) {
        // Emptied, so that draws with the program are refused and the native limits query answers
        // 0. The position becomes 0 because an ES build error has no place in the ARB text, yet
        // must not read as -1.
        c.programs.programs[c.programs.bound].glsl.clear();
        c.programs.errorPosition = 0;
        SetError(GL_INVALID_OPERATION);
    }
}

void GLAPIENTRY mlglGetProgramivARB(GLenum target, GLenum pname, GLint* params) {
    const FragmentPrograms& p = Current().programs;
    if (target != GL_FRAGMENT_PROGRAM_ARB) return SetError(GL_INVALID_ENUM);
    switch (pname) {
        case GL_PROGRAM_BINDING_ARB: *params = static_cast<GLint>(p.bound); return;
        case GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB: {
            // Answers 1 once the bound program has GLSL that ES accepted, and 0 for a program that
            // is unknown, empty or refused.
            auto it = p.programs.find(p.bound);
            *params = it != p.programs.end() && !it->second.glsl.empty();
            return;
        }
        default: return SetError(GL_INVALID_ENUM);
    }
}

// ---- GLU ---------------------------------------------------------------------------------------------

void GLAPIENTRY gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    // Recorded as the call itself and not as a finished matrix, so a replay applies it to whatever
    // matrix is current then.
    MIRELUNE_RECORD(gluPerspective(fovy, aspect, zNear, zFar));
    Perspective(CurrentMatrix(), fovy, aspect, zNear, zFar);
    MatrixChanged();
}

void GLAPIENTRY gluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY,
                          GLdouble centerZ, GLdouble upX, GLdouble upY, GLdouble upZ) {
    MIRELUNE_RECORD(gluLookAt(eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ));
    LookAt(CurrentMatrix(), eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ);
    MatrixChanged();
}

GLint GLAPIENTRY gluProject(GLdouble objX, GLdouble objY, GLdouble objZ, const GLdouble* model, const GLdouble* proj,
                            const GLint* view, GLdouble* winX, GLdouble* winY, GLdouble* winZ) {
    // Works purely on its arguments, neither reading nor changing the layer's state, so it is
    // answered at once and not recorded.
    return Project(objX, objY, objZ, model, proj, view, winX, winY, winZ);
}

}  // extern "C"

namespace gles {

// Finds a function by the name the engine asks for and returns null for one that is not in the
// table, so the engine can tell that it is absent.
void* LayerProcAddress(const char* name) {
    struct Entry {
        const char* name;
        void* function;
    };
// Makes one table row from one name: glBindProgramARB becomes the string "glBindProgramARB" and
// the address of mlglBindProgramARB. A name added to the contract's list thus needs a function
// with the prefix, or this does not compile.
#define MIRELUNE_LAYER_ENTRY(fn) {#fn, reinterpret_cast<void*>(&ml##fn)},
    static const Entry kEntries[] = {MIRELUNE_LAYER_PROCS(MIRELUNE_LAYER_ENTRY)};
#undef MIRELUNE_LAYER_ENTRY
    for (const Entry& e : kEntries)
        if (std::strcmp(e.name, name) == 0) return e.function;
    return nullptr;
}

}  // namespace gles
