// Canonical prefix codes as the RAR decoders use them: codes are handed out
// in order of length, then of symbol, and read most significant bit first.
#pragma once

#include <cstdint>

#include "archive/BitReader.h"

namespace archive {

class PrefixCode {
public:
    static constexpr int kMaxLength = 15;
    static constexpr int kMaxSymbols = 512;

    // Builds the code from one length per symbol (0 = symbol unused).
    // Returns false for an over-subscribed set of lengths, which no valid
    // stream contains; a code that leaves space unused is accepted.
    bool BuildFromLengths(const uint8_t* lengths, int symbolCount);
    // Builds a complete code from the number of codes of each length.
    void BuildFromCounts(const int* countByLength, int symbolCount);

    // Decodes one symbol; -1 when the bits match no code.
    int Decode(BitReader& bits) const;

private:
    void Finish();

    int symbolCount_ = 0;
    int count_[kMaxLength + 1] = {};
    // limit_[n]: first left-aligned 16-bit value past the codes of length n.
    uint32_t limit_[kMaxLength + 1] = {};
    // Index into symbols_ of the first code of each length.
    int first_[kMaxLength + 1] = {};
    uint16_t symbols_[kMaxSymbols] = {};
};

}  // namespace archive
