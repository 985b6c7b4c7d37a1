/*
 * Builds the stub files that a show-level test loads, sets up the GL, font and console state
 * around it, and fills or reads back texture slots. The three file lists drive the StubShowData
 * constructor, which writes one small file per entry, so a path added to a list gets its stub
 * without further code. The session and the slot helpers work on shared globals (DemoSettings, the
 * show flags, MainTextures), and the slot helpers need a current GL context.
 */
#include "scenes/ShowFixture.h"

#include "display/GLWindow.h"
#include "display/ScreenOverlays.h"
#include "display/LoadingConsole.h"
#include "launcher/DemoSettings.h"
#include "particles/PstFile.h"
#include "platform/Time.h"
#include "world/WorldWriters.h"
#include "support/GLTestContext.h"
#include "text/Fonts.h"
#include "textures/TextureTable.h"

namespace showfix {

const std::vector<std::string>& CharacterFiles() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold it.
    static const std::vector<std::string> files = {
        "base/girl/girl_foret.shd", "base/girl/girl_down.shd", "base/girl/girl_tombe.shd",
        "base/man/nman.shd",        "base/man/wman.shd",       "base/man/dman.shd",
        "base/slow/sgirl.shd",      "base/slow/sman.shd",      "base/slow/sdgirl.shd",
        "base/head/head.shd",       "base/man/mfly.shd",       "base/man/pman.shd",
        "base/gus/gus.shd",         "base/acour/agirl.shd",    "base/acour/aman.shd",
        "base/acour/egirl.shd",     "base/acour/eman.shd",
    };
    return files;
}

const std::vector<std::string>& ParticleFiles() {
    static const std::vector<std::string> files = {
        "base/title/title.pst", "base/title/title2.pst", "base/gus/gus.pst",
        "base/world/love.pst",  "base/world/end1.pst",   "base/world/end2.pst",
    };
    return files;
}

const std::vector<std::string>& MapFiles() {
    static const std::vector<std::string> files = {
        "base/foret/foret.map", "base/paradi/paradi.map", "base/world/world.map"};
    return files;
}

StubShowData::StubShowData(const std::string& name) : dir_(name) {
    // Small flat worlds: their grids, pictures and sky meshes are missing
    // (reported), their placement files empty, their shade from the sun.
    for (const std::string& file : MapFiles()) {
        // Cuts after the last slash and keeps it: base/foret/foret.map gives base/foret/, so the
        // height file becomes base/foret/h.raw.
        const std::string folder = file.substr(0, file.rfind('/') + 1);
        MapFileData map;
        map.gridSize = 8;
        map.heightFile = folder + "h.raw";
        map.indexFile = folder + "i.raw";
        map.shadowMode = 1;
        map.shadeFile = folder + "s.shd";
        map.sunAngle = 1.0f;
        for (std::string& sprite : map.spritePictures) sprite = "base/stub.jpg";
        map.cloudPicture = map.domePicture = "base/stub.jpg";
        map.textures.push_back({"base/stub.jpg"});
        map.placementFile = folder + "objects.obj";
        // The map stores the placement path and the next call writes to that same field, so the
        // two cannot drift apart.
        WriteMapFile(file, map);
        WritePlacementFile(map.placementFile, {});
    }
    // One frame of no vertices: frame count 1, vertex count 0.
    dir_.Write("base/stub.frm", meshfix::Cat({meshfix::U32(1), meshfix::U32(0)}));
    // All characters point at the single frame file written above.
    for (const std::string& shd : CharacterFiles())
        dir_.WriteText(shd, "[MDK] base/stub.frm stub/ base/stub.3ds 0 10 1\n");
    PstDefinition pst;
    pst.capacity = 4;
    pst.texture = "base/stub.jpg";
    for (const std::string& file : ParticleFiles()) WritePstFile(file, pst);
}

ShowSession::ShowSession(int framesPerSecond) {
    ready_ = EnsureGLTestContext();
    // Without a context nothing below is set up, and the destructor tests the same flag so that it
    // undoes nothing either.
    if (!ready_) return;
    DemoSettings.width = kTestWindowWidth;
    DemoSettings.height = kTestWindowHeight;
    DemoSettings.design = true;
    ResizeGLScene(kTestWindowWidth, kTestWindowHeight);
    platform::UseFixedFrameRate(framesPerSecond);
    // Both flags are globals: an abort left set by an earlier test would end this one's scenes at
    // once.
    g_abortFlag = false;
    g_showRunning = false;
    BuildFonts();
    CreateLoadingConsole();
}

ShowSession::~ShowSession() {
    if (!ready_) return;
    // Teardown runs in reverse, the console before the fonts that were built ahead of it.
    DestroyLoadingConsole();
    DeleteFonts();
    platform::UseFixedFrameRate(0);
    g_abortFlag = false;
    g_showRunning = false;
}

std::vector<std::string> ConsoleLines() {
    std::vector<std::string> lines;
    // Without a console the result is simply empty.
    if (!g_console) return lines;
    for (int i = 0; i < LoadingConsole::kLines; ++i) {
        if (g_console->Line(i)[0] != '\0') lines.emplace_back(g_console->Line(i));
    }
    return lines;
}

SlotPicture ReadSlot(int slot) {
    SlotPicture p;
    glBindTexture(GL_TEXTURE_2D, MainTextures[slot]);
    // The size comes from the texture itself, so the buffer below fits whatever the slot holds.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &p.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &p.height);
    p.rgb.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 3);
    // GL pads rows to four bytes by default. A picture 5 wide has 15-byte rows that would be
    // written as 16 and overrun the tightly sized buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, p.rgb.data());
    return p;
}

void FilmLookSlots() {
    for (int slot : {1, 15, 18}) CreateEmptyTexture(MainTextures, 512, 512, 3, GL_RGB, slot);
    meshfix::WriteFlatJpeg("base/picts/screen.jpg", 16, 16, 255, 255, 255);
    LoadTexture(MainTextures, "base/picts/screen.jpg", 2);
}

void GreySlot(int slot, int size, float grey) {
    CreateEmptyTexture(MainTextures, size, size, 3, GL_RGB, slot);
    glClearColor(grey, grey, grey, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The clear colour is GL state that outlasts this call; left grey, it would tint later clears.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    CopyScreenToTexture(MainTextures, slot, size, size);
}

}  // namespace showfix
