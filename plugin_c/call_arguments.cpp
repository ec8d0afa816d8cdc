#include "call_arguments.h"

#include <cstring>

#include "velocitor/frontend/host_arithmetic.h"

namespace velocitor_c {
namespace {

// The value's 8 bytes at offset 8, the same in every version of the
// interface, read without naming the header's union.
static_assert(sizeof(AVS_Value) == 16, "AVS_Value is 16 bytes: the type, the array size and 8 bytes of payload");
constexpr std::size_t kPayloadOffset = 8;

template <class T>
T Payload(const AVS_Value& value) {
    static_assert(sizeof(T) <= 8);
    T payload;
    std::memcpy(&payload, reinterpret_cast<const unsigned char*>(&value) + kPayloadOffset, sizeof payload);
    return payload;
}

// An int, a 64-bit int or either float, as a double.
double FloatOf(const AVS_Value& value) {
    switch (value.type) {
        case 'd': return Payload<double>(value);
        case 'l': return static_cast<double>(Payload<std::int64_t>(value));
        case 'i': return Payload<std::int32_t>(value);
        default: return Payload<float>(value);
    }
}

std::string StringOf(const AVS_Value& value) {
    const char* text = avs_as_string(value);
    return text ? text : "";
}

}  // namespace

AVS_Value CallArguments::At(std::size_t index) const { return avs_array_elt(args, static_cast<int>(index)); }

bool CallArguments::Defined(std::size_t index) const {
    return index < static_cast<std::size_t>(avs_array_size(args)) && avs_defined(At(index));
}

// A 64-bit value keeps its low 32 bits, as the C++ interface's AsInt does.
std::int32_t CallArguments::Int(std::size_t index) const { return avs_as_int(At(index)); }

double CallArguments::Float(std::size_t index) const { return FloatOf(At(index)); }

std::string CallArguments::String(std::size_t index) const { return StringOf(At(index)); }

bool CallArguments::Bool(std::size_t index) const { return avs_as_bool(At(index)) != 0; }

AVS_Value CallArguments::ElementAt(std::size_t index, std::size_t element) const {
    return avs_array_elt(At(index), static_cast<int>(element));
}

std::size_t CallArguments::Count(std::size_t index) const {
    const AVS_Value value = At(index);
    // avs_array_size is 1 for a single value, as the interface has it.
    const int size = avs_is_array(value) ? avs_array_size(value) : 1;
    return size > 0 ? static_cast<std::size_t>(size) : 0;
}

std::int32_t CallArguments::IntAt(std::size_t index, std::size_t element) const {
    return avs_as_int(ElementAt(index, element));
}

// Ints in a float array stay ints: read them as floats.
double CallArguments::FloatAt(std::size_t index, std::size_t element) const {
    return FloatOf(ElementAt(index, element));
}

std::string CallArguments::StringAt(std::size_t index, std::size_t element) const {
    return StringOf(ElementAt(index, element));
}

velocitor::ClipProperties PropertiesOf(const AVS_VideoInfo& vi) {
    velocitor::ClipProperties clip;
    clip.frameCount = vi.num_frames;
    clip.fpsNumerator = vi.fps_numerator;
    clip.fpsDenominator = vi.fps_denominator;
    clip.samplesPerFrame =
        velocitor::HostSamplesPerFrame(vi.width, vi.fps_numerator, vi.fps_denominator, vi.audio_samples_per_second);
    clip.hasAudio = velocitor::HasReadableAudio(vi.audio_samples_per_second,
                                                velocitor::HostBytesPerAudioSample(vi.sample_type, vi.nchannels));
    clip.audioRate = vi.audio_samples_per_second;
    return clip;
}

}  // namespace velocitor_c
