#include "audio_remap.h"

#include <cstring>
#include <vector>

namespace velocitor {

// One source request per output sample, straight into the caller's buffer.
void RemapAudio(const VelocitorCore& core, int bytesPerSample, void* buffer, std::int64_t start, std::int64_t count,
                const AudioSourceReader& read) {
    auto* out = static_cast<unsigned char*>(buffer);
    const auto width = static_cast<std::size_t>(bytesPerSample > 0 ? bytesPerSample : 0);
    std::vector<unsigned char> scratch(width > 0 ? width : 1);
    for (std::int64_t i = 0; i < count; ++i) {
        read(scratch.data(), core.GetAdjustedSampleNumber(start + i), 1);
        if (width > 0) std::memcpy(out + static_cast<std::size_t>(i) * width, scratch.data(), width);
    }
}

}  // namespace velocitor
