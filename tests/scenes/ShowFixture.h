// What the show-level tests share: the smallest data set the load manifest
// runs through, and a session with the GL context, the fonts, the loading
// console and deterministic time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "meshes/MeshFixtures.h"

namespace showfix {

// The character files of the manifest, in manifest order.
const std::vector<std::string>& CharacterFiles();
// The terrain map files of the manifest, in manifest order.
const std::vector<std::string>& MapFiles();
// The particle-system files of the manifest, in manifest order.
const std::vector<std::string>& ParticleFiles();

// A fresh working folder in which every terrain world is a small flat map
// without objects, every character a one-frame character without a model
// (it loads silently) and every particle system a default definition. Everything else is missing, which the classes report and go
// past, so LoadDemo runs to the end.
class StubShowData {
public:
    explicit StubShowData(const std::string& name);

private:
    meshfix::WorkDir dir_;
};

// GL context at 640 x 480 with DemoSettings to match, frames at a fixed rate,
// message boxes recorded, fonts and the loading console made; all undone at
// the end. The abort and show-running flags start clear.
class ShowSession {
public:
    explicit ShowSession(int framesPerSecond = 10);
    ~ShowSession();
    ShowSession(const ShowSession&) = delete;
    ShowSession& operator=(const ShowSession&) = delete;

    bool Ready() const { return ready_; }
    const meshfix::MessageRecorder& Messages() const { return messages_; }

private:
    bool ready_ = false;
    meshfix::MessageRecorder messages_;
};

// The console's lines, oldest first, without the empty ones.
std::vector<std::string> ConsoleLines();

// A main-table slot read back: its size and RGB bytes, bottom row first.
struct SlotPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    bool operator==(const SlotPicture&) const = default;
};
SlotPicture ReadSlot(int slot);

// The film look's slots as a scene finds them: the 512 x 512 targets 1, 15
// and 18 black, and a white vignette (base/picts/screen.jpg, written into
// the current folder) in slot 2.
void FilmLookSlots();

// Slot `slot` holding a size x size picture of one grey (0..1), as a scene
// before may have left it: the frame's corner cleared to it and copied.
void GreySlot(int slot, int size, float grey);

}  // namespace showfix
