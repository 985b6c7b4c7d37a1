/*
 * Loads a file into one string and hands it out token by token through a cursor that only moves
 * forward. The typed reads all go through Next, which skips whitespace and cuts out a token, then
 * convert it with std::from_chars, so the locale has no effect. A token that fails conversion
 * stays consumed, so a caller cannot retry it as another type. Output arguments are written only
 * on success.
 */
#include "paths/TextTokens.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace {

// Tokens are quoted in messages up to this many characters.
constexpr std::size_t kQuotedLength = 32;

std::string Quoted(const std::string& token) {
    if (token.size() <= kQuotedLength) return "'" + token + "'";
    return "'" + token.substr(0, kQuotedLength) + "...'";
}

// A leading '+' is accepted, as the C library's number conversions do.
const char* NumberStart(const std::string& token) {
    const char* first = token.data();
    // std::from_chars rejects a plus sign, so it is stepped over here. In "+-5" it stays, so the
    // conversion fails instead of yielding -5.
    if (token.size() > 1 && first[0] == '+' && first[1] != '-') ++first;
    return first;
}

}  // namespace

TextTokens::TextTokens(const char* path) : path_(path ? path : "") {
    if (!path) return;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text_.append(buffer, got);
    // A read error partway leaves opened_ false, though text_ may already hold the bytes read
    // before it.
    opened_ = !std::ferror(file);
    std::fclose(file);
}

void TextTokens::Fail(const std::string& detail) { problem_ = path_ + " : " + detail; }

bool TextTokens::Next(const std::string& what, std::string& token) {
    // The casts below matter: std::isspace is undefined for negative char values, which bytes
    // above 127 can be.
    const std::size_t size = text_.size();
    while (pos_ < size && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    // An unopened file has empty text, so its first read also ends here as truncated.
    if (pos_ >= size) {
        Fail("truncated, " + what + " is missing");
        return false;
    }
    const std::size_t begin = pos_;
    while (pos_ < size && !std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    token.assign(text_, begin, pos_ - begin);
    return true;
}

bool TextTokens::Word(const std::string& what, std::string* word) {
    std::string token;
    if (!Next(what, token)) return false;
    if (word) *word = std::move(token);
    return true;
}

bool TextTokens::Int(const std::string& what, int& value) {
    std::string token;
    if (!Next(what, token)) return false;
    const char* first = NumberStart(token);
    const char* last = token.data() + token.size();
    int parsed = 0;
    const auto [end, error] = std::from_chars(first, last, parsed);
    // Checking end refuses partly numeric tokens: "3.5" stops at the point. Values beyond int set
    // error.
    if (error != std::errc() || end != last) {
        Fail(what + " is not a whole number (" + Quoted(token) + ")");
        return false;
    }
    value = parsed;
    return true;
}

bool TextTokens::Count(const std::string& what, int& value) {
    int parsed = 0;
    if (!Int(what, parsed)) return false;
    if (parsed < 0) {
        Fail(what + " is negative (" + std::to_string(parsed) + ")");
        return false;
    }
    value = parsed;
    return true;
}

bool TextTokens::Float(const std::string& what, float& value) {
    std::string token;
    if (!Next(what, token)) return false;
    const char* first = NumberStart(token);
    const char* last = token.data() + token.size();
    float parsed = 0.0f;
    const auto [end, error] = std::from_chars(first, last, parsed);
    // std::from_chars accepts "inf" and "nan", hence the separate finite check.
    if (error != std::errc() || end != last || !std::isfinite(parsed)) {
        Fail(what + " is not a usable number (" + Quoted(token) + ")");
        return false;
    }
    value = parsed;
    return true;
}
