// The file being retimed: opened for reading, its streams found, and the
// facts the ramp needs about its video (exact frame rate, frame count).
#ifndef VELOCITOR_RETIME_TOOL_INPUT_FILE_H
#define VELOCITOR_RETIME_TOOL_INPUT_FILE_H

#include <cstdint>
#include <string>
#include <vector>

#include "libav.h"

namespace velocitor::retime_tool {

class InputFile {
public:
    // Opens `path` and reads its stream information. Refuses (exit status
    // 1) a file that cannot be read or has no video stream.
    explicit InputFile(const std::string& path);

    const std::string& Path() const { return path_; }
    AVFormatContext* Context() const { return context_.get(); }
    AVStream* Stream(int index) const { return context_->streams[index]; }
    // The first video stream that is not a cover picture.
    int VideoStreamIndex() const { return videoStream_; }
    // Every audio stream, in the order of the file.
    const std::vector<int>& AudioStreamIndices() const { return audioStreams_; }
    // Whether the file can be opened again and read from its start with
    // the same result: false for a pipe, a terminal or a device, which are
    // read as they come.
    bool CanBeReadAgain() const;

private:
    std::string path_;
    InputFormatPtr context_;
    int videoStream_ = -1;
    std::vector<int> audioStreams_;
};

struct VideoTiming {
    AVRational frameRate{0, 1};  // frames per second, exact: 30000/1001, not 29.97
    std::int32_t frameCount = 0;
    bool counted = false;  // true when the frames were counted by reading the file
};

// A frame may sit this many frame durations from where a constant rate puts
// it before the rate counts as variable.
inline constexpr double kTimestampTolerance = 0.5;
inline constexpr char kConstantRateAdvice[] =
    "; velocitor-retime needs a constant frame rate, so convert the file to one first";

// The frame rate the video plays at: the container's rate, taken as the
// standard rate it stands for when it is one written with too few digits
// (a Matroska file keeps 60000/1001 as 19001/317). Refuses a video without
// a frame rate.
AVRational ExactFrameRate(const InputFile& input);

// The video's frame rate and frame count. Where the container does not list
// the count, the file is read through once (packets only) to count them;
// then a file whose frames do not span what the count takes at the rate is
// refused as having a variable rate, and one whose video ends before the
// duration its header states as truncated.
VideoTiming MeasureVideo(const InputFile& input);

}  // namespace velocitor::retime_tool

#endif  // VELOCITOR_RETIME_TOOL_INPUT_FILE_H
