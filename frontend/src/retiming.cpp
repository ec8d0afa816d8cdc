/*
 * Puts one interface over a retiming that is either a single ResolvedRamp or a ResolvedChain. The
 * constructor used decides which of the two call_ holds. The accessors ask Ramp() first and turn
 * to Chain() only when that is null, which is why they dereference Chain() without a test. The
 * free functions that deliver audio or its source spans branch the same way: a ramp goes to the
 * overload that takes it, a chain is served from its syncedAudio timeline.
 */
#include "velocitor/frontend/retiming.h"

#include <tuple>
#include <utility>

namespace velocitor {

Retiming::Retiming(ResolvedRamp ramp) : call_(std::move(ramp)) {}

Retiming::Retiming(ResolvedChain chain) : call_(std::move(chain)) {}

std::int32_t Retiming::OutputFrameCount() const {
    if (const ResolvedRamp* ramp = Ramp()) return ramp->core.outputFrameCount;
    return Chain()->chain.OutputFrameCount();
}

std::int64_t Retiming::AudioSampleCount() const {
    if (const ResolvedRamp* ramp = Ramp()) return ramp->audioSampleCount;
    return Chain()->audioSampleCount;
}

bool Retiming::HasAudio() const {
    if (const ResolvedRamp* ramp = Ramp()) return ramp->hasAudio;
    return Chain()->hasAudio;
}

// The reference points into the held ramp or chain, so it must not outlive this object.
const std::string& Retiming::ScriptVariable() const {
    if (const ResolvedRamp* ramp = Ramp()) return ramp->scriptVariable;
    return Chain()->scriptVariable;
}

FramePlace Retiming::PlaceOf(std::int32_t n) const {
    FramePlace place;
    if (const ResolvedRamp* ramp = Ramp()) {
        // Assigns the three results in the order the lookup returns them. place.ramp keeps its
        // default here, since a single ramp has no number; only the chain's path below sets it.
        std::tie(place.sourceFrame, place.multiplier, place.section) = ramp->core.GetAdjustedFrameProperties(n);
        return place;
    }
    const VelocitorChain& chain = Chain()->chain;
    std::tie(place.sourceFrame, place.multiplier, place.section) = chain.GetAdjustedFrameProperties(n);
    place.ramp = chain.GetRampNumber(n);
    return place;
}

bool Retiming::BlendFrames() const {
    if (const ResolvedRamp* ramp = Ramp()) return ramp->blendFrames;
    return Chain()->blendFrames;
}

const PictureCurve& Retiming::Curve() const {
    if (const ResolvedRamp* ramp = Ramp()) return ramp->pictureCurve;
    return Chain()->pictureCurve;
}

std::int32_t Retiming::SourceFrameCount() const {
    if (const ResolvedRamp* ramp = Ramp()) return ramp->sourceFrameCount;
    return Chain()->chain.InputFrameCount();
}

bool Retiming::SmoothAudio() const {
    if (const ResolvedRamp* ramp = Ramp()) return ramp->smoothAudio;
    return Chain()->smoothAudio;
}

const SyncedAudioTimeline& Retiming::SyncedAudio() const {
    if (const ResolvedRamp* ramp = Ramp()) return ramp->syncedAudio;
    return Chain()->syncedAudio;
}

// Null when call_ holds a chain. A caller that finds null here may rely on Chain(), and the other
// way round.
const ResolvedRamp* Retiming::Ramp() const { return std::get_if<ResolvedRamp>(&call_); }

const ResolvedChain* Retiming::Chain() const { return std::get_if<ResolvedChain>(&call_); }

void RetimeAudio(const Retiming& retiming, const RetimedAudioSource& source, void* buffer, std::int64_t start,
                 std::int64_t count, const AudioSourceReader& read) {
    // The ramp's own overload makes the same choice between smooth and remapped audio as the code
    // below makes for a chain.
    if (const ResolvedRamp* ramp = retiming.Ramp()) {
        RetimeAudio(*ramp, source, buffer, start, count, read);
        return;
    }
    const ResolvedChain& chain = *retiming.Chain();
    // Both conditions are needed: the format is dereferenced in the call, so a source without one
    // has to take the remapping path, which needs only the size of a sample.
    if (chain.smoothAudio && source.format) {
        SmoothAudio(chain.syncedAudio, {*source.format, source.channels, source.sampleCount}, buffer, start, count,
                    read);
    } else {
        RemapAudio(chain.syncedAudio, source.bytesPerSample, buffer, start, count, read);
    }
}

// Remaps whatever smoothAudio says; a caller that wants the setting respected goes through
// RetimeAudio.
void RemapAudio(const Retiming& retiming, int bytesPerSample, void* buffer, std::int64_t start, std::int64_t count,
                const AudioSourceReader& read) {
    if (const ResolvedRamp* ramp = retiming.Ramp()) {
        RemapAudio(*ramp, bytesPerSample, buffer, start, count, read);
    } else {
        RemapAudio(retiming.Chain()->syncedAudio, bytesPerSample, buffer, start, count, read);
    }
}

// The counterpart for planes, which likewise does not look at smoothAudio.
void RemapAudioPlanes(const Retiming& retiming, int bytesPerSample, int channels, void* const* planes,
                      std::int64_t start, std::int64_t count, const PlanarAudioSourceReader& read) {
    if (const ResolvedRamp* ramp = retiming.Ramp()) {
        RemapAudioPlanes(*ramp, bytesPerSample, channels, planes, start, count, read);
    } else {
        RemapAudioPlanes(retiming.Chain()->syncedAudio, bytesPerSample, channels, planes, start, count, read);
    }
}

std::vector<SourceSpan> AudioSourceSpans(const Retiming& retiming, int bytesPerSample, std::int64_t start,
                                         std::int64_t count) {
    if (const ResolvedRamp* ramp = retiming.Ramp()) return AudioSourceSpans(*ramp, bytesPerSample, start, count);
    // The same timeline that RemapAudio is given for a chain, so the spans describe the mapping it
    // uses.
    return AudioSourceSpans(retiming.Chain()->syncedAudio, bytesPerSample, start, count);
}

AudioFormat RetimedAudioFormat(const Retiming& retiming, const AudioFormat& source) {
    // A source with a sample rate whose retiming carries no audio is reported as a default
    // AudioFormat. One whose rate is already 0 is returned unchanged, its other fields included.
    if (source.samplesPerSecond != 0 && !retiming.HasAudio()) return AudioFormat{};
    return source;
}

}  // namespace velocitor
