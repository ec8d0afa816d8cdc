// The container being written: its format chosen from the output's name,
// its streams added by the encoders, its packets interleaved, all of it in a
// temporary file that becomes the output only once the trailer is written.
#ifndef VELOCITOR_RETIME_TOOL_OUTPUT_FILE_H
#define VELOCITOR_RETIME_TOOL_OUTPUT_FILE_H

#include <memory>
#include <string>

#include "libav.h"
#include "temporary_output.h"

namespace velocitor::retime_tool {

// The container format the name asks for (".mkv": Matroska). Refuses a name
// without a known extension (exit status 2).
const AVOutputFormat* OutputFormatFor(const std::string& path);

class OutputFile {
public:
    // Creates the temporary file beside `path`; nothing is written under
    // `path` itself until Commit.
    explicit OutputFile(const std::string& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& Path() const { return path_; }
    const AVOutputFormat* Format() const { return context_->oformat; }

    // A stream for the opened encoder, with its parameters; before Begin.
    AVStream* AddStream(const AVCodecContext& encoder);

    // Writes the header, once every stream is added.
    void Begin();

    // Writes one encoded packet of `stream`, whose timestamps count in
    // `encoderTimeBase`. The container interleaves the streams.
    void Write(AVPacket* packet, AVRational encoderTimeBase, AVStream* stream);

    // Writes the trailer, closes the file and renames it onto the output.
    void Commit();

private:
    [[noreturn]] void RefuseWrite(const std::string& what, int error) const;

    std::string path_;
    TemporaryOutput temporary_;
    AVFormatContext* context_ = nullptr;
    bool open_ = false;
};

}  // namespace velocitor::retime_tool

#endif  // VELOCITOR_RETIME_TOOL_OUTPUT_FILE_H
