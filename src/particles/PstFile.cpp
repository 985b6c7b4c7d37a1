/*
 * Turns the text of a particle-system definition into a PstDefinition and back. Reading goes
 * through PstReader, which takes values from one TextTokens stream strictly in order and stops at
 * the first failure. Writing checks the definition, builds the whole text in a Lines object and
 * only then opens the file, so a refused definition leaves an existing file untouched. Key words
 * are skipped on reading and position alone tells values apart, so the order in ReadPstFile and
 * WritePstFile must change together.
 */
#include "particles/PstFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <system_error>

#include "paths/TextTokens.h"

namespace {

// Reads "<key> <value>..." groups; the first failure stops every later read.
class PstReader {
public:
    explicit PstReader(TextTokens& in) : in_(in) {}

    // Each value reader starts here, so testing ok_ first leaves the stream alone after a failure
    // and in_.Problem() still describes that failure. The word itself is dropped, whatever it
    // says.
    bool Key(const std::string& what) { return ok_ && (ok_ = in_.Word("the key word before " + what)); }
    bool Int(const std::string& what, int& value) { return Key(what) && (ok_ = in_.Int(what, value)); }
    bool Float(const std::string& what, float& value) {
        return Key(what) && (ok_ = in_.Float(what, value));
    }
    bool Vector(const std::string& what, CVector& value) {
        return Key(what) && (ok_ = in_.Float(what + " (first value)", value.x)) &&
               (ok_ = in_.Float(what + " (second value)", value.y)) &&
               (ok_ = in_.Float(what + " (third value)", value.z));
    }
    bool Word(const std::string& what, std::string& value) {
        return Key(what) && (ok_ = in_.Word(what, &value));
    }
    bool Ok() const { return ok_; }

private:
    TextTokens& in_;
    bool ok_ = true;
};

bool Finite(float v) { return std::isfinite(v); }
bool Finite(const CVector& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }

// The path must come back as one token. An empty one would make the reader take the next key word,
// colour, as the texture and the first colour number as a key word. The cast is needed because
// isspace is undefined for negative char values; it does not count the null character, hence the
// separate test.
bool UsableTexturePath(const std::string& path) {
    return !path.empty() && std::none_of(path.begin(), path.end(), [](char c) {
        return std::isspace(static_cast<unsigned char>(c)) != 0 || c == '\0';
    });
}

// The text of a file, one key word and its values a line.
class Lines {
public:
    Lines& Key(const char* key) {
        text_ += key;
        return *this;
    }
    Lines& Word(const std::string& word) {
        text_ += ' ';
        text_ += word;
        return *this;
    }
    Lines& Int(int value) { return Word(std::to_string(value)); }
    Lines& Flag(bool value) { return Int(value ? 1 : 0); }
    // to_chars ignores the locale and gives the shortest digits that restore the float, such as
    // 0.1 for 0.1f. It adds no terminator, so the string is built up to result.ptr; 32 characters
    // are enough for this form.
    Lines& Float(float value) {
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return Word(std::string(buffer, result.ptr));
    }
    Lines& Vector(const CVector& v) { return Float(v.x).Float(v.y).Float(v.z); }
    Lines& End() {
        text_ += '\n';
        return *this;
    }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

}  // namespace

PstReadResult ReadPstFile(const char* path, PstDefinition& d) {
    PstReadResult result;
    TextTokens in(path);
    if (!in.Opened()) {
        result.status = PstReadResult::kUnfound;
        return result;
    }
    PstReader r(in);
    int capacity = 0, sizeFlag = 0, spreadFlag = 0, motionFlag = 0, fadeFlag = 0, depthFlag = 0;
    bool ok = in.Word("the header word");
    if (ok) {
        if (r.Int("the pool size", capacity)) {
            if (capacity < 0) {
                result.status = PstReadResult::kBroken;
                result.problem = std::string(path) + " : the pool size is negative (" +
                                 std::to_string(capacity) + ")";
                return result;
            }
            // A size of 70000 becomes 65536 and reading goes on. The note stays in result.problem
            // with kRead, but a later failure replaces it with the reader's message.
            if (capacity > PstDefinition::kMaxCapacity) {
                result.problem = std::string(path) + " : a pool of " + std::to_string(capacity) +
                                 " particles, only " +
                                 std::to_string(PstDefinition::kMaxCapacity) + " are kept";
                capacity = PstDefinition::kMaxCapacity;
            }
            d.capacity = capacity;
        }
        // These results can be ignored: after a failure the remaining reads do nothing, and r.Ok()
        // is collected once at the end. d is not cleared first, so a value whose flag is off keeps
        // what the caller had in it.
        r.Float("the emission rate", d.emissionRate);
        r.Float("the life", d.lifetime);
        r.Float("the size", d.startSize);
        if (r.Int("the size-change flag", sizeFlag)) {
            d.sizeChanges = sizeFlag != 0;
            if (d.sizeChanges) r.Float("the end size", d.endSize);
        }
        if (r.Int("the emitter-spread flag", spreadFlag)) {
            // Only 1 switches this on and brings a radius; a 2 here reads as off with no radius
            // expected, while a 2 in the other flags counts as set.
            d.emitterSpread = spreadFlag == 1;
            if (d.emitterSpread) r.Float("the spread radius", d.spreadRadius);
        }
        if (r.Int("the motion flag", motionFlag)) {
            d.moves = motionFlag != 0;
            if (d.moves) {
                r.Vector("the velocity spread", d.velocitySpread);
                r.Vector("the velocity", d.velocity);
                r.Vector("the acceleration spread", d.accelerationSpread);
                r.Vector("the acceleration", d.acceleration);
            }
        }
        r.Word("the texture", d.texture);
        r.Vector("the colour", d.colour);
        r.Vector("the colour spread", d.colourSpread);
        if (r.Int("the colour-fade flag", fadeFlag)) {
            d.colourFades = fadeFlag != 0;
            if (d.colourFades) r.Vector("the fade colour", d.fadeColour);
        }
        r.Float("the start alpha", d.startAlpha);
        r.Float("the end alpha", d.endAlpha);
        if (r.Int("the depth flag", depthFlag)) d.depthTested = depthFlag != 0;
        ok = r.Ok();
    }
    if (!ok) {
        result.status = PstReadResult::kBroken;
        result.problem = in.Problem();
        return result;
    }
    result.status = PstReadResult::kRead;
    return result;
}

bool WritePstFile(const std::filesystem::path& file, const PstDefinition& d) {
    if (d.capacity < 0 || d.capacity > PstDefinition::kMaxCapacity) return false;
    // Values whose flag is off are checked too, although they would not be written: a NaN endSize
    // is refused even with sizeChanges false.
    if (!Finite(d.emissionRate) || !Finite(d.lifetime) || !Finite(d.startSize) ||
        !Finite(d.endSize) || !Finite(d.spreadRadius) || !Finite(d.velocitySpread) ||
        !Finite(d.velocity) || !Finite(d.accelerationSpread) || !Finite(d.acceleration) ||
        !Finite(d.colour) || !Finite(d.colourSpread) || !Finite(d.fadeColour) ||
        !Finite(d.startAlpha) || !Finite(d.endAlpha))
        return false;
    if (!UsableTexturePath(d.texture)) return false;

    Lines text;
    text.Key("[particle_system]").End();
    text.Key("max_particles").Int(d.capacity).End();
    text.Key("emission_rate").Float(d.emissionRate).End();
    text.Key("life").Float(d.lifetime).End();
    text.Key("size").Float(d.startSize).End();
    text.Key("size_change").Flag(d.sizeChanges).End();
    if (d.sizeChanges) text.Key("end_size").Float(d.endSize).End();
    text.Key("emitter_spread").Flag(d.emitterSpread).End();
    if (d.emitterSpread) text.Key("spread_radius").Float(d.spreadRadius).End();
    text.Key("moves").Flag(d.moves).End();
    if (d.moves) {
        text.Key("velocity_spread").Vector(d.velocitySpread).End();
        text.Key("velocity").Vector(d.velocity).End();
        text.Key("acceleration_spread").Vector(d.accelerationSpread).End();
        text.Key("acceleration").Vector(d.acceleration).End();
    }
    text.Key("texture").Word(d.texture).End();
    text.Key("colour").Vector(d.colour).End();
    text.Key("colour_spread").Vector(d.colourSpread).End();
    text.Key("colour_fade").Flag(d.colourFades).End();
    if (d.colourFades) text.Key("fade_colour").Vector(d.fadeColour).End();
    text.Key("start_alpha").Float(d.startAlpha).End();
    text.Key("end_alpha").Float(d.endAlpha).End();
    text.Key("depth_test").Flag(d.depthTested).End();

    std::error_code error;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text.Text();
    // Closing flushes the buffered text, so a write that fails only then still shows in fail(). A
    // missing directory shows there as well, through the failed open, which is why error is not
    // looked at.
    out.close();
    return !out.fail();
}
