// Which encoders write the output: the ones asked for, or the defaults that
// keep the output close to the input and playable everywhere.
#ifndef VELOCITOR_RETIME_TOOL_ENCODER_CHOICE_H
#define VELOCITOR_RETIME_TOOL_ENCODER_CHOICE_H

#include <optional>
#include <string>

#include "libav.h"

namespace velocitor::retime_tool {

// The encoder named `name`, or by default libx264 when this libavcodec has
// it and the container takes H.264, else the container's own video codec.
// Refuses a missing encoder (exit status 1), and one that is no video
// encoder or that the container cannot hold (exit status 2).
const AVCodec* ChooseVideoEncoder(const AVOutputFormat& container, const std::optional<std::string>& name);

// The encoder named `name`, or by default the input's codec when it can be
// encoded into this container, else AAC, else the container's own audio
// codec. Refusals as for the video.
const AVCodec* ChooseAudioEncoder(const AVOutputFormat& container, const std::optional<std::string>& name,
                                  AVCodecID inputCodec);

}  // namespace velocitor::retime_tool

#endif  // VELOCITOR_RETIME_TOOL_ENCODER_CHOICE_H
