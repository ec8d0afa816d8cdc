// A fake audio source whose every byte tells which sample and which byte of
// it it is, so that a sample copied from the wrong source position (or a
// byte from the wrong channel) shows up in a byte comparison. Positions
// outside any real clip (negative, past the end) get bytes of their own too.
#ifndef VELOCITOR_TESTS_INDEXED_AUDIO_H
#define VELOCITOR_TESTS_INDEXED_AUDIO_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velocitor::testing {

// Byte `index` of source sample `position`: a strong mix of both, so that
// no two nearby samples or bytes look alike.
inline unsigned char IndexedSampleByte(std::int64_t position, std::size_t index) {
    std::uint64_t z = static_cast<std::uint64_t>(position) * 0x9E3779B97F4A7C15ull + (index / 8) * 0xD1B54A32D192ED03ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<unsigned char>(z >> (8 * (index % 8)));
}

// Fills `count` samples of `width` bytes from source sample `start` on.
inline void FillIndexedSamples(void* buffer, std::int64_t start, std::int64_t count, std::size_t width) {
    auto* out = static_cast<unsigned char*>(buffer);
    for (std::int64_t i = 0; i < count; ++i) {
        for (std::size_t b = 0; b < width; ++b) *out++ = IndexedSampleByte(start + i, b);
    }
}

// An output buffer with guard bytes on both sides, to catch writes outside
// the samples asked for.
class GuardedBuffer {
public:
    static constexpr std::size_t kGuard = 64;
    static constexpr unsigned char kGuardByte = 0xA5;

    explicit GuardedBuffer(std::size_t bytes, unsigned char fill = 0x5A)
        : bytes_(bytes), storage_(bytes + 2 * kGuard, fill) {
        std::fill(storage_.begin(), storage_.begin() + kGuard, kGuardByte);
        std::fill(storage_.end() - kGuard, storage_.end(), kGuardByte);
    }

    unsigned char* data() { return storage_.data() + kGuard; }
    std::vector<unsigned char> Contents() const {
        return {storage_.begin() + kGuard, storage_.begin() + kGuard + static_cast<std::ptrdiff_t>(bytes_)};
    }
    bool GuardsIntact() const {
        for (std::size_t i = 0; i < kGuard; ++i) {
            if (storage_[i] != kGuardByte || storage_[storage_.size() - 1 - i] != kGuardByte) return false;
        }
        return true;
    }

private:
    std::size_t bytes_;
    std::vector<unsigned char> storage_;
};

}  // namespace velocitor::testing

#endif  // VELOCITOR_TESTS_INDEXED_AUDIO_H
