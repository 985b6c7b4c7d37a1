// One frame of a terrain world from the map's own camera: the ground clamp,
// the terrain under the view wedge, the sky behind it, the placed objects,
// the water and the sun's lens flare.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "display/GLWindow.h"
#include "display/SceneClock.h"
#include "platform/Time.h"
#include "world/CMap.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;

// A 16.16 fixed-point value of v, truncated toward zero; kept in 64 bits so
// that views far outside the map cannot overflow it.
inline int64_t Fixed(double v) {
    // The limit stays below the largest int64_t, about 9.2e18, because casting a double outside
    // the target range is undefined. The test on the next line is written as a negated comparison
    // so that NaN lands there too and comes out as 0.
    constexpr double kLimit = 4.0e18;
    if (!(v > -kLimit)) return v != v ? 0 : -static_cast<int64_t>(kLimit);
    if (v > kLimit) return static_cast<int64_t>(kLimit);
    return static_cast<int64_t>(v);
}

// The grid row of a 16.16 edge value (truncated toward zero), kept within
// int range.
inline int RowOf(int64_t edge) {
    // Division rounds toward zero where a shift would round down: -98304, which is -1.5 rows,
    // gives -1 and not -2. The clamp to 2^30 leaves room for the later "- 1" on a row without int
    // overflow.
    const int64_t row = edge / 65536;
    constexpr int64_t kLimit = int64_t{1} << 30;
    return static_cast<int>(std::clamp(row, -kLimit, kLimit));
}

// Whether v / 2 is a whole number.
inline bool HalfIsWhole(float v) {
    // Any fraction makes this false: 4 gives true, 5 and 4.5 give false.
    const float half = v / 2.0f;
    return std::floor(half) == half;
}

// What the sky reads of the GL state that drawing the ground changes. Taken
// where the sky's turn comes in the frame and put back for it, so that the
// sky drawn after the ground sees what it saw when it came first; taken
// again before the sky and put back after it, so that what follows the
// ground sees what it saw.
struct SkySetting {
    // These are GL's own initial values. A query that GL rejects, for instance for an extension it
    // lacks, leaves its target untouched, so the member keeps a usable value.
    GLfloat texture[16] = {};
    GLfloat colour[4] = {};
    GLfloat fogCoord = 0.0f;
    GLfloat fogColour[4] = {};
    GLfloat fogStart = 0.0f;
    GLfloat fogEnd = 1.0f;
    GLint fogMode = GL_EXP;
    GLint fogSource = GL_FRAGMENT_DEPTH_EXT;
    GLint unit = GL_TEXTURE0_ARB;
    GLint boundTexture = 0;
    GLboolean fog = GL_FALSE;
    GLboolean texturing = GL_FALSE;

    // The state as it stands (the matrix mode is the modelview's, which the
    // frame keeps on its stack).
    static SkySetting Now() {
        SkySetting s;
        glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &s.unit);
        glGetFloatv(GL_TEXTURE_MATRIX, s.texture);
        glGetFloatv(GL_CURRENT_COLOR, s.colour);
        glGetFloatv(GL_CURRENT_FOG_COORDINATE_EXT, &s.fogCoord);
        glGetFloatv(GL_FOG_COLOR, s.fogColour);
        glGetFloatv(GL_FOG_START, &s.fogStart);
        glGetFloatv(GL_FOG_END, &s.fogEnd);
        glGetIntegerv(GL_FOG_MODE, &s.fogMode);
        glGetIntegerv(GL_FOG_COORDINATE_SOURCE_EXT, &s.fogSource);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.boundTexture);
        s.fog = glIsEnabled(GL_FOG);
        s.texturing = glIsEnabled(GL_TEXTURE_2D);
        return s;
    }

    void Apply() const {
        // The unit has to be selected first: the texture matrix, the 2D binding and the
        // GL_TEXTURE_2D switch restored below all belong to the active unit.
        if (ext::glActiveTextureARB) ext::glActiveTextureARB(static_cast<GLenum>(unit));
        glMatrixMode(GL_TEXTURE);
        glLoadMatrixf(texture);
        glMatrixMode(GL_MODELVIEW);
        glColor4fv(colour);
        if (ext::glFogCoordfEXT) ext::glFogCoordfEXT(fogCoord);
        glFogfv(GL_FOG_COLOR, fogColour);
        glFogf(GL_FOG_START, fogStart);
        glFogf(GL_FOG_END, fogEnd);
        glFogi(GL_FOG_MODE, fogMode);
        glFogi(GL_FOG_COORDINATE_SOURCE_EXT, fogSource);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture));
        fog ? glEnable(GL_FOG) : glDisable(GL_FOG);
        texturing ? glEnable(GL_TEXTURE_2D) : glDisable(GL_TEXTURE_2D);
    }
};

// A corner of the view wedge in grid cells. Columns run along v and rows along u, so the scan
// walks v and interpolates u.
struct WedgePoint {
    float u = 0.0f;  // z / cellSize
    float v = 0.0f;  // x / cellSize
};

}  // namespace

// ---- the frame ---------------------------------------------------------------

void CMap::Draw() {
    // The clamp comes before the view is set up, since it may move both eye and target.
    // CullObjects then needs the frustum of this frame's view, and its list serves both
    // DrawObjects and the sun test of the lens flare.
    if (camera->groundMode == 1) {
        FollowGround();
    } else {
        KeepAboveGround();
    }
    glLoadIdentity();
    camera->Look();
    frustum.Update();
    CullObjects();
    // The sky's turn comes first, but it is drawn once the ground is down,
    // behind it: the same picture, and the ground's pixels are shaded once
    // instead of twice. (The frame's depth buffer is clear when a map is
    // drawn.) The ground is drawn with the matrix and the switches the sky
    // leaves behind, the sky with those the frame came in with; its matrix
    // waits on the stack meanwhile.
    const CVector eye = camera->eye;
    glTranslatef(eye.x, eye.y, eye.z);
    const SkySetting sky = SkySetting::Now();
    // Saves the matrix centred on the eye, which is where the sky's drawing has to start once the
    // ground is done.
    glPushMatrix();
    CSkyBox::TurnAsDrawn();
    glTranslatef(-eye.x, -eye.y, -eye.z);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    skyBox->PlaceSun();
    // Has to come before DrawGround, because DrawColumn takes its vertex colours from the shade.
    if (skyBox->sunShadowEachFrame) UpdateSunShadow();
    const bool ground = DrawGround();
    const SkySetting after = SkySetting::Now();
    glPopMatrix();
    // Matrix and state are now back at the sky's turn. After the sky, the translation back from
    // the eye and after.Apply() give DrawOnGround the setting in which the ground was drawn.
    sky.Apply();
    skyBox->Draw(CSkyBox::Cover::BehindDrawn);
    glTranslatef(-eye.x, -eye.y, -eye.z);
    after.Apply();
    if (ground) DrawOnGround();
}

// Puts the eye 20 units above the ground and moves the target by the same amount, so the viewing
// direction is kept. With ground at 100, eye at 150 and target at 140, the eye goes to 120 and the
// target to 110. The up vector is reset to +y.
void CMap::FollowGround() {
    const CVector eye = camera->eye;
    const CVector target = camera->target;
    const float g = GroundHeight(eye.x, eye.z) + 20.0f;
    const float d = g - eye.y;
    camera->Set(eye.x, g, eye.z, target.x, target.y + d, target.z, 0.0f, 1.0f, 0.0f);
}

void CMap::KeepAboveGround() {
    // This mode lifts the eye but does not pull it down. Off the grid GroundHeight is 0, so the
    // floor there is 20.
    const float g = GroundHeight(camera->eye.x, camera->eye.z) + 20.0f;
    if (camera->eye.y < g) FollowGround();
}

void CMap::CullObjects() {
    visibleCount = 0;
    // The list is sized for the case that everything is visible; entries from visibleCount on are
    // stale, so readers must stop at visibleCount and not at size().
    visibleObjects.resize(static_cast<size_t>(objects->objectCount));
    for (int i = 0; i < objects->objectCount; ++i) {
        const Mesh& mesh = *objects->meshes[objects->meshIndex[static_cast<size_t>(i)]];
        // Placements have a position but no rotation or scale here, so the mesh's sphere only
        // needs shifting.
        const CVector centre = objects->positions[static_cast<size_t>(i)] + mesh.centre;
        if (frustum.SphereVisible(centre.x, centre.y, centre.z, mesh.radius))
            visibleObjects[static_cast<size_t>(visibleCount++)] = i;
    }
}

// ---- the view wedge ------------------------------------------------------------

bool CMap::ScanWedge(ColumnVisitor visit) {
    // The wedge is a triangle seen from above: one corner behind the eye and two at the view
    // distance to either side. It is sorted along x and split at its middle corner. In both halves
    // edge a follows the long side from p0 to p2, while b follows the short side of that half.
    columnParity = false;
    const CVector& eye = camera->eye;
    const CVector& target = camera->target;
    const float toTarget[3] = {target.x - eye.x, 0.0f, target.z - eye.z};
    const float ahead[3] = {0.0f, 0.0f, 1.0f};
    // Looking straight up or down leaves no heading: take +z.
    float yaw = 0.0f;
    if (toTarget[0] != 0.0f || toTarget[2] != 0.0f) {
        // The angle has no sign of its own, so the x component supplies it. The heading is then
        // (sin yaw, cos yaw) in (x, z).
        yaw = VectorAngle(toTarget, ahead);
        if (toTarget[0] < 0.0f) yaw = -yaw;
    }
    const float cell = static_cast<float>(cellSize);
    const float eu = eye.z / cell;
    const float ev = eye.x / cell;
    // viewBackOffset and viewDistance count cells, not world units. With cells of 32, an eye at x
    // = 320, z = 640 looking along +z and an offset of 2, the near corner is u = 18, v = 10.
    WedgePoint p0{eu - std::cos(yaw) * viewBackOffset, ev - std::sin(yaw) * viewBackOffset};
    WedgePoint p1{eu + std::cos(yaw - viewHalfAngle) * viewDistance,
                  ev + std::sin(yaw - viewHalfAngle) * viewDistance};
    WedgePoint p2{eu + std::cos(yaw + viewHalfAngle) * viewDistance,
                  ev + std::sin(yaw + viewHalfAngle) * viewDistance};
    for (const WedgePoint& p : {p0, p1, p2})
        if (!std::isfinite(p.u) || !std::isfinite(p.v)) return false;
    // Three exchanges order the corners by v. With the equality test after them, p2.v - p0.v is
    // positive and can be divided by.
    if (p1.v > p2.v) std::swap(p1, p2);
    if (p0.v > p2.v) std::swap(p0, p2);
    if (p0.v > p1.v) std::swap(p0, p1);
    if (p2.v == p0.v) return false;

    const int last = gridSize - 1;  // columns beyond this draw nothing
    // Rows gained per column along the long side, in 16.16: half a row per column is 32768.
    const int64_t k02 = Fixed((p2.u - p0.u) * 65536.0f / (p2.v - p0.v));
    // Columns left of the map draw nothing: they are stepped over at once.
    auto skipTo = [](int& c, int64_t& a, int64_t ka, int64_t& b, int64_t kb, bool& parity) {
        if (c >= -1) return;
        // Gives the same edges and parity as stepping one column at a time: from c = -6 it takes 5
        // steps at once, adds five slopes to each edge and flips the parity because 5 is odd. It
        // stops at -1, which DrawColumn still ignores.
        const int64_t skip = -1 - static_cast<int64_t>(c);
        a += ka * skip;
        b += kb * skip;
        if (skip & 1) parity = !parity;
        c = -1;
    };
    if (p1.v != p0.v) {
        const int64_t k01 = Fixed((p1.u - p0.u) * 65536.0f / (p1.v - p0.v));
        int64_t a = Fixed(p0.u * 65536.0f);
        int64_t b = a;
        columnParity = !HalfIsWhole(p0.v);
        // The clamp keeps the cast defined for corners very far away, since a float beyond int
        // range must not be converted.
        int c = static_cast<int>(std::clamp(p0.v, -2.0e9f, 2.0e9f));
        skipTo(c, a, k02, b, k01, columnParity);
        // A middle corner inside a column makes both halves visit that column: with p1.v = 10.5
        // this loop ends with c = 10 and the second one starts there. A visitor has to tolerate
        // the repeat.
        for (; static_cast<float>(c) < p1.v && c <= last; ++c) {
            (this->*visit)(RowOf(a), RowOf(b), c);
            a += k02;
            b += k01;
            columnParity = !columnParity;
        }
    }
    if (p2.v != p1.v) {
        const int64_t k12 = Fixed((p2.u - p1.u) * 65536.0f / (p2.v - p1.v));
        // The long side is evaluated afresh at the middle corner instead of carrying on the first
        // loop's sum, which advanced in whole columns and is missing altogether when the first
        // half is empty.
        int64_t a = Fixed(p0.u * 65536.0f + (p1.v - p0.v) * static_cast<float>(k02));
        int64_t b = Fixed(p1.u * 65536.0f);
        columnParity = !HalfIsWhole(p1.v);
        int c = static_cast<int>(std::clamp(p1.v, -2.0e9f, 2.0e9f));
        skipTo(c, a, k02, b, k12, columnParity);
        for (; static_cast<float>(c) < p2.v && c <= last; ++c) {
            (this->*visit)(RowOf(a), RowOf(b), c);
            a += k02;
            b += k12;
            columnParity = !columnParity;
        }
    }
    return true;
}

// ---- terrain -----------------------------------------------------------------

void CMap::DrawTerrain() {
    if (DrawGround()) DrawOnGround();
}

bool CMap::DrawGround() {
    if (fogEnabled) {
        glEnable(GL_FOG);
        glFogi(GL_FOG_MODE, GL_LINEAR);
        glFogfv(GL_FOG_COLOR, fogColour);
        glFogf(GL_FOG_START, 0.0f);
        // Fog depends on depth below fogHeight, not on distance: DrawColumn passes that depth as
        // the fog coordinate. With fogHeight 40, a point at height 10 has coordinate 30 and is
        // three quarters fog colour; at 40 and above there is none.
        glFogf(GL_FOG_END, fogHeight);
        glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
    }
    ext::glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, terrainTextures[0]);
    // DrawColumn emits texture coordinates that run from 0 to 1 across the map, and the texture
    // matrix turns them into repeats. A textureRepeat of 128 gives 256 repeats across the map.
    const float repeat = 2.0f * static_cast<float>(textureRepeat);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glScalef(repeat, repeat, 1.0f);
    glMatrixMode(GL_MODELVIEW);

    return ScanWedge(&CMap::DrawColumn);
}

void CMap::DrawOnGround() {
    // Without this reset the ground's repeat would also scale the objects' texture coordinates.
    // The objects come before the water because the water blends with what is already in the
    // frame.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    DrawObjects();
    const float waterRepeat = static_cast<float>(textureRepeat) / 4.0f;
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glScalef(waterRepeat, waterRepeat, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    if (waterEnabled) DrawWater();
    ext::glActiveTextureARB(GL_TEXTURE0_ARB);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_2D);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glColor3f(1.0f, 1.0f, 1.0f);
    DrawLensFlare();
}

void CMap::DrawColumn(int a, int b, int c) {
    const int n = gridSize;
    // A cell needs the points of column c + 1 as well, so the last grid column starts no cell.
    if (c < 0 || c >= n - 1) return;
    if (fogEnabled) glEnable(GL_FOG);
    // The bounds may come in either order and the larger one is excluded: 3 and 8 draw rows 3 to
    // 7, equal bounds draw nothing. The limit n - 2 keeps row r + 1 inside the arrays.
    const int first = std::max(std::min(a, b), 0);
    const int last = std::min(std::max(a, b) - 1, n - 2);
    if (first <= last) {
        const size_t plane = static_cast<size_t>(n) * static_cast<size_t>(n);
        const float span = static_cast<float>(n * cellSize);
        const float e = Elapsed();
        const float cell = static_cast<float>(cellSize);
        // Triangles that follow each other with the same texture go out in
        // one batch: binding the bound texture again changes nothing.
        GLuint bound = 0;
        bool open = false;
        // Colour, fog and texture coordinates must be set before glVertex3f, which takes the
        // current values. Without lights, plane 0 serves as grey for all three channels.
        auto vertex = [&](int i, int j, int t) {
            const size_t at = static_cast<size_t>(j) * n + i;
            if (hasLights) {
                glColor3ub(shade[at], shade[plane + at], shade[2 * plane + at]);
            } else {
                glColor3ub(shade[at], shade[at], shade[at]);
            }
            const float x = static_cast<float>(i) * cell;
            const float y = vertexHeights_[at];
            const float z = static_cast<float>(j) * cell;
            float tx = x;
            float tz = z;
            if (fogEnabled) {
                if (textureGroundFog[t]) {
                    ext::glFogCoordfEXT(y > fogHeight ? 0.0f : fogHeight - y);
                } else {
                    ext::glFogCoordfEXT(0.0f);
                }
                // Moves the texture but not the vertex, by up to 100 world units in a cycle of
                // about 25 seconds. The shift depends on position and time alone, so neighbouring
                // cells with the same texture agree at their shared points. It takes effect only
                // on maps with fog.
                if (textureWobble[t]) {
                    tx = x + 100.0f * std::cos(e / 4.0f + x / 20.0f);
                    tz = z + 100.0f * std::sin(e / 4.0f + z / 20.0f);
                }
            }
            ext::glMultiTexCoord2fARB(GL_TEXTURE0_ARB, tx / span, tz / span);
            glVertex3f(x, y, z);
        };
        auto begin = [&](GLuint texture) {
            if (open && texture == bound) return;
            // GL does not allow a texture to be bound between glBegin and glEnd, so an open batch
            // is closed first.
            if (open) glEnd();
            glBindTexture(GL_TEXTURE_2D, texture);
            glBegin(GL_TRIANGLES);
            bound = texture;
            open = true;
        };
        auto cellAt = [&](int r) {
            // The point at the cell's low corner decides the texture of the whole cell.
            const int t = textureIndices[static_cast<size_t>(r) * n + c];
            const GLuint texture = terrainTextures[t];
            // Both branches draw the same two triangles, split along the diagonal from (c + 1, r)
            // to (c, r + 1); parity changes their order, not the surface. The two triangles of a
            // cell wind in opposite directions, so switching on back-face culling would remove one
            // of them.
            if (columnParity) {
                begin(texture);
                vertex(c, r, t);
                vertex(c + 1, r, t);
                vertex(c, r + 1, t);
                begin(texture);
                vertex(c, r + 1, t);
                vertex(c + 1, r + 1, t);
                vertex(c + 1, r, t);
            } else {
                begin(texture);
                vertex(c + 1, r + 1, t);
                vertex(c, r + 1, t);
                vertex(c + 1, r, t);
                begin(texture);
                vertex(c, r + 1, t);
                vertex(c + 1, r, t);
                vertex(c, r, t);
            }
        };
        // Odd and even turns walk the column in opposite directions, matching the order of the
        // triangles in cellAt, so the terrain is laid down in a zigzag.
        if (columnParity) {
            for (int r = first; r <= last; ++r) cellAt(r);
        } else {
            for (int r = last; r >= first; --r) cellAt(r);
        }
        if (open) glEnd();
    }
    if (fogEnabled) glDisable(GL_FOG);
}

// ---- objects and water ---------------------------------------------------------

void CMap::DrawObjects() {
    // Done per mesh and before the placements are drawn, because several placements can share one
    // mesh and a mesh must advance once per frame.
    for (const auto& mesh : objects->meshes)
        if (mesh->animated) mesh->Animate(clock);
    const int n = gridSize;
    const size_t plane = static_cast<size_t>(n) * static_cast<size_t>(n);
    const float* tint = skyBox->worldTint;
    auto cellOf = [&](float w) {
        const float c = w / static_cast<float>(cellSize);
        // Written as a negation so that NaN also gives 0. With cells of 32, w = 100 gives 3 and w
        // = -5 gives 0; beyond the far side it is the last grid point.
        if (!(c >= 0.0f)) return 0;
        if (c >= static_cast<float>(n - 1)) return n - 1;
        return static_cast<int>(c);
    };
    for (int k = 0; k < visibleCount; ++k) {
        const int i = visibleObjects[static_cast<size_t>(k)];
        const CVector p = objects->positions[static_cast<size_t>(i)];
        // Objects standing off the grid take the shade of the nearest edge.
        const size_t g = static_cast<size_t>(cellOf(p.z)) * n + cellOf(p.x);
        // One grid point shades the entire object. Plane 0 is the red channel with lights and all
        // three without.
        float r = shade[g] / 255.0f;
        float gr = r;
        float b = r;
        if (hasLights) {
            gr = shade[plane + g] / 255.0f;
            b = shade[2 * plane + g] / 255.0f;
        }
        glColor3f(r * tint[0], gr * tint[1], b * tint[2]);
        Mesh& mesh = *objects->meshes[objects->meshIndex[static_cast<size_t>(i)]];
        // Ground fog only where the map has fog: the fog state is the map's.
        if (fogEnabled && textureGroundFog[textureIndices[g]]) {
            mesh.DrawFogged(p, CVector(), fogHeight);
        } else {
            mesh.Draw(p, CVector());
        }
    }
}

void CMap::DrawWater() {
    glEnable(GL_BLEND);
    // The result is the water's colour plus the background multiplied by the source alpha, so
    // ground and objects must already be drawn.
    glBlendFunc(GL_ONE, GL_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, waterTexture[0]);
    // The waves run on the platform's tick count, not on the scene clock that drives the texture
    // wobble.
    const float w = static_cast<float>(platform::TickCount() * 0.001) * 2.0f;
    const float step = static_cast<float>(gridSize) * 8.192f / 30.0f;
    const float span = static_cast<float>(gridSize * cellSize);
    const CVector eye = camera->eye;
    const float* tint = skyBox->worldTint;
    // A sheet of 30 strips with 140 units between points, laid around the eye and moving with it:
    // x from -2100 to +1960 and z from -2100 to +2100 relative to the eye.
    for (int i = 0; i < 30; ++i) {
        glBegin(GL_TRIANGLE_STRIP);
        const float fi = static_cast<float>(i);
        // The waves at the strip's two edges. The sc of one strip is the sb of the next, so
        // adjoining strips meet without gaps.
        const float sb = 2.0f * std::sin((fi - eye.z / 157.0f) * 4.0f + w);
        const float sc = 2.0f * std::sin((fi + 1.0f - eye.z / 157.0f) * 4.0f + w);
        for (int j = 0; j < 30; ++j) {
            const float fj = static_cast<float>(j);
            const float ca = 2.0f * std::cos((fj - eye.x / 157.0f) * 4.0f + w);
            // Brightness follows the wave: both terms lie between -2 and 2, so m runs from 0.5 in
            // a trough to 1.5 on a crest, where GL clamps the colour at 1. The surface itself
            // moves between heights 6 and 14.
            const float m = (sb / 4.0f + ca / 4.0f) / 2.0f + 1.0f;
            glColor4f(m * tint[0], m * tint[1], m * tint[2], 0.985f);
            const float x = eye.x - 2100.0f + 140.0f * fj;
            ext::glMultiTexCoord2fARB(GL_TEXTURE0_ARB, (fj * step + eye.x) / span,
                                      ((fi + 1.0f) * step + eye.z) / span);
            glVertex3f(x, 10.0f + ca + sc, eye.z - 1960.0f + 140.0f * fi);
            ext::glMultiTexCoord2fARB(GL_TEXTURE0_ARB, (fj * step + eye.x) / span,
                                      (fi * step + eye.z) / span);
            glVertex3f(x, 10.0f + ca + sb, eye.z - 2100.0f + 140.0f * fi);
        }
        glEnd();
    }
    glColor4f(1.0f, 1.0f, 1.0f, 0.0f);
    glDisable(GL_BLEND);
}

// ---- the sun -----------------------------------------------------------------

void CMap::DrawLensFlare() {
    const float v = SunVisibility();
    if (v < 0.0f) return;
    // The glow fades over the last 10 units of clearance, so it does not vanish at once when the
    // sun sinks behind a ridge: a clearance of 4 gives 0.4.
    const float k = v < 10.0f ? v / 10.0f : 1.0f;
    const CVector eye = camera->eye;
    const CVector s = skyBox->sunPosition;
    const CVector f = (camera->target - eye) * 10.0f;
    // Looking at nothing (target on the eye) gives no direction to compare.
    if (Length(f) == 0.0f) return;
    const float fv[3] = {f.x, f.y, f.z};
    const float sv[3] = {s.x, s.y, s.z};
    const float a = VectorAngle(fv, sv);
    // A NaN angle is the one value that differs from itself. This return, like those above, lies
    // before the translation, which would otherwise be left on the matrix.
    if (!(a == a)) return;
    const TextureTable& sprites = skyBox->spriteTextures;
    // The sun's position is relative to the eye, so the sprites are drawn in a space centred
    // there.
    glTranslatef(eye.x, eye.y, eye.z);
    glColor3f(k, k, k);
    if (a <= kPi / 6.0f) {
        // The size falls linearly with the angle off the view axis: 70 straight ahead, 35 at 15
        // degrees, 0 at 30 degrees, where the glow ends.
        DrawSprite(sprites, kSpriteGlow, s.x, s.y, s.z, (70.0f - a * 6.0f / kPi * 70.0f) * k);
    }
    glColor3f(1.0f, 1.0f, 1.0f);
    const CVector away = f - s;
    if (a <= kPi / 8.0f && Length(away) > 0.0f) {
        // The remaining sprites lie on the line from the sun through the point ahead of the eye.
        // Adding d places them on the far side from the sun, subtracting it on the near side. The
        // narrower limits make more of them appear as the view turns toward the sun. The length
        // test above guards this division.
        const CVector d = away / Length(away);
        if (a <= kPi / 12.0f) {
            const CVector p = f + d * 5.0f;
            DrawSprite(sprites, 1, p.x, p.y, p.z, 0.5f);
        }
        if (a <= kPi / 10.0f) {
            const CVector p = f + d * 3.0f;
            DrawSprite(sprites, 2, p.x, p.y, p.z, 1.0f);
        }
        if (a <= kPi / 8.0f) {
            const CVector p = f + d;
            DrawSprite(sprites, 3, p.x, p.y, p.z, 0.5f);
        }
        if (a <= kPi / 14.0f) {
            const CVector p = f - d;
            DrawSprite(sprites, 4, p.x, p.y, p.z, 0.4f);
        }
    }
    glTranslatef(-eye.x, -eye.y, -eye.z);
}

float CMap::SunVisibility() {
    const float alpha = skyBox->sunAngle;
    // Roughly -182 to -23 degrees counts as a sun that has set.
    if (alpha >= -3.18f && alpha <= -0.4f) return -200.0f;
    const float cosine = std::cos(alpha);
    // A sun steeper than about 45 degrees skips the walk over the terrain; there only objects can
    // hide it.
    if (cosine > -0.71f && cosine < 0.71f) return SunBlockedByObjects() ? -200.0f : 10000.0f;

    const CVector eye = camera->eye;
    const CVector s = skyBox->sunPosition;
    const float sine = std::sin(alpha);
    // The walk starts 10 times the sun's offset away and moves toward the eye in whole world
    // units, without sampling the eye's own point.
    const int sx = static_cast<int>(eye.x + 10.0f * s.x);
    const int sz = static_cast<int>(eye.z + 10.0f * s.z);
    const int ex = static_cast<int>(eye.x);
    const int ez = static_cast<int>(eye.z);
    const int dx = static_cast<int16_t>(ex - sx);
    const int dz = static_cast<int16_t>(ez - sz);
    const int adx = dx < 0 ? -dx : dx;
    const int adz = dz < 0 ? -dz : dz;
    const bool alongX = adx > adz;
    const int n = alongX ? adx : adz;
    const int shorter = alongX ? adz : adx;
    const int stepX = dx < 0 ? -1 : 1;
    const int stepZ = dz < 0 ? -1 : 1;
    const float limit = static_cast<float>(gridSize * cellSize);
    float clearance = 10000.0f;
    int x = sx;
    int z = sz;
    // An integer line walk: the longer axis moves on every step and the other when the error
    // reaches n. For distances 10 and 4 the error goes 5, 9, 13, and the last becomes 3 with a
    // sideways step; four such steps fall within the ten.
    int error = n >> 1;
    for (int k = 0; k < n; ++k) {
        // Points off the map have no ground to hide the sun and are passed over; if all are, the
        // clearance stays 10000.
        if (x >= 0 && z >= 0 && static_cast<float>(x) < limit && static_cast<float>(z) < limit) {
            const float ddx = eye.x - static_cast<float>(x);
            const float ddz = eye.z - static_cast<float>(z);
            // Height of the ray above this point, from the horizontal distance to the eye: with
            // sine 0.3 and a distance of 1000 it is 300 above the eye.
            const float ray = eye.y + sine * std::sqrt(ddx * ddx + ddz * ddz);
            const float g = GroundHeight(static_cast<float>(x), static_cast<float>(z));
            if (g > ray) return -10.0f;
            // The narrowest gap along the ray is kept, because DrawLensFlare dims the glow by it.
            clearance = std::min(clearance, ray - g);
        }
        if (alongX) {
            x += stepX;
        } else {
            z += stepZ;
        }
        error += shorter;
        if (error >= n) {
            error -= n;
            if (alongX) {
                z += stepZ;
            } else {
                x += stepX;
            }
        }
    }
    // The face tests cost more than the walk, so they wait until the ground has left the sun
    // visible.
    if (clearance > 0.0f && SunBlockedByObjects()) return -200.0f;
    return clearance;
}

bool CMap::SunBlockedByObjects() {
    // Builds the face lists on the first call for the map.
    PrepareShadowTests();
    const CVector eye = camera->eye;
    const CVector segment[2] = {eye + skyBox->sunPosition * 50.0f, eye};
    // Relies on CullObjects having run for this view: only placements in its list are tested.
    for (int k = 0; k < visibleCount; ++k) {
        const int j = visibleObjects[static_cast<size_t>(k)];
        const Mesh& mesh = *objects->meshes[objects->meshIndex[static_cast<size_t>(j)]];
        const CVector centre = objects->positions[static_cast<size_t>(j)] + mesh.centre;
        // The bounding sphere rules out most work before individual faces are tested. Passing true
        // below lets the sun shine through glowing faces and the transparent parts of cut-out
        // ones.
        if (!SphereTouchesEdges(centre, segment, 2, mesh.radius)) continue;
        if (SegmentHitsPlacement(j, segment, true)) return true;
    }
    return false;
}
