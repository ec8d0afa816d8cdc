#include "input_file.h"

#include <cmath>
#include <limits>

#include "failure.h"
#include "number_text.h"
#include "rate_text.h"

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

// How long the header says the video lasts: its length, or (Matroska's
// DURATION tag) the time its last frame ends, counted from the file's start.
struct StatedDuration {
    double seconds = std::nan("");
    bool endTime = false;
};

StatedDuration StatedVideoDuration(const AVStream& stream) {
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
        return {stream.duration * av_q2d(stream.time_base), false};
    if (const AVDictionaryEntry* tag = av_dict_get(stream.metadata, "DURATION", nullptr, 0)) {
        std::int64_t microseconds = 0;
        if (av_parse_time(&microseconds, tag->value, 1) == 0 && microseconds > 0) return {microseconds / 1e6, true};
    }
    return {};
}

// What one read through the video's packets finds.
struct PacketCount {
    std::int64_t count = 0;
    // Earliest and latest presentation time, in the stream's time base.
    std::int64_t earliest = AV_NOPTS_VALUE;
    std::int64_t latest = AV_NOPTS_VALUE;
};

PacketCount CountVideoPackets(const InputFile& input) {
    InputFile pass(input.Path());
    AVFormatContext* context = pass.Context();
    const int video = pass.VideoStreamIndex();
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        if (static_cast<int>(i) != video) context->streams[i]->discard = AVDISCARD_ALL;
    }
    PacketPtr packet = NewPacket();
    PacketCount counted;
    for (;;) {
        const int status = av_read_frame(context, packet.get());
        if (status == AVERROR_EOF) break;
        if (status < 0)
            Refuse(input.Path() + " is damaged or truncated: its video cannot be read past frame " +
                   std::to_string(counted.count) + " (" + ErrorText(status) + ")");
        if (packet->stream_index == video) {
            ++counted.count;
            const std::int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (time != AV_NOPTS_VALUE) {
                if (counted.earliest == AV_NOPTS_VALUE || time < counted.earliest) counted.earliest = time;
                if (counted.latest == AV_NOPTS_VALUE || time > counted.latest) counted.latest = time;
            }
        }
        av_packet_unref(packet.get());
    }
    if (counted.count > std::numeric_limits<std::int32_t>::max())
        Refuse(input.Path() + " has more frames than a frame number holds (" + std::to_string(counted.count) + ")");
    return counted;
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

bool InputFile::CanBeReadAgain() const {
    return context_->pb != nullptr && (context_->pb->seekable & AVIO_SEEKABLE_NORMAL) != 0;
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
    const PacketCount counted = CountVideoPackets(input);
    timing.frameCount = static_cast<std::int32_t>(counted.count);
    timing.counted = true;
    const double frameSeconds = av_q2d(av_inv_q(timing.frameRate));
    // The frames at a constant rate span one frame less than they last.
    if (counted.earliest != AV_NOPTS_VALUE && timing.frameCount > 1) {
        const double span = static_cast<double>(counted.latest - counted.earliest) * av_q2d(stream.time_base);
        const double constant = (timing.frameCount - 1) * frameSeconds;
        if (std::fabs(span - constant) > kTimestampTolerance * frameSeconds)
            Refuse(input.Path() + " has a variable frame rate: its " + plan::Frames(timing.frameCount) + " span " +
                   plan::Fixed(span, 3) + " s from the first to the last, where " + RateText(timing.frameRate) +
                   " takes " + plan::Fixed(constant, 3) + " s, " + plan::Fixed(std::fabs(span - constant) * 1000.0, 1) +
                   " ms (" + plan::Fixed(std::fabs(span - constant) / frameSeconds, 2) + " frames) " +
                   (span > constant ? "more" : "less") + kConstantRateAdvice);
    }
    const StatedDuration stated = StatedVideoDuration(stream);
    if (std::isfinite(stated.seconds)) {
        // What the frames found last, in the header's terms.
        double found = timing.frameCount * frameSeconds;
        if (stated.endTime && counted.latest != AV_NOPTS_VALUE)
            found = counted.latest * av_q2d(stream.time_base) + frameSeconds;
        if (found + kTimestampTolerance * frameSeconds < stated.seconds) {
            const double missing = (stated.seconds - found) / frameSeconds;
            Refuse(input.Path() + " is truncated or damaged: its video stops after " +
                   plan::Frames(timing.frameCount) + " (" + plan::Fixed(timing.frameCount * frameSeconds, 3) +
                   " s), but the file says it lasts " + std::to_string(std::llround(missing)) +
                   " frames longer (until " + plan::Fixed(stated.seconds, 3) + " s)");
        }
    }
    return timing;
}

}  // namespace velocitor::retime_tool
