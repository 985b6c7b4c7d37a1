/*
 * Decodes an entry as a series of blocks, each opened by code lengths that also say whether LZ
 * symbols or audio samples follow. Unpack sets up the bit reader and window, has ReadTables build
 * the codes, then loops over symbols until the window is full; a marker symbol in the data calls
 * ReadTables again. Matches go through Copy, which records the distance history, and samples
 * through DecodeAudio, which adapts its filters. This state lives in members, so a solid entry
 * carries on from the previous one, while any other starts with ResetAll.
 */
#include "archive/Rar20Decoder.h"

#include <cstdlib>
#include <cstring>

namespace archive {

namespace {

// A length is a base plus extra bits. Slot 8 has base 8 and one extra bit, so it covers 8 and 9
// before the caller adds its minimum of 2 or 3.
constexpr uint8_t kLengthBase[28] = {0,  1,  2,  3,  4,  5,  6,   7,   8,   10,  12,  14,  16,  20,
                                     24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
constexpr uint8_t kLengthBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                     2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
// The caller adds 1 to these bases: slot 4 with one extra bit gives 5 or 6, and slot 47 reaches
// 983040 + 1 + 65535 = 1048576.
constexpr uint32_t kDistBase[48] = {
    0,      1,      2,      3,      4,      6,      8,      12,     16,     24,     32,     48,
    64,     96,     128,    192,    256,    384,    512,    768,    1024,   1536,   2048,   3072,
    4096,   6144,   8192,   12288,  16384,  24576,  32768,  49152,  65536,  98304,  131072, 196608,
    262144, 327680, 393216, 458752, 524288, 589824, 655360, 720896, 786432, 851968, 917504, 983040};
constexpr uint8_t kDistBits[48] = {0,  0,  0,  0,  1,  1,  2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                   7,  7,  8,  8,  9,  9,  10, 10, 11, 11, 12, 12, 13, 13, 14, 14,
                                   15, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
constexpr uint8_t kShortBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
constexpr uint8_t kShortBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

constexpr int kLevelSymbols = 19;

}  // namespace

Rar20Decoder::Rar20Decoder() { ResetAll(); }

void Rar20Decoder::ResetAll() {
    window_.Reset();
    std::memset(oldLengths_, 0, sizeof(oldLengths_));
    tablesRead_ = false;
    audioBlock_ = false;
    channels_ = 1;
    channel_ = 0;
    channelDelta_ = 0;
    for (AudioChannel& c : audioState_) c = AudioChannel{};
    for (uint32_t& d : oldDist_) d = 0;
    oldDistPos_ = 0;
    lastDist_ = lastLength_ = 0;
}

// Builds the codes for the next block, or returns false on malformed or exhausted input. The code
// lengths are themselves prefix coded, under a small code whose 19 lengths come first as plain
// 4-bit numbers.
bool Rar20Decoder::ReadTables() {
    uint32_t head = bits_.Peek16();
    audioBlock_ = (head & 0x8000) != 0;
    // With this bit set, the new lengths are differences from the previous table, so the old ones
    // must survive; otherwise they count from zero.
    if (!(head & 0x4000)) std::memset(oldLengths_, 0, sizeof(oldLengths_));
    bits_.Skip(2);

    int tableSize;
    if (audioBlock_) {
        channels_ = static_cast<int>(((head >> 12) & 3) + 1);
        // The new block may have fewer channels than the last; a channel_ left at 3 would have no
        // code in a block of two.
        if (channel_ >= channels_) channel_ = 0;
        bits_.Skip(2);
        tableSize = kAudioSymbols * channels_;
    } else {
        tableSize = kMainSymbols + kDistSymbols + kRepLenSymbols;
    }

    uint8_t levelLengths[kLevelSymbols];
    for (uint8_t& length : levelLengths) length = static_cast<uint8_t>(bits_.Read(4));
    PrefixCode levels;
    if (!levels.BuildFromLengths(levelLengths, kLevelSymbols)) return false;

    uint8_t lengths[kMaxTable];
    for (int i = 0; i < tableSize;) {
        if (bits_.Overrun()) return false;
        int symbol = levels.Decode(bits_);
        if (symbol < 0) return false;
        if (symbol < 16) {
            // Differences wrap modulo 16: old length 14 and symbol 3 give 17 & 15 = 1.
            lengths[i] = static_cast<uint8_t>((symbol + oldLengths_[i]) & 0x0F);
            ++i;
        } else if (symbol == 16) {
            if (i == 0) return false;  // nothing to repeat
            int count = static_cast<int>(bits_.Read(2)) + 3;
            for (; count > 0 && i < tableSize; --count, ++i) lengths[i] = lengths[i - 1];
        } else {
            int count = symbol == 17 ? static_cast<int>(bits_.Read(3)) + 3
                                     : static_cast<int>(bits_.Read(7)) + 11;
            for (; count > 0 && i < tableSize; --count, ++i) lengths[i] = 0;
        }
    }
    if (bits_.Overrun()) return false;

    if (audioBlock_) {
        for (int c = 0; c < channels_; ++c)
            if (!audio_[c].BuildFromLengths(lengths + c * kAudioSymbols, kAudioSymbols)) return false;
    } else {
        if (!main_.BuildFromLengths(lengths, kMainSymbols) ||
            !dist_.BuildFromLengths(lengths + kMainSymbols, kDistSymbols) ||
            !repLen_.BuildFromLengths(lengths + kMainSymbols + kDistSymbols, kRepLenSymbols))
            return false;
    }
    std::memcpy(oldLengths_, lengths, static_cast<size_t>(tableSize));
    tablesRead_ = true;
    return true;
}

// A file of a solid archive may end with the tables the next file starts
// with; they are read only when enough input is left.
void Rar20Decoder::ReadTrailingTables() {
    if (bits_.BitsLeft() < 5 * 8) return;
    BitReader saved = bits_;
    int symbol = audioBlock_ ? audio_[channel_].Decode(bits_) : main_.Decode(bits_);
    if ((audioBlock_ && symbol == 256) || (!audioBlock_ && symbol == 269)) {
        // The entry itself is already complete, so a bad table is no error here; clearing
        // tablesRead_ makes the next solid entry read its own.
        if (!ReadTables()) tablesRead_ = false;
    } else {
        bits_ = saved;
    }
}

// Rebuilds one sample of the current channel: the filter predicts it from recent deltas and the
// coded error is subtracted. Weights count in eighths, hence the factor 8 and the shift by 3.
uint8_t Rar20Decoder::DecodeAudio(int delta) {
    AudioChannel& v = audioState_[channel_];
    ++v.byteCount;
    v.d[3] = v.d[2];
    v.d[2] = v.d[1];
    // This must precede the update of d[0], which still holds the older delta. With lastDelta 5
    // and d[0] 3, d[1] becomes 2 and d[0] then 5.
    v.d[1] = v.lastDelta - v.d[0];
    v.d[0] = v.lastDelta;
    int predicted = 8 * v.lastChar + v.k[0] * v.d[0] + v.k[1] * v.d[1] + v.k[2] * v.d[2] +
                    v.k[3] * v.d[3] + v.k[4] * channelDelta_;
    predicted = (predicted >> 3) & 0xFF;
    uint32_t value = static_cast<uint32_t>(predicted - delta);

    // Error of the prediction with each weight nudged either way.
    int error = static_cast<int>(static_cast<int8_t>(delta)) * 8;
    // dif[0] totals the error with the weights as they are. Each later pair belongs to one weight:
    // the odd index for lowering it, the even one for raising it.
    v.dif[0] += std::abs(error);
    for (int i = 0; i < 4; ++i) {
        v.dif[1 + 2 * i] += std::abs(error - v.d[i]);
        v.dif[2 + 2 * i] += std::abs(error + v.d[i]);
    }
    v.dif[9] += std::abs(error - channelDelta_);
    v.dif[10] += std::abs(error + channelDelta_);

    // channelDelta_ is shared, so the next channel's prediction uses this delta. The cast wraps a
    // step from 250 to 3 into +9.
    channelDelta_ = v.lastDelta = static_cast<int8_t>(value - static_cast<uint32_t>(v.lastChar));
    v.lastChar = static_cast<int>(value & 0xFF);

    // After every 32 samples, the change with the smallest total error is applied by one step. If
    // dif[6] is lowest, (6 - 1) / 2 picks k[2] and the even index raises it. Ties keep the earlier
    // candidate.
    if ((v.byteCount & 0x1F) == 0) {
        uint32_t minDif = v.dif[0];
        int best = 0;
        v.dif[0] = 0;
        for (int i = 1; i < 11; ++i) {
            if (v.dif[i] < minDif) {
                minDif = v.dif[i];
                best = i;
            }
            v.dif[i] = 0;
        }
        if (best > 0) {
            int& weight = v.k[(best - 1) / 2];
            if (best % 2 == 1) {
                if (weight >= -16) --weight;
            } else {
                if (weight < 16) ++weight;
            }
        }
    }
    return static_cast<uint8_t>(value);
}

// oldDistPos_ just keeps counting; the mask makes oldDist_ a ring of the last four distances.
void Rar20Decoder::Copy(uint32_t length, uint32_t distance) {
    lastDist_ = oldDist_[oldDistPos_++ & 3] = distance;
    lastLength_ = length;
    window_.Copy(distance, length);
}

bool Rar20Decoder::Unpack(const uint8_t* packed, size_t packedSize, uint64_t unpackedSize,
                          bool solid, std::vector<uint8_t>& out) {
    if (!solid) ResetAll();
    bits_ = BitReader(packed, packedSize);
    window_.Begin(&out, unpackedSize);
    if (unpackedSize == 0) {
        // An empty entry may still carry the tables the next solid entry uses.
        if (packedSize > 0 && (!solid || !tablesRead_) && !ReadTables()) tablesRead_ = false;
        return true;
    }
    if ((!solid || !tablesRead_) && !ReadTables()) return false;

    while (!window_.Full()) {
        if (bits_.Overrun()) return false;
        if (audioBlock_) {
            int symbol = audio_[channel_].Decode(bits_);
            if (symbol < 0) return false;
            if (symbol == 256) {
                if (!ReadTables()) return false;
                continue;
            }
            window_.Put(DecodeAudio(symbol));
            if (++channel_ == channels_) channel_ = 0;
            continue;
        }

        int symbol = main_.Decode(bits_);
        if (symbol < 0) return false;
        if (symbol < 256) {
            window_.Put(static_cast<uint8_t>(symbol));
        } else if (symbol > 269) {
            int slot = symbol - 270;
            uint32_t length = kLengthBase[slot] + 3 + bits_.Read(kLengthBits[slot]);
            int distSlot = dist_.Decode(bits_);
            if (distSlot < 0) return false;
            uint32_t distance = kDistBase[distSlot] + 1 + bits_.Read(kDistBits[distSlot]);
            // Far matches run longer: slot 0 means 3 bytes below 0x2000, 4 from there on and 5
            // from 0x40000.
            if (distance >= 0x2000) {
                ++length;
                if (distance >= 0x40000) ++length;
            }
            Copy(length, distance);
        } else if (symbol == 269) {
            if (!ReadTables()) return false;
        } else if (symbol == 256) {
            if (lastDist_ == 0) return false;
            Copy(lastLength_, lastDist_);
        } else if (symbol < 261) {
            // Symbol 257 picks the newest distance, 260 the oldest of the four. With oldDistPos_
            // at 5, 257 reads index 4 & 3 = 0, the slot written last.
            uint32_t distance = oldDist_[(oldDistPos_ - static_cast<unsigned>(symbol - 256)) & 3];
            int slot = repLen_.Decode(bits_);
            if (slot < 0) return false;
            uint32_t length = kLengthBase[slot] + 2 + bits_.Read(kLengthBits[slot]);
            if (distance >= 0x101) {
                ++length;
                if (distance >= 0x2000) {
                    ++length;
                    if (distance >= 0x40000) ++length;
                }
            }
            if (distance == 0) return false;
            Copy(length, distance);
        } else {
            int slot = symbol - 261;
            uint32_t distance = kShortBase[slot] + 1 + bits_.Read(kShortBits[slot]);
            Copy(2, distance);
        }
    }
    // The symbol that filled the window may itself have used bits past the end.
    if (bits_.Overrun()) return false;
    ReadTrailingTables();
    return true;
}

}  // namespace archive
