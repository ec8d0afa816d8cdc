// A call's arguments and clip as the C interface delivers them, read for the
// host-free layer.
#ifndef VELOCITOR_C_CALL_ARGUMENTS_H
#define VELOCITOR_C_CALL_ARGUMENTS_H

#include "avisynth_c_prepared.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "velocitor/frontend/arguments.h"
#include "velocitor/frontend/parameters.h"

namespace velocitor_c {

// The argument array of a create call, by place in the parameter string. A
// host of interface 11 or later hands 64-bit values ('l', 'd') where an
// older one hands 'i' and 'f': both are read alike.
class CallArguments final : public velocitor::ArgumentSource {
public:
    explicit CallArguments(const AVS_Value& args) : args(args) {}
    bool Defined(std::size_t index) const override;
    std::int32_t Int(std::size_t index) const override;
    double Float(std::size_t index) const override;
    std::string String(std::size_t index) const override;
    bool Bool(std::size_t index) const override;

    // avs_array_size and avs_array_elt: a single value reads as an array of
    // one.
    std::size_t Count(std::size_t index) const override;
    std::int32_t IntAt(std::size_t index, std::size_t element) const override;
    double FloatAt(std::size_t index, std::size_t element) const override;
    std::string StringAt(std::size_t index, std::size_t element) const override;

private:
    AVS_Value At(std::size_t index) const;
    AVS_Value ElementAt(std::size_t index, std::size_t element) const;
    const AVS_Value& args;
};

velocitor::ClipProperties PropertiesOf(const AVS_VideoInfo& vi);

}  // namespace velocitor_c

#endif  // VELOCITOR_C_CALL_ARGUMENTS_H
