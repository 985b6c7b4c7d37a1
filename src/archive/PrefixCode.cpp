/*
 * Turns code lengths, or counts of codes per length, into tables and decodes symbols against them.
 * Both builders fill count_ and let Finish derive limit_ and first_, so that Decode needs one
 * comparison for each length it tries.
 */
#include "archive/PrefixCode.h"

namespace archive {

bool PrefixCode::BuildFromLengths(const uint8_t* lengths, int symbolCount) {
    if (symbolCount < 0 || symbolCount > kMaxSymbols) return false;
    symbolCount_ = symbolCount;
    for (int& c : count_) c = 0;
    for (int s = 0; s < symbolCount; ++s) {
        if (lengths[s] > kMaxLength) return false;
        if (lengths[s] != 0) ++count_[lengths[s]];
    }
    uint32_t space = 0;
    // A code of n bits covers 1 << (16 - n) of the 65536 possible 16-bit values, so three codes of
    // length 1 would need 0x18000 and are refused.
    for (int n = 1; n <= kMaxLength; ++n) space += static_cast<uint32_t>(count_[n]) << (16 - n);
    if (space > 0x10000) return false;

    Finish();
    // Symbols in code order: by length, then by symbol value.
    int next[kMaxLength + 1];
    for (int n = 0; n <= kMaxLength; ++n) next[n] = first_[n];
    for (int s = 0; s < symbolCount; ++s)
        if (lengths[s] != 0) symbols_[next[lengths[s]]++] = static_cast<uint16_t>(s);
    return true;
}

void PrefixCode::BuildFromCounts(const int* countByLength, int symbolCount) {
    symbolCount_ = symbolCount;
    for (int n = 0; n <= kMaxLength; ++n) count_[n] = countByLength[n];
    count_[0] = 0;
    Finish();
    for (int s = 0; s < symbolCount && s < kMaxSymbols; ++s) symbols_[s] = static_cast<uint16_t>(s);
}

void PrefixCode::Finish() {
    uint32_t limit = 0;
    int index = 0;
    limit_[0] = 0;
    first_[0] = 0;
    for (int n = 1; n <= kMaxLength; ++n) {
        limit += static_cast<uint32_t>(count_[n]) << (16 - n);
        limit_[n] = limit;
        first_[n] = index;
        index += count_[n];
    }
}

int PrefixCode::Decode(BitReader& bits) const {
    uint32_t value = bits.Peek16();
    uint32_t start = 0;
    for (int n = 1; n <= kMaxLength; ++n) {
        if (value < limit_[n]) {
            // With lengths 1, 2, 2 the limits are 0x8000 and 0x10000. Value 0xC000 passes length
            // 1, then (0xC000 - 0x8000) >> 14 is 1, and first_[2] = 1 makes it index 2.
            int index = first_[n] + static_cast<int>((value - start) >> (16 - n));
            bits.Skip(n);
            return index < symbolCount_ ? symbols_[index] : -1;
        }
        start = limit_[n];
    }
    return -1;
}

}  // namespace archive
