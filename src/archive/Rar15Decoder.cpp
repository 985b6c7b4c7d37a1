/*
 * Unpacks one entry per Unpack call through a sliding window. Outside a stored run, flag bits pick
 * each step: Literal, LongMatch or ShortMatch. These steer one another through member state:
 * running averages choose which fixed code is read next, two weights decide what a flag bit means,
 * and the value tables reorder themselves so that often used entries get short codes. A solid
 * entry goes on from the state left by the one before, so the entries of a solid chain must be
 * unpacked in order.
 */
#include "archive/Rar15Decoder.h"

#include "archive/PrefixCode.h"

namespace archive {

namespace {

// The fixed codes of the format, given as the number of codes of each
// length (index = length in bits).
struct FixedCodes {
    PrefixCode length1, length2;  // match lengths
    PrefixCode place[5];          // table positions, from skewed to flat

    // The counts of each table add up to the symbol count passed with it, 256 or 257. In the place
    // codes low positions get the shorter codes, and the 257th symbol is treated apart in
    // ReadFlags and Literal.
    FixedCodes() {
        static const int kLength1[16] = {0, 0, 2, 1, 2, 2, 4, 5, 4, 4, 8, 0, 224};
        static const int kLength2[16] = {0, 0, 0, 5, 2, 2, 4, 5, 4, 4, 8, 2, 220};
        static const int kPlace0[16] = {0, 0, 0, 0, 8, 8, 8, 9, 0, 0, 0, 0, 224};
        static const int kPlace1[16] = {0, 0, 0, 0, 0, 4, 40, 16, 16, 4, 0, 47, 130};
        static const int kPlace2[16] = {0, 0, 0, 0, 0, 2, 5, 46, 64, 116, 24};
        static const int kPlace3[16] = {0, 0, 0, 0, 0, 0, 2, 14, 202, 33, 6};
        static const int kPlace4[16] = {0, 0, 0, 0, 0, 0, 0, 0, 255, 2};
        length1.BuildFromCounts(kLength1, 256);
        length2.BuildFromCounts(kLength2, 256);
        place[0].BuildFromCounts(kPlace0, 257);
        place[1].BuildFromCounts(kPlace1, 257);
        place[2].BuildFromCounts(kPlace2, 257);
        place[3].BuildFromCounts(kPlace3, 257);
        place[4].BuildFromCounts(kPlace4, 257);
    }
};

const FixedCodes& Codes() {
    static const FixedCodes codes;
    return codes;
}

// Short-match selectors: the top bits of the next byte, compared under a mask
// of the given width. Two sets, picked by the running short-match length.
constexpr uint8_t kShortXor[2][15] = {
    {0x00, 0xa0, 0xd0, 0xe0, 0xf0, 0xf8, 0xfc, 0xfe, 0xff, 0xc0, 0x80, 0x90, 0x98, 0x9c, 0xb0},
    {0x00, 0x40, 0x60, 0xa0, 0xd0, 0xe0, 0xf0, 0xf8, 0xfc, 0xc0, 0x80, 0x90, 0x98, 0x9c, 0xb0}};
constexpr uint8_t kShortBits[2][15] = {
    {1, 3, 4, 4, 5, 6, 7, 8, 8, 4, 4, 5, 6, 6, 4},
    {2, 3, 3, 3, 4, 4, 5, 6, 6, 4, 4, 5, 6, 6, 4}};

// Resets the use counts of an adaptive table to eight bands of 32 entries.
void Rebalance(uint16_t* table, uint8_t* place) {
    int index = 0;
    for (int band = 7; band >= 0; --band)
        for (int j = 0; j < 32; ++j, ++index)
            table[index] = static_cast<uint16_t>((table[index] & ~0xFF) | band);
    for (int i = 0; i < 256; ++i) place[i] = 0;
    // Entries hold a value in the high byte and a use count in the low one, and place[count] is
    // the slot where that count's band begins. Band 7 starts at slot 0, band 6 at 32 and band 0 at
    // 224.
    for (int band = 6; band >= 0; --band) place[band] = static_cast<uint8_t>((7 - band) * 32);
}

}  // namespace

Rar15Decoder::Rar15Decoder() { ResetAll(); }

void Rar15Decoder::ResetTables() {
    for (int i = 0; i < 256; ++i) {
        literals_[i] = distancesHigh_[i] = static_cast<uint16_t>(i << 8);
        shortDistances_[i] = static_cast<uint16_t>(i);
        flagBytes_[i] = static_cast<uint16_t>(((-i) & 0xFF) << 8);
        literalPlace_[i] = distancePlace_[i] = flagPlace_[i] = 0;
    }
    Rebalance(distancesHigh_, distancePlace_);
}

void Rar15Decoder::ResetAll() {
    window_.Reset();
    ResetTables();
    avgLiteral_ = 0x3500;
    avgLongDist_ = avgShortLen_ = avgLongLen_ = avgLongShort_ = 0;
    maxNearDist_ = 0x2001;
    // Equal weights make Unpack take the first flag bit of 1 as a literal.
    literalWeight_ = matchWeight_ = 0x80;
    literalRun_ = 0;
    altShortCodes_ = false;
    for (uint32_t& d : oldDist_) d = 0;
    oldDistPos_ = 0;
    lastDist_ = lastLength_ = 0;
}

void Rar15Decoder::Emit(uint32_t distance, uint32_t length) { window_.Copy(distance, length); }

bool Rar15Decoder::ReadFlags() {
    int place = Codes().place[2].Decode(bits_);
    if (place < 0) return false;
    if (place > 255) return true;  // not a flag byte; the old ones stay
    uint32_t entry;
    unsigned newPlace;
    for (;;) {
        entry = flagBytes_[place];
        flags_ = entry >> 8;
        newPlace = flagPlace_[entry & 0xFF]++;
        ++entry;
        if ((entry & 0xFF) != 0) break;
        // A count of 0xFF has just carried into the value byte. The stored entry is still
        // unchanged, so after the rebalance the step is simply taken again with its new, low
        // count.
        Rebalance(flagBytes_, flagPlace_);
    }
    // The used entry swaps with the first of its old band, which then starts one slot later. If
    // both are the same slot, the second write keeps the raised count.
    flagBytes_[place] = flagBytes_[newPlace];
    flagBytes_[newPlace] = static_cast<uint16_t>(entry);
    return true;
}

bool Rar15Decoder::Literal() {
    const FixedCodes& codes = Codes();
    // The average settles near 256 times the usual place, so higher thresholds pick flatter codes.
    // The start value 0x3500 gives code 1.
    int code = avgLiteral_ > 0x75ff   ? 4
               : avgLiteral_ > 0x5dff ? 3
               : avgLiteral_ > 0x35ff ? 2
               : avgLiteral_ > 0x0dff ? 1
                                      : 0;
    int place = codes.place[code].Decode(bits_);
    if (place < 0) return false;
    if (storedRun_) {
        if (place == 0) {
            // Escape: leave the literal run, or a short match.
            if (bits_.Read(1)) {
                literalRun_ = 0;
                storedRun_ = false;
                return true;
            }
            uint32_t length = bits_.Read(1) ? 4 : 3;
            int high = codes.place[2].Decode(bits_);
            if (high < 0) return false;
            uint32_t distance = (static_cast<uint32_t>(high) << 5) | bits_.Read(5);
            if (distance == 0) return false;
            Emit(distance, length);
            return true;
        }
        // Place 0 is the escape here, so the others move down by one and symbol 256 becomes place
        // 255.
        --place;
    } else {
        place &= 0xFF;
        // The run starts at the seventeenth literal in a row or later, once the flag byte is used
        // up. flagCount_ stays 0 through the run, so Unpack reads fresh flags after it.
        if (literalRun_++ >= 16 && flagCount_ == 0) storedRun_ = true;
    }
    avgLiteral_ += place;
    avgLiteral_ -= avgLiteral_ >> 8;
    literalWeight_ += 16;
    if (literalWeight_ > 0xff) {
        // From 0x80 the eighth literal in a row takes the sum to 0x100, so this weight falls to
        // 0x90 and the other is halved.
        literalWeight_ = 0x90;
        matchWeight_ >>= 1;
    }
    window_.Put(static_cast<uint8_t>(literals_[place] >> 8));

    uint32_t entry;
    unsigned newPlace;
    for (;;) {
        entry = literals_[place];
        newPlace = literalPlace_[entry & 0xFF]++;
        ++entry;
        if ((entry & 0xFF) <= 0xa1) break;
        Rebalance(literals_, literalPlace_);
    }
    literals_[place] = literals_[newPlace];
    literals_[newPlace] = static_cast<uint16_t>(entry);
    return true;
}

bool Rar15Decoder::LongMatch() {
    const FixedCodes& codes = Codes();
    literalRun_ = 0;
    matchWeight_ += 16;
    if (matchWeight_ > 0xff) {
        matchWeight_ = 0x90;
        literalWeight_ >>= 1;
    }
    // Kept from before the update, since the choice of maxNearDist_ below tests the old average.
    uint32_t oldAvgLen = avgLongLen_;

    int length;
    if (avgLongLen_ >= 122) {
        length = codes.length2.Decode(bits_);
    } else if (avgLongLen_ >= 64) {
        length = codes.length1.Decode(bits_);
    } else {
        uint32_t peek = bits_.Peek16();
        // Below 0x100 the whole 16 bits are the length; otherwise it is the number of leading
        // zeros, at most 7. A peek of 0x2000 gives length 2 and uses 3 bits.
        if (peek < 0x100) {
            length = static_cast<int>(peek);
            bits_.Skip(16);
        } else {
            length = 0;
            while (((peek << length) & 0x8000) == 0) ++length;
            bits_.Skip(length + 1);
        }
    }
    if (length < 0) return false;
    avgLongLen_ += length;
    avgLongLen_ -= avgLongLen_ >> 5;

    int code = avgLongDist_ > 0x28ff ? 2 : avgLongDist_ > 0x6ff ? 1 : 0;
    int place = codes.place[code].Decode(bits_);
    if (place < 0) return false;
    avgLongDist_ += place;
    avgLongDist_ -= avgLongDist_ >> 8;
    place &= 0xFF;

    uint32_t entry;
    unsigned newPlace;
    for (;;) {
        entry = distancesHigh_[place];
        newPlace = distancePlace_[entry & 0xFF]++;
        ++entry;
        if ((entry & 0xFF) != 0) break;
        Rebalance(distancesHigh_, distancePlace_);
    }
    distancesHigh_[place] = distancesHigh_[newPlace];
    distancesHigh_[newPlace] = static_cast<uint16_t>(entry);

    // The table value gives bits 7 to 14: value 2 and low bits 5 make 0x105. The largest distance
    // is 0x7FFF; farther ones come through selector 14 of ShortMatch.
    uint32_t distance = ((entry & 0xFF00) >> 1) | bits_.Read(7);

    uint32_t oldAvgShort = avgLongShort_;
    if (length != 1 && length != 4) {
        if (length == 0 && distance <= maxNearDist_) {
            ++avgLongShort_;
            avgLongShort_ -= avgLongShort_ >> 8;
        } else if (avgLongShort_ > 0) {
            --avgLongShort_;
        }
    }
    uint32_t total = static_cast<uint32_t>(length) + 3;
    if (distance >= maxNearDist_) ++total;
    if (distance <= 256) total += 8;
    maxNearDist_ = (oldAvgShort > 0xb0 || (avgLiteral_ >= 0x2a00 && oldAvgLen < 0x40)) ? 0x7f00 : 0x2001;

    oldDist_[oldDistPos_++ & 3] = distance;
    lastLength_ = total;
    lastDist_ = distance;
    if (distance == 0) return false;
    Emit(distance, total);
    return true;
}

bool Rar15Decoder::ShortMatch() {
    const FixedCodes& codes = Codes();
    literalRun_ = 0;

    uint32_t peek = bits_.Peek16();
    // After two repeats through selector 9, one bit asks for another, and the count stays at 2
    // while the answer is 1. On 0, peek moves on by one to match the skipped bit.
    if (repeatCount_ == 2) {
        bits_.Skip(1);
        if (peek >= 0x8000) {
            if (lastDist_ == 0) return false;
            Emit(lastDist_, lastLength_);
            return true;
        }
        peek <<= 1;
        repeatCount_ = 0;
    }
    uint32_t top = (peek >> 8) & 0xFF;

    int set = avgShortLen_ < 37 ? 0 : 1;
    int selector = 0;
    unsigned width = 0;
    for (; selector < 15; ++selector) {
        width = kShortBits[set][selector];
        // One selector's width depends on the current code variant.
        if ((set == 0 && selector == 1) || (set == 1 && selector == 3)) width = altShortCodes_ ? 4 : 3;
        // Only the top width bits count. In set 0, top 0xA5 fails selector 0 on bit 0x80, then
        // agrees with 0xA0 in its leading bits, which gives selector 1.
        if (((top ^ kShortXor[set][selector]) & (0xFF00u >> width) & 0xFF) == 0) break;
    }
    if (selector == 15) return false;
    bits_.Skip(width);

    if (selector >= 9) {
        if (selector == 9) {
            ++repeatCount_;
            if (lastDist_ == 0) return false;
            Emit(lastDist_, lastLength_);
            return true;
        }
        if (selector == 14) {
            repeatCount_ = 0;
            int length = codes.length2.Decode(bits_);
            if (length < 0) return false;
            uint32_t distance = (bits_.Peek16() >> 1) | 0x8000;
            bits_.Skip(15);
            lastLength_ = static_cast<uint32_t>(length) + 5;
            lastDist_ = distance;
            Emit(distance, lastLength_);
            return true;
        }
        repeatCount_ = 0;
        // Selector 10 takes the newest of the four kept distances and 13 the oldest.
        uint32_t distance = oldDist_[(oldDistPos_ - (selector - 9)) & 3];
        int code = codes.length1.Decode(bits_);
        if (code < 0) return false;
        uint32_t length = static_cast<uint32_t>(code) + 2;
        // Through selector 10 this length is a switch for the variable width above and copies
        // nothing.
        if (length == 0x101 && selector == 10) {
            altShortCodes_ = !altShortCodes_;
            return true;
        }
        if (distance > 256) ++length;
        if (distance >= maxNearDist_) ++length;
        oldDist_[oldDistPos_++ & 3] = distance;
        lastLength_ = length;
        lastDist_ = distance;
        if (distance == 0) return false;
        Emit(distance, length);
        return true;
    }

    repeatCount_ = 0;
    avgShortLen_ += selector;
    avgShortLen_ -= avgShortLen_ >> 4;

    int place = codes.place[2].Decode(bits_);
    if (place < 0) return false;
    place &= 0xFF;
    uint32_t distance = shortDistances_[place];
    // A used distance moves up by one slot only, so it takes repeated use to reach the short
    // codes.
    if (place > 0) {
        shortDistances_[place] = shortDistances_[place - 1];
        shortDistances_[place - 1] = static_cast<uint16_t>(distance);
    }
    // The table holds 0 to 255, so distances run from 1 to 256 and need no test for 0.
    ++distance;
    uint32_t length = static_cast<uint32_t>(selector) + 2;
    oldDist_[oldDistPos_++ & 3] = distance;
    lastLength_ = length;
    lastDist_ = distance;
    Emit(distance, length);
    return true;
}

bool Rar15Decoder::Unpack(const uint8_t* packed, size_t packedSize, uint64_t unpackedSize,
                          bool solid, std::vector<uint8_t>& out) {
    if (!solid) ResetAll();
    bits_ = BitReader(packed, packedSize);
    window_.Begin(&out, unpackedSize);
    flags_ = 0;
    flagCount_ = 0;
    storedRun_ = false;
    repeatCount_ = 0;

    if (unpackedSize > 0) {
        if (!ReadFlags()) return false;
        flagCount_ = 8;
    }
    // The last match may run past the declared size; the window keeps those bytes but the output
    // does not.
    while (!window_.Full()) {
        // Past the end the reader supplies zeros, which would go on decoding.
        if (bits_.Overrun()) return false;
        bool ok;
        if (storedRun_) {
            ok = Literal();
        } else {
            if (--flagCount_ < 0) {
                if (!ReadFlags()) return false;
                flagCount_ = 7;
            }
            if (flags_ & 0x80) {
                flags_ <<= 1;
                ok = matchWeight_ > literalWeight_ ? LongMatch() : Literal();
            } else {
                flags_ <<= 1;
                // The two bits of one choice may lie in different flag bytes. 1 is the kind with
                // the greater weight, literals on a tie, 01 the other kind and 00 a short match.
                if (--flagCount_ < 0) {
                    if (!ReadFlags()) return false;
                    flagCount_ = 7;
                }
                if (flags_ & 0x80) {
                    flags_ <<= 1;
                    ok = matchWeight_ > literalWeight_ ? Literal() : LongMatch();
                } else {
                    flags_ <<= 1;
                    ok = ShortMatch();
                }
            }
        }
        if (!ok) return false;
    }
    return !bits_.Overrun();
}

}  // namespace archive
