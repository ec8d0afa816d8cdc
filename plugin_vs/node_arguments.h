// A call's arguments as VapourSynth delivers them (a map of 64-bit integers
// and doubles under the parameters' names), read for the host-free layer.
#ifndef VELOCITOR_VS_NODE_ARGUMENTS_H
#define VELOCITOR_VS_NODE_ARGUMENTS_H

#include <VapourSynth4.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "velocitor/frontend/parameters.h"
#include "velocitor/frontend/vapoursynth_functions.h"

namespace velocitor_vs {

// The arguments of one call of `function`, by the parameter's place in the
// one parameter list (Ramp, RampAudio), or in VelocitorRamps' selection of
// it (Ramps, RampsAudio). A parameter the function does not take is never
// defined. Values are narrowed as the AviSynth+ plugins narrow theirs: an
// integer keeps its low 32 bits, an integer for a bool is true unless 0,
// and a float reaches the layer as the double it is (the layer narrows it
// to a script float).
class NodeArguments final : public velocitor::ArgumentSource {
public:
    enum class List { Velocitor, Ramps };

    NodeArguments(const VSMap* in, const VSAPI* vsapi, velocitor::vapoursynth::Function function,
                  List list = List::Velocitor)
        : in_(in), vsapi_(vsapi), function_(function), list_(list) {}
    bool Defined(std::size_t index) const override;
    std::int32_t Int(std::size_t index) const override;
    double Float(std::size_t index) const override;
    std::string String(std::size_t index) const override;
    bool Bool(std::size_t index) const override;

    // A VapourSynth argument holds any number of values under its key.
    std::size_t Count(std::size_t index) const override;
    std::int32_t IntAt(std::size_t index, std::size_t element) const override;
    double FloatAt(std::size_t index, std::size_t element) const override;
    std::string StringAt(std::size_t index, std::size_t element) const override;

private:
    // The parameter at `index` of the list; null past its end.
    const velocitor::ScriptParameter* ParameterAt(std::size_t index) const;
    std::string Key(std::size_t index) const;
    const VSMap* in_;
    const VSAPI* vsapi_;
    velocitor::vapoursynth::Function function_;
    List list_;
};

}  // namespace velocitor_vs

#endif  // VELOCITOR_VS_NODE_ARGUMENTS_H
