// The sliding dictionary shared by the RAR 1.5 and 2.0 decoders. Bytes go
// into a ring (kept between the entries of a solid archive) and into the
// caller's output, which is cut at the entry's declared size.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace archive {

class LzWindow {
public:
    static constexpr uint32_t kSize = 1u << 20;  // 1 MiB: the largest RAR 2.0 dictionary
    static constexpr uint32_t kMask = kSize - 1;

    LzWindow() : ring_(kSize, 0) {}

    void Reset() {
        std::fill(ring_.begin(), ring_.end(), uint8_t{0});
        pos_ = 0;
    }
    // Starts an entry: output goes to `out` until it holds `limit` bytes.
    void Begin(std::vector<uint8_t>* out, uint64_t limit) {
        out_ = out;
        limit_ = limit;
        produced_ = 0;
    }
    uint64_t Produced() const { return produced_; }
    bool Full() const { return produced_ >= limit_; }

    void Put(uint8_t byte) {
        ring_[pos_] = byte;
        pos_ = (pos_ + 1) & kMask;
        Emit(byte);
    }
    // Repeats `length` bytes from `distance` back. Distances reach at most the
    // window size; earlier than the first byte the window reads as zeros.
    void Copy(uint32_t distance, uint32_t length) {
        uint32_t from = (pos_ - distance) & kMask;
        while (length-- > 0) {
            uint8_t byte = ring_[from];
            ring_[pos_] = byte;
            from = (from + 1) & kMask;
            pos_ = (pos_ + 1) & kMask;
            Emit(byte);
        }
    }

private:
    void Emit(uint8_t byte) {
        if (produced_ < limit_ && out_) out_->push_back(byte);
        ++produced_;
    }

    std::vector<uint8_t> ring_;
    uint32_t pos_ = 0;
    std::vector<uint8_t>* out_ = nullptr;
    uint64_t limit_ = 0;
    uint64_t produced_ = 0;
};

}  // namespace archive
