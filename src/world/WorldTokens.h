// Token reads shared by the three readers of a ".map" file and by the
// placement file reader. A read that cannot be made (the stream ends, a
// number is not a number, a word is longer than 255 characters) makes a
// broken world file: the reader's message is shown and the run ends, exactly
// as for a missing file.
#pragma once

#include <string>

#include "paths/TextTokens.h"

// An open world text file: its tokens and its path (for messages).
struct WorldFile {
    explicit WorldFile(const char* filePath) : tokens(filePath), path(filePath ? filePath : "") {}
    bool Opened() const { return tokens.Opened(); }

    TextTokens tokens;
    std::string path;
};

namespace world {

// Longest path or label a world file may hold (the show's 256-byte fields).
constexpr std::size_t kMaxTokenLength = 255;

// Shows "Zub Error (<where>) : <problem>" and ends the run with exit code 0.
[[noreturn]] void FailLoading(const char* where, const std::string& problem);

// Fatal-on-failure reads; `what` names the token in the message.
void ReadLabel(WorldFile& in, const char* where, const char* what);
std::string ReadPath(WorldFile& in, const char* where, const char* what);
int ReadInt(WorldFile& in, const char* where, const char* what);
float ReadFloat(WorldFile& in, const char* where, const char* what);

}  // namespace world
