// Decoder for RAR 2.0 compression (unpack version 2.0): blocks of either LZ
// data under three prefix codes, or "multimedia" data where up to four
// interleaved channels are predicted by adaptive linear filters and only the
// prediction errors are coded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/BitReader.h"
#include "archive/LzWindow.h"
#include "archive/PrefixCode.h"

namespace archive {

class Rar20Decoder {
public:
    Rar20Decoder();

    // Unpacks one entry into `out` (at most `unpackedSize` bytes). With
    // `solid` the dictionary, codes and filters of the entry before are kept.
    bool Unpack(const uint8_t* packed, size_t packedSize, uint64_t unpackedSize, bool solid,
                std::vector<uint8_t>& out);

private:
    static constexpr int kMainSymbols = 298;
    static constexpr int kDistSymbols = 48;
    static constexpr int kRepLenSymbols = 28;
    static constexpr int kAudioSymbols = 257;
    static constexpr int kMaxTable = kAudioSymbols * 4;

    struct AudioChannel {
        int k[5] = {};      // filter weights
        int d[4] = {};      // recent deltas
        int lastDelta = 0;
        uint32_t dif[11] = {};
        uint32_t byteCount = 0;
        int lastChar = 0;
    };

    void ResetAll();
    bool ReadTables();
    void ReadTrailingTables();
    uint8_t DecodeAudio(int delta);
    void Copy(uint32_t length, uint32_t distance);

    BitReader bits_;
    LzWindow window_;

    PrefixCode main_, dist_, repLen_;
    PrefixCode audio_[4];
    uint8_t oldLengths_[kMaxTable] = {};
    bool tablesRead_ = false;
    bool audioBlock_ = false;
    int channels_ = 1;
    int channel_ = 0;
    int channelDelta_ = 0;
    AudioChannel audioState_[4];

    uint32_t oldDist_[4] = {};
    unsigned oldDistPos_ = 0;
    uint32_t lastDist_ = 0;
    uint32_t lastLength_ = 0;
};

}  // namespace archive
