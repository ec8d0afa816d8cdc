/*
 * Answers questions about one call's arguments by turning an index into a script parameter, the
 * parameter into a map key, and the key into a map read. Int, Float and String are the array reads
 * at element 0. Defined copes with an index past the list's end; the other reads go through Key,
 * which dereferences the parameter unchecked, so they need an index within the list.
 */
#include "node_arguments.h"

namespace velocitor_vs {

const velocitor::ScriptParameter* NodeArguments::ParameterAt(std::size_t index) const {
    if (list_ == List::Ramps) {
        return index < velocitor::kRampsParameters.size() ? &velocitor::kRampsParameters[index].Parameter() : nullptr;
    }
    return index < velocitor::kScriptParameters.size() ? &velocitor::kScriptParameters[index] : nullptr;
}

std::string NodeArguments::Key(std::size_t index) const {
    return std::string(velocitor::vapoursynth::ArgumentName(*ParameterAt(index)));
}

// An array given empty (only VelocitorRamps' take that) is defined, with no
// values.
bool NodeArguments::Defined(std::size_t index) const {
    // The null test has to come first, because the later tests and Key use the parameter.
    const velocitor::ScriptParameter* parameter = ParameterAt(index);
    if (!parameter || parameter->name.empty() || !velocitor::vapoursynth::Takes(function_, *parameter)) return false;
    // The count is -1 for an absent key and 0 for an empty array, which is why the two lists
    // compare differently.
    const int count = vsapi_->mapNumElements(in_, Key(index).c_str());
    return list_ == List::Ramps ? count >= 0 : count > 0;
}

std::int32_t NodeArguments::Int(std::size_t index) const { return IntAt(index, 0); }

double NodeArguments::Float(std::size_t index) const { return FloatAt(index, 0); }

std::string NodeArguments::String(std::size_t index) const { return StringAt(index, 0); }

std::size_t NodeArguments::Count(std::size_t index) const {
    const int count = vsapi_->mapNumElements(in_, Key(index).c_str());
    // The -1 of an absent key must not reach the cast, where it would become a huge size.
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

// Two's complement: the low 32 bits of the 64-bit value.
std::int32_t NodeArguments::IntAt(std::size_t index, std::size_t element) const {
    // With an error pointer given, a failed read returns 0 instead of ending the process.
    int error = peSuccess;
    const std::int64_t value = vsapi_->mapGetInt(in_, Key(index).c_str(), static_cast<int>(element), &error);
    // 4294967295 becomes -1, and 4294967301 becomes 5.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

double NodeArguments::FloatAt(std::size_t index, std::size_t element) const {
    int error = peSuccess;
    return vsapi_->mapGetFloat(in_, Key(index).c_str(), static_cast<int>(element), &error);
}

std::string NodeArguments::StringAt(std::size_t index, std::size_t element) const {
    int error = peSuccess;
    const std::string key = Key(index);
    const int at = static_cast<int>(element);
    const char* data = vsapi_->mapGetData(in_, key.c_str(), at, &error);
    if (!data) return "";
    // The explicit size keeps zero bytes inside the value.
    return std::string(data, static_cast<std::size_t>(vsapi_->mapGetDataSize(in_, key.c_str(), at, &error)));
}

bool NodeArguments::Bool(std::size_t index) const {
    int error = peSuccess;
    // Tests all 64 bits: 4294967296 is true here, though Int would narrow it to 0.
    return vsapi_->mapGetInt(in_, Key(index).c_str(), 0, &error) != 0;
}

}  // namespace velocitor_vs
