// One falling-glyph credit line: columns of random glowing 3D glyphs rain
// down the screen; some carry a letter of the credit text at their head,
// and where such a head reaches the text line the letter stays, until the
// whole line stands; then the line flies toward the viewer and fades.
#pragma once

#include <cstdint>

struct SceneClock;

class CMatrix_Effect {
public:
    static constexpr int kMaxColumns = 40;
    static constexpr int kMaxText = 256;

    // Logs "*** Loading CMatrix_Effect <text>" to the console; every column
    // starts above the screen (head 60) at 30 - r(600) / 10.
    CMatrix_Effect(float windowStart, float windowEnd, float fadeLength, int columnCount,
                   int glyphCount, const char* text);
    ~CMatrix_Effect();
    CMatrix_Effect(const CMatrix_Effect&) = delete;
    CMatrix_Effect& operator=(const CMatrix_Effect&) = delete;

    // Lands, relaunches, moves and draws the columns and the landed letters
    // at the clock's elapsed time; nothing outside the window, and nothing
    // ever again once the window has ended.
    void Draw();

    uint8_t* columns[kMaxColumns] = {};  // glyph codes, glyphCount per column
    float* headY = nullptr;
    float* columnX = nullptr;
    float* launchTime = nullptr;
    float* launchY = nullptr;
    float* slowness = nullptr;
    uint8_t* carrying = nullptr;
    int* carriedLetter = nullptr;
    uint8_t revealed[kMaxText] = {};
    int nextLetter = 0;
    int landedCount = 0;
    char text[kMaxText] = {};
    int textLength = 0;
    int columnCount = 0;
    int glyphCount = 0;
    float windowStart = 0.0f;
    float windowEnd = 0.0f;
    float fadeLength = 0.0f;
    uint8_t active = 0;
    const SceneClock* clock = nullptr;
};

// Whether a glyph with its pen at (x, y) on the plane at depth z lies wholly
// outside the current projection's view, so that the effect leaves it out:
// its box reaches 2 ems from the pen on every side, through the whole depth
// of its extrusion. Only a plain frustum lens is judged; under any other
// projection every glyph is drawn.
bool MatrixGlyphOutOfView(float x, float y, float z);
