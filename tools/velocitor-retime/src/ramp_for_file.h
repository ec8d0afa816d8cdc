// The Velocitor call for a file, resolved as the plugin resolves it: the
// clip's frame count and exact frame rate are the video's, its audio rate
// that of the audio stream the ramp is resolved for.
#ifndef VELOCITOR_RETIME_TOOL_RAMP_FOR_FILE_H
#define VELOCITOR_RETIME_TOOL_RAMP_FOR_FILE_H

#include <cstddef>
#include <cstdint>

#include "clip_description.h"
#include "input_file.h"
#include <optional>

#include "velocitor/frontend/arguments.h"
#include "velocitor/frontend/chain_arguments.h"
#include "velocitor/frontend/retiming.h"

namespace velocitor::retime_tool {

// The clip as the host would describe it; audioRate 0 for none.
plan::ClipDescription DescribeClip(const VideoTiming& timing, int audioRate);

// ResolveArguments for that clip. A refused call is refused with the
// plugin's own message ("Velocitor: ..."), exit status 1.
ResolvedRamp ResolveForClip(const plan::ClipDescription& clip, const ScriptArguments& arguments);

// The call of a command line for that clip: Velocitor's, or with `chain`
// VelocitorRamps'. Refused as above.
Retiming ResolveCallForClip(const plan::ClipDescription& clip, const ScriptArguments& arguments,
                            const std::optional<ChainArguments>& chain);

// The host's AudioSamplesFromFrames: frames * rate * fps_denominator /
// fps_numerator, truncated, without overflow.
std::int64_t AudioSamplesFromFrames(std::int64_t frames, int audioRate, AVRational frameRate);

// The source frame output frame n shows: the ramp's frame, held to the clip
// as the host's cache holds every frame request.
std::int32_t ShownSourceFrame(const Retiming& retiming, std::int32_t n);

// How many of the most recent source frames must stay decoded so that every
// output frame, taken in order, finds its source frame: 1 plus the furthest
// the ramp steps back behind the furthest frame shown before. Refuses a
// ramp that needs more than kMostKeptFrames.
std::size_t FramesToKeep(const Retiming& retiming);
inline constexpr std::size_t kMostKeptFrames = 64;

// The same with blend_frames: every frame of each output frame's blend
// must be at hand at once, behind the furthest frame blended before.
std::size_t BlendFramesToKeep(const Retiming& retiming);

}  // namespace velocitor::retime_tool

#endif  // VELOCITOR_RETIME_TOOL_RAMP_FOR_FILE_H
