/*
 * Takes single tokens from an open world file and ends the run when one cannot be read, so callers
 * need no error path. Labels and paths share one length check.
 */
#include "world/WorldTokens.h"

#include "display/Messages.h"
#include "meshes/Mdk.h"

namespace world {

void FailLoading(const char* where, const std::string& problem) {
    ReportError(where, problem.c_str());
    EndRunAfterMessage();
}

namespace {

std::string CheckedWord(WorldFile& in, const char* where, const char* what) {
    std::string word;
    // FailLoading does not return, so the code below it can count on a word having been read.
    if (!in.tokens.Word(what, &word)) FailLoading(where, in.tokens.Problem());
    // 255 characters still pass and 256 fail; the message quotes just the first 32.
    if (word.size() > kMaxTokenLength) {
        FailLoading(where, in.path + " : " + what + " is longer than 255 characters ('" +
                               word.substr(0, 32) + "...')");
    }
    return word;
}

}  // namespace

// The word is dropped without being compared, so a label only has to be present.
void ReadLabel(WorldFile& in, const char* where, const char* what) { CheckedWord(in, where, what); }

std::string ReadPath(WorldFile& in, const char* where, const char* what) {
    return CheckedWord(in, where, what);
}

int ReadInt(WorldFile& in, const char* where, const char* what) {
    int value = 0;
    if (!in.tokens.Int(what, value)) FailLoading(where, in.tokens.Problem());
    return value;
}

float ReadFloat(WorldFile& in, const char* where, const char* what) {
    float value = 0.0f;
    if (!in.tokens.Float(what, value)) FailLoading(where, in.tokens.Problem());
    return value;
}

}  // namespace world
