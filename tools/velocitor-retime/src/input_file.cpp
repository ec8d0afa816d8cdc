#include "input_file.h"

#include <cmath>
#include <limits>

#include "failure.h"
#include "number_text.h"

namespace velocitor::retime_tool {

namespace {

// Relative distance below which a container's rate is taken as the
// standard rate next to it: far below what any two real rates differ by,
// far above the error of a rate stored as a rounded frame duration.
constexpr double kStandardRateTolerance = 1e-6;
constexpr int kLargestStandardRate = 1000;

bool Valid(AVRational rate) { return rate.num > 0 && rate.den > 0; }

AVRational SnapToStandardRate(AVRational rate) {
    const double value = av_q2d(rate);
    const double whole = std::round(value);
    if (whole >= 1 && whole <= kLargestStandardRate && std::fabs(value - whole) <= kStandardRateTolerance * value)
        return AVRational{static_cast<int>(whole), 1};
    // The NTSC family: 24000/1001, 30000/1001, 60000/1001, ...
    const double ntscWhole = std::round(value * 1.001);
    const double ntsc = ntscWhole * 1000.0 / 1001.0;
    if (ntscWhole >= 1 && ntscWhole <= kLargestStandardRate && std::fabs(value - ntsc) <= kStandardRateTolerance * value)
        return AVRational{static_cast<int>(ntscWhole) * 1000, 1001};
    return rate;
}

// Seconds the video stream says it lasts; NaN when it does not say.
double StatedVideoSeconds(const AVStream& stream) {
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0) return stream.duration * av_q2d(stream.time_base);
    // Matroska keeps it as a tag: "00:00:10.010000000".
    if (const AVDictionaryEntry* tag = av_dict_get(stream.metadata, "DURATION", nullptr, 0)) {
        std::int64_t microseconds = 0;
        if (av_parse_time(&microseconds, tag->value, 1) == 0 && microseconds > 0) return microseconds / 1e6;
    }
    return std::nan("");
}

std::int32_t CountVideoPackets(const InputFile& input) {
    InputFile pass(input.Path());
    AVFormatContext* context = pass.Context();
    const int video = pass.VideoStreamIndex();
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        if (static_cast<int>(i) != video) context->streams[i]->discard = AVDISCARD_ALL;
    }
    PacketPtr packet = NewPacket();
    std::int64_t count = 0;
    for (;;) {
        const int status = av_read_frame(context, packet.get());
        if (status == AVERROR_EOF) break;
        if (status < 0)
            Refuse(input.Path() + " is damaged or truncated: its video cannot be read past frame " +
                   std::to_string(count) + " (" + ErrorText(status) + ")");
        if (packet->stream_index == video) ++count;
        av_packet_unref(packet.get());
    }
    if (count > std::numeric_limits<std::int32_t>::max())
        Refuse(input.Path() + " has more frames than a frame number holds (" + std::to_string(count) + ")");
    return static_cast<std::int32_t>(count);
}

}  // namespace

InputFile::InputFile(const std::string& path) : path_(path) {
    AVFormatContext* context = nullptr;
    int status = avformat_open_input(&context, path.c_str(), nullptr, nullptr);
    if (status < 0) Refuse("cannot read " + path + ": " + ErrorText(status));
    context_.reset(context);
    status = avformat_find_stream_info(context, nullptr);
    if (status < 0) Refuse("cannot read " + path + ": " + ErrorText(status));
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        const AVMediaType type = stream->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO && videoStream_ < 0 && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            videoStream_ = static_cast<int>(i);
        if (type == AVMEDIA_TYPE_AUDIO) audioStreams_.push_back(static_cast<int>(i));
    }
    if (videoStream_ < 0) Refuse(path + " has no video stream: there are no frames to retime");
}

AVRational ExactFrameRate(const InputFile& input) {
    const AVStream& stream = *input.Stream(input.VideoStreamIndex());
    AVRational rate = stream.avg_frame_rate;
    // The guessed base rate and the average agree for a constant rate; where
    // they do not (fields counted as frames, a variable rate) the average is
    // the better guess, and the timestamps decide later.
    if (Valid(stream.r_frame_rate) && (!Valid(rate) || av_cmp_q(stream.r_frame_rate, rate) == 0))
        rate = stream.r_frame_rate;
    if (!Valid(rate)) Refuse("cannot tell the frame rate of " + input.Path() + "'s video");
    return SnapToStandardRate(rate);
}

VideoTiming MeasureVideo(const InputFile& input) {
    VideoTiming timing;
    timing.frameRate = ExactFrameRate(input);
    const AVStream& stream = *input.Stream(input.VideoStreamIndex());
    if (stream.nb_frames > 0 && stream.nb_frames <= std::numeric_limits<std::int32_t>::max()) {
        timing.frameCount = static_cast<std::int32_t>(stream.nb_frames);
        return timing;
    }
    timing.frameCount = CountVideoPackets(input);
    timing.counted = true;
    const double frameSeconds = av_q2d(av_inv_q(timing.frameRate));
    const double stated = StatedVideoSeconds(stream);
    if (std::isfinite(stated) && (timing.frameCount + 0.5) * frameSeconds < stated) {
        Refuse(input.Path() + " is truncated or damaged: its video stops after " +
               plan::Frames(timing.frameCount) + " (" + plan::Fixed(timing.frameCount * frameSeconds, 3) +
               " s), but the file says it lasts " + plan::Fixed(stated, 3) + " s (" +
               std::to_string(static_cast<long long>(std::llround(stated / frameSeconds))) + " frames)");
    }
    return timing;
}

}  // namespace velocitor::retime_tool
