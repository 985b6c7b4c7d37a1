// Whitespace-separated tokens of a small text asset file (camera animations,
// camera paths, paths). The whole file is read at once; every read checks
// that a token is there and that a number is a whole, finite number, and
// describes the first problem met in words a reader of the file understands.
#pragma once

#include <cstddef>
#include <string>

class TextTokens {
public:
    // Reads the file; Opened() tells whether it could be read.
    explicit TextTokens(const char* path);

    bool Opened() const { return opened_; }

    // Each read names what it expects (for example "the number of points");
    // on failure it returns false and leaves a description in Problem().
    bool Word(const std::string& what, std::string* word = nullptr);
    bool Int(const std::string& what, int& value);
    // An integer that may not be negative.
    bool Count(const std::string& what, int& value);
    bool Float(const std::string& what, float& value);

    // "<file> : <what went wrong>", set by the read that failed.
    const std::string& Problem() const { return problem_; }

private:
    // The next token, or false (and the truncation problem) at the end.
    bool Next(const std::string& what, std::string& token);
    void Fail(const std::string& detail);

    std::string path_;
    std::string text_;
    std::size_t pos_ = 0;
    bool opened_ = false;
    std::string problem_;
};
