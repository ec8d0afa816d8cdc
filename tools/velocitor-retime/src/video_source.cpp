/*
 * Hands out source frames by index while decoding strictly forward and keeping only the latest
 * ones. Frame decodes on demand, and ReadToEnd runs through the rest to confirm the expected
 * count. Both go through DecodeNext, which checks a frame's size, format and time before storing
 * it.
 */
#include "video_source.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "failure.h"
#include "number_text.h"
#include "rate_text.h"

namespace velocitor::retime_tool {

// The window holds at least one frame, since DecodeNext would otherwise drop each frame as soon as
// it was stored.
VideoSource::VideoSource(const InputFile& input, PacketSource& packets, const VideoTiming& timing,
                         std::size_t window)
    : input_(input),
      decoder_(input, input.VideoStreamIndex(), packets),
      timing_(timing),
      window_(std::max<std::size_t>(window, 1)) {}

const AVFrame& VideoSource::Frame(std::int32_t index) {
    while (decoded_ <= index) {
        if (!DecodeNext()) RefuseEarlyEnd();
    }
    // With 10 frames decoded and a window of 3, frames 7 to 9 are held: index 7 is slot 0, and
    // index 6 throws.
    const std::int32_t oldest = decoded_ - static_cast<std::int32_t>(frames_.size());
    if (index < oldest)
        throw std::logic_error("source frame " + std::to_string(index) + " has left the window of " +
                               std::to_string(window_) + " frames");
    return *frames_[static_cast<std::size_t>(index - oldest)];
}

void VideoSource::ReadToEnd() {
    while (DecodeNext()) {
    }
    // DecodeNext returns false both at the end and on an error, so the two are told apart here.
    // Surplus frames have already been refused there.
    if (decoder_.Error() != 0 || decoded_ < timing_.frameCount) RefuseEarlyEnd();
}

bool VideoSource::DecodeNext() {
    FramePtr frame = NewFrame();
    if (!decoder_.Receive(frame.get())) return false;
    if (decoded_ >= timing_.frameCount)
        Refuse(input_.Path() + " has more video frames than " + (timing_.counted ? "were counted" : "it lists") +
               " (" + std::to_string(timing_.frameCount) + ")");
    CheckFrame(*frame, decoded_);
    frames_.push_back(std::move(frame));
    if (frames_.size() > window_) frames_.pop_front();
    ++decoded_;
    return true;
}

void VideoSource::CheckFrame(const AVFrame& frame, std::int32_t index) {
    const AVCodecContext& decoder = Decoder();
    if (frame.width != decoder.width || frame.height != decoder.height || frame.format != decoder.pix_fmt)
        Refuse(input_.Path() + "'s video changes its picture size or pixel format at frame " + std::to_string(index) +
               ": velocitor-retime needs one size and format throughout");

    const std::int64_t timestamp = frame.best_effort_timestamp;
    if (timestamp == AV_NOPTS_VALUE) return;
    // Times count from the first timestamp seen, so a stream that does not start at zero is not
    // taken for a late one.
    if (firstTimestamp_ == AV_NOPTS_VALUE) firstTimestamp_ = timestamp;
    const double frameSeconds = av_q2d(av_inv_q(timing_.frameRate));
    const double seconds = static_cast<double>(timestamp - firstTimestamp_) * av_q2d(Stream().time_base);
    const double expected = index * frameSeconds;
    const double offset = seconds - expected;
    // Each frame is held against its ideal place, not against its neighbour, so small drifts add
    // up and show. At 25 frames per second frame 50 belongs at 2.000 s; at 2.060 s it is 1.5
    // frames late.
    if (std::fabs(offset) > kTimestampTolerance * frameSeconds) {
        Refuse(input_.Path() + " has a variable frame rate: frame " + std::to_string(index) + " plays at " +
               plan::Fixed(seconds, 3) + " s, " + plan::Fixed(std::fabs(offset) * 1000.0, 1) + " ms (" +
               plan::Fixed(std::fabs(offset) / frameSeconds, 2) + " frames) " + (offset > 0 ? "after" : "before") +
               " where " + RateText(timing_.frameRate) + " puts it (" + plan::Fixed(expected, 3) +
               " s)" + kConstantRateAdvice);
    }
}

void VideoSource::RefuseEarlyEnd() const {
    const double frameSeconds = av_q2d(av_inv_q(timing_.frameRate));
    std::string message = input_.Path() + " is truncated or damaged: its video stops after " +
                          plan::Frames(decoded_) + " (" + plan::Fixed(decoded_ * frameSeconds, 3) + " s), but " +
                          (timing_.counted ? "the file holds " : "the file lists ") + plan::Frames(timing_.frameCount);
    // The count of decoded frames is also the index of the one that failed: after frames 0 to 99,
    // the error belongs to frame 100.
    if (decoder_.Error() != 0) message += "; frame " + std::to_string(decoded_) + ": " + ErrorText(decoder_.Error());
    Refuse(message);
}

}  // namespace velocitor::retime_tool
