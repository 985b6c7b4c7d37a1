// Decoder for RAR 1.5 compression (unpack versions 1.3 and 1.5): adaptive
// move-to-front tables over fixed prefix codes, with a flag byte that picks
// literals, long matches and short matches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/BitReader.h"
#include "archive/LzWindow.h"

namespace archive {

class Rar15Decoder {
public:
    Rar15Decoder();

    // Unpacks one entry into `out` (at most `unpackedSize` bytes). With
    // `solid` the dictionary and tables of the entry before are kept.
    // Returns false on data that cannot be decoded or ends too early.
    bool Unpack(const uint8_t* packed, size_t packedSize, uint64_t unpackedSize, bool solid,
                std::vector<uint8_t>& out);

private:
    void ResetAll();
    void ResetTables();
    bool ReadFlags();
    bool Literal();
    bool LongMatch();
    bool ShortMatch();
    void Emit(uint32_t distance, uint32_t length);

    BitReader bits_;
    LzWindow window_;

    // Symbol tables: high byte the value, low byte a use count.
    uint16_t literals_[256];
    uint16_t distancesHigh_[256];
    uint16_t shortDistances_[256];
    uint16_t flagBytes_[256];
    uint8_t literalPlace_[256];
    uint8_t distancePlace_[256];
    uint8_t flagPlace_[256];

    uint32_t avgLiteral_ = 0;       // running average of literal positions
    uint32_t avgLongDist_ = 0;      // running average of long-match distance positions
    uint32_t avgShortLen_ = 0;      // running average of short-match lengths
    uint32_t avgLongLen_ = 0;       // running average of long-match lengths
    uint32_t avgLongShort_ = 0;     // how often long matches are short and near
    uint32_t maxNearDist_ = 0x2001;
    uint32_t literalWeight_ = 0x80;
    uint32_t matchWeight_ = 0x80;
    uint32_t literalRun_ = 0;
    bool altShortCodes_ = false;

    uint32_t flags_ = 0;
    int flagCount_ = 0;
    bool storedRun_ = false;
    int repeatCount_ = 0;

    uint32_t oldDist_[4] = {};
    unsigned oldDistPos_ = 0;
    uint32_t lastDist_ = 0;
    uint32_t lastLength_ = 0;
};

}  // namespace archive
