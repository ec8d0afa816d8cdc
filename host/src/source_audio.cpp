/*
 * Produces a source clip's audio either sample by sample or by copying from a table of whole
 * periods. SourceAudio::Read counts the samples asked for and, once they reach the table's length,
 * builds the table once and serves from it. The table is filled by ComputeSourceAudio, so both
 * routes give the same bytes.
 */
#include "source_audio.h"

#include <velocitor/minimal_host.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace minihost::detail {

namespace {

constexpr std::align_val_t kTableAlignment{64};

std::size_t BytesPerSample(int sample_type, int nchannels) {
    return static_cast<std::size_t>(BytesPerChannelSample(sample_type)) *
           static_cast<std::size_t>(std::max(nchannels, 0));
}

}  // namespace

void ComputeSourceAudio(int sample_type, int nchannels, uint8_t* out, int64_t start, int64_t count) {
    const int bytes = BytesPerChannelSample(sample_type);
    const int channels = std::max(nchannels, 0);
    for (int64_t i = 0; i < count; ++i) {
        // Added as unsigned so that an index past the int64 limit wraps instead of overflowing.
        const int64_t index = static_cast<int64_t>(static_cast<uint64_t>(start) + static_cast<uint64_t>(i));
        for (int c = 0; c < channels; ++c, out += bytes) ExpectedChannelSample(sample_type, index, c, out);
    }
}

int64_t SourceAudioTable::SamplesFor(int sample_type, int nchannels) {
    const uint64_t period = SourceIndexPeriod(sample_type);
    const std::size_t width = BytesPerSample(sample_type, nchannels);
    if (period == 0 || width == 0) return 0;
    // Both are powers of two, so the larger is a whole number of periods.
    const uint64_t samples = std::max(period, static_cast<uint64_t>(kMinSamples));
    // Dividing avoids an overflow in the product. At 4 bytes per sample the limit is 2097152
    // samples, so a period of 2^24 gives 0.
    if (samples > kMaxBytes / width) return 0;
    return static_cast<int64_t>(samples);
}

// Memory from the aligned operator new must be released with the same alignment.
void SourceAudioTable::AlignedDelete::operator()(uint8_t* p) const { ::operator delete[](p, kTableAlignment); }

// The allocation uses mask_ and width_, so both must stay declared before samples_. For 4096
// samples mask_ is 4095; a SamplesFor of 0 would wrap it to all ones.
SourceAudioTable::SourceAudioTable(int sample_type, int nchannels)
    : mask_(static_cast<uint64_t>(SamplesFor(sample_type, nchannels)) - 1),
      width_(BytesPerSample(sample_type, nchannels)),
      samples_(static_cast<uint8_t*>(::operator new[]((mask_ + 1) * width_, kTableAlignment))) {
    ComputeSourceAudio(sample_type, nchannels, samples_.get(), 0, static_cast<int64_t>(mask_ + 1));
}

void SourceAudioTable::Read(uint8_t* out, int64_t start, int64_t count) const {
    // The table starts at index 0 and spans whole periods, so index s is
    // found at s modulo its length, negative ones included (unsigned wrap).
    uint64_t index = static_cast<uint64_t>(start);
    while (count > 0) {
        const uint64_t offset = index & mask_;
        // Stops at the table's end. With 4096 samples, start -1 and count 10 copy one sample from
        // offset 4095, then nine from offset 0.
        const int64_t piece = static_cast<int64_t>(std::min(static_cast<uint64_t>(count), mask_ + 1 - offset));
        const std::size_t bytes = static_cast<std::size_t>(piece) * width_;
        std::memcpy(out, samples_.get() + offset * width_, bytes);
        out += bytes;
        index += static_cast<uint64_t>(piece);
        count -= piece;
    }
}

SourceAudio::SourceAudio(int sample_type, int nchannels)
    : sample_type_(sample_type),
      nchannels_(nchannels),
      table_samples_(SourceAudioTable::SamplesFor(sample_type, nchannels)) {}

void SourceAudio::Read(uint8_t* out, int64_t start, int64_t count) {
    if (count <= 0) return;
    const SourceAudioTable* table = table_.load(std::memory_order_acquire);
    if (table == nullptr && table_samples_ > 0) {
        // The current request counts too. With a table of 4096 and requests of 1000, the fifth
        // brings the total to 5000 and is already served from the table.
        const uint64_t before = delivered_.fetch_add(static_cast<uint64_t>(count), std::memory_order_relaxed);
        if (before + static_cast<uint64_t>(count) >= static_cast<uint64_t>(table_samples_)) {
            // Threads arriving together wait for a single build. If it throws, the flag stays
            // unset and a later request tries again.
            std::call_once(build_, [this] {
                table_storage_ = std::make_unique<const SourceAudioTable>(sample_type_, nchannels_);
                // Pairs with the acquire loads, so a thread that sees the pointer also sees the
                // filled table.
                table_.store(table_storage_.get(), std::memory_order_release);
            });
            table = table_.load(std::memory_order_acquire);
        }
    }
    if (table != nullptr) {
        table->Read(out, start, count);
    } else {
        ComputeSourceAudio(sample_type_, nchannels_, out, start, count);
    }
}

}  // namespace minihost::detail
