/*
 * Muxes encoded packets into a temporary file and gives it the output's name only at the very end.
 * The calls go in one order: construct, AddStream for every encoder, Begin, Write for each packet,
 * Commit. Leaving at any earlier point, by exception or not, runs the destructor and never reaches
 * the rename.
 */
#include "output_file.h"

#include <new>

#include "failure.h"

namespace velocitor::retime_tool {

const AVOutputFormat* OutputFormatFor(const std::string& path) {
    const AVOutputFormat* format = av_guess_format(nullptr, path.c_str(), nullptr);
    if (!format)
        RefuseUsage("cannot tell which kind of file to write from the name " + path +
                    ": give it an extension such as .mkv, .mp4 or .mov");
    return format;
}

OutputFile::OutputFile(const std::string& path) : path_(path), temporary_(path) {
    const AVOutputFormat* format = OutputFormatFor(path);
    // The temporary name has no extension of its own: the format is named.
    const int status = avformat_alloc_output_context2(&context_, format, nullptr, temporary_.Path().c_str());
    if (status < 0 || !context_) throw std::bad_alloc();
}

OutputFile::~OutputFile() {
    // open_ is set only between a successful avio_open and Commit's close, so a file that was
    // never opened is not closed here.
    if (open_) avio_closep(&context_->pb);
    avformat_free_context(context_);
}

AVStream* OutputFile::AddStream(const AVCodecContext& encoder) {
    AVStream* stream = avformat_new_stream(context_, nullptr);
    if (!stream) throw std::bad_alloc();
    const int status = avcodec_parameters_from_context(stream->codecpar, &encoder);
    if (status < 0) throw std::bad_alloc();
    // Only a wish: avformat_write_header may choose another time base, which is why Write rescales
    // to stream->time_base and not to the encoder's.
    stream->time_base = encoder.time_base;
    if (encoder.codec_type == AVMEDIA_TYPE_VIDEO) {
        stream->avg_frame_rate = encoder.framerate;
        stream->sample_aspect_ratio = encoder.sample_aspect_ratio;
    }
    return stream;
}

void OutputFile::Begin() {
    int status = avio_open(&context_->pb, temporary_.Path().c_str(), AVIO_FLAG_WRITE);
    if (status < 0) RefuseWrite("cannot open it for writing", status);
    open_ = true;
    status = avformat_write_header(context_, nullptr);
    if (status < 0) RefuseWrite("the header cannot be written", status);
}

void OutputFile::Write(AVPacket* packet, AVRational encoderTimeBase, AVStream* stream) {
    av_packet_rescale_ts(packet, encoderTimeBase, stream->time_base);
    packet->stream_index = stream->index;
    // Takes over the packet's data reference and leaves the packet blank, so the caller can fill
    // it again but must not read it.
    const int status = av_interleaved_write_frame(context_, packet);
    if (status < 0) RefuseWrite("writing failed", status);
}

void OutputFile::Commit() {
    int status = av_write_trailer(context_);
    if (status < 0) RefuseWrite("the trailer cannot be written", status);
    // Cleared before the close, so that the destructor does not close again when a failed close
    // leaves through RefuseWrite.
    open_ = false;
    status = avio_closep(&context_->pb);
    if (status < 0) RefuseWrite("closing it failed", status);
    temporary_.Commit();
}

void OutputFile::RefuseWrite(const std::string& what, int error) const {
    Refuse("cannot write " + path_ + ": " + what + " (" + ErrorText(error) + ")");
}

}  // namespace velocitor::retime_tool
