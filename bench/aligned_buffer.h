// Byte buffers that start on a cache line, as a host's audio buffers do.
// Copies between buffers misaligned against each other can run several
// times slower on some processors (large `rep movsb` copies on AMD Zen 3),
// which would make the measured ratios depend on where malloc happened to
// put a buffer.
#ifndef VELOCITOR_BENCH_ALIGNED_BUFFER_H
#define VELOCITOR_BENCH_ALIGNED_BUFFER_H

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

namespace velocitor::bench {

class AlignedBuffer {
public:
    static constexpr std::align_val_t kAlignment{64};

    explicit AlignedBuffer(std::size_t bytes)
        : size_(bytes), data_(static_cast<unsigned char*>(::operator new[](bytes > 0 ? bytes : 1, kAlignment))) {
        std::memset(data_.get(), 0, size_);
    }

    unsigned char* data() { return data_.get(); }
    const unsigned char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }

private:
    struct Delete {
        void operator()(unsigned char* p) const { ::operator delete[](p, kAlignment); }
    };
    std::size_t size_;
    std::unique_ptr<unsigned char[], Delete> data_;
};

}  // namespace velocitor::bench

#endif  // VELOCITOR_BENCH_ALIGNED_BUFFER_H
