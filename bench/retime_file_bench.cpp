// velocitor-retime on real files: the frames per second of a 1080p H.264
// retime against a plain decode-and-encode of as many output frames, the
// retimed audio against decoding the audio alone, and the peak memory of a
// long clip against a short one, each ratio from one run. The clips are made
// once by the ffmpeg program and kept in the system's temporary folder.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "audio_source.h"
#include "figures.h"
#include "input_file.h"
#include "libav.h"
#include "packet_source.h"
#include "ramp_for_file.h"
#include "retime_job.h"
#include "velocitor/frontend/audio_remap.h"

extern char** environ;

namespace velocitor::bench {
namespace {

using retime_tool::NewFrame;
using retime_tool::NewPacket;

constexpr char kFfmpeg[] = VELOCITOR_FFMPEG_PATH;
constexpr char kRetime[] = VELOCITOR_RETIME_PATH;

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Processor seconds this process has used, on all its threads. The codecs
// run many threads; on a shared, busy machine their wall-clock time mostly
// measures the neighbours, their processor time the work.
double CpuNow() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The peak resident memory of process `pid` so far, in KiB (0 once it has
// gone). Read from its own memory's high-water mark: the rusage of a
// spawned child also counts the memory of the parent it was cloned from.
long PeakKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

// Runs `program` with `arguments`; its exit status and its peak resident
// memory in KiB, sampled while it runs.
std::pair<int, long> Run(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + program);
    int status = 0;
    long peak = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        peak = std::max(peak, PeakKib(pid));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), peak};
}

std::string Folder() {
    const auto folder = std::filesystem::temp_directory_path() / "velocitor-retime-bench";
    std::filesystem::create_directories(folder);
    return folder.string();
}

// The clip `name`, made with ffmpeg `arguments` when it is not there yet.
std::string Clip(const std::string& name, std::vector<std::string> arguments) {
    const std::string path = Folder() + "/" + name;
    if (std::filesystem::exists(path)) return path;
    const std::string part = Folder() + "/part-" + name;
    arguments.insert(arguments.begin(), {"-v", "error", "-y"});
    arguments.push_back(part);
    if (Run(kFfmpeg, arguments).first != 0) throw std::runtime_error("ffmpeg cannot make " + name);
    std::filesystem::rename(part, path);
    return path;
}

// 10 seconds of 1080p at 24 fps, H.264 as a camera or editor writes it, with
// 48 kHz stereo AAC.
std::string HdClip() {
    return Clip("hd1080-10s.mp4", {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=24:duration=10", "-f",
                                   "lavfi", "-i", "sine=r=48000:d=10", "-ac", "2", "-c:v", "libx264", "-preset",
                                   "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac"});
}

// `minutes` of small video at 24 fps with 48 kHz stereo AAC.
std::string LongClip(int minutes) {
    const std::string seconds = std::to_string(minutes * 60);
    return Clip("small-" + std::to_string(minutes) + "min.mkv",
                {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=24:duration=" + seconds, "-f", "lavfi", "-i",
                 "sine=r=48000:d=" + seconds, "-ac", "2", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"});
}

retime_tool::RetimeCommand TypicalRetime(const std::string& input, const std::string& output) {
    retime_tool::RetimeCommand command;
    command.input = input;
    command.output = output;
    command.overwrite = true;
    command.arguments.firstFrame = 48;
    command.arguments.lastFrame = 191;
    command.arguments.fullMultiplier = 2;
    command.arguments.upSeconds = 1;
    command.arguments.downSeconds = 1;
    command.arguments.syncAudio = true;
    return command;
}

// The baseline: the first `frames` video frames and `samples` audio samples
// of `input` decoded and encoded as the tool encodes them (libx264 and AAC
// with their defaults, as many threads as they like) into an MP4, with no
// ramp in between.
class PlainTranscode {
public:
    PlainTranscode(const std::string& input, const std::string& output, int frames, std::int64_t samples)
        : input_(input), frames_(frames), samples_(samples) {
        video_ = input_.VideoStreamIndex();
        audio_ = input_.AudioStreamIndices().at(0);
        videoDecoder_ = OpenDecoder(video_);
        audioDecoder_ = OpenDecoder(audio_);
        avformat_alloc_output_context2(&output_, nullptr, nullptr, output.c_str());

        const AVCodecContext& v = *videoDecoder_;
        videoEncoder_ = retime_tool::NewCodecContext(avcodec_find_encoder_by_name("libx264"));
        videoEncoder_->width = v.width;
        videoEncoder_->height = v.height;
        videoEncoder_->pix_fmt = v.pix_fmt;
        videoEncoder_->time_base = av_inv_q(input_.Stream(video_)->avg_frame_rate);
        videoEncoder_->framerate = input_.Stream(video_)->avg_frame_rate;
        videoEncoder_->thread_count = 0;
        videoEncoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        Open(*videoEncoder_);
        videoStream_ = AddStream(*videoEncoder_);

        const AVCodecContext& a = *audioDecoder_;
        audioEncoder_ = retime_tool::NewCodecContext(avcodec_find_encoder(AV_CODEC_ID_AAC));
        audioEncoder_->sample_rate = a.sample_rate;
        audioEncoder_->sample_fmt = a.sample_fmt;  // the AAC decoder's fltp, the encoder's too
        av_channel_layout_copy(&audioEncoder_->ch_layout, &a.ch_layout);
        audioEncoder_->time_base = AVRational{1, a.sample_rate};
        audioEncoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        Open(*audioEncoder_);
        audioStream_ = AddStream(*audioEncoder_);

        avio_open(&output_->pb, output.c_str(), AVIO_FLAG_WRITE);
        if (avformat_write_header(output_, nullptr) < 0) throw std::runtime_error("cannot write " + output);
    }
    ~PlainTranscode() {
        avio_closep(&output_->pb);
        avformat_free_context(output_);
    }

    void Run() {
        retime_tool::PacketPtr packet = NewPacket();
        retime_tool::FramePtr frame = NewFrame();
        AVFormatContext* in = input_.Context();
        while ((framesDone_ < frames_ || samplesDone_ < samples_) && av_read_frame(in, packet.get()) >= 0) {
            if (packet->stream_index == video_ && framesDone_ < frames_) {
                avcodec_send_packet(videoDecoder_.get(), packet.get());
                while (framesDone_ < frames_ && avcodec_receive_frame(videoDecoder_.get(), frame.get()) == 0) {
                    frame->pts = framesDone_++;
                    frame->pict_type = AV_PICTURE_TYPE_NONE;
                    Encode(*videoEncoder_, frame.get(), videoStream_);
                    av_frame_unref(frame.get());
                }
            } else if (packet->stream_index == audio_ && samplesDone_ < samples_) {
                avcodec_send_packet(audioDecoder_.get(), packet.get());
                while (samplesDone_ < samples_ && avcodec_receive_frame(audioDecoder_.get(), frame.get()) == 0) {
                    frame->nb_samples = static_cast<int>(std::min<std::int64_t>(frame->nb_samples, samples_ - samplesDone_));
                    frame->pts = samplesDone_;
                    samplesDone_ += frame->nb_samples;
                    Encode(*audioEncoder_, frame.get(), audioStream_);
                    av_frame_unref(frame.get());
                }
            }
            av_packet_unref(packet.get());
        }
        // The decoder still holds the last frames when the file ends first.
        avcodec_send_packet(videoDecoder_.get(), nullptr);
        while (framesDone_ < frames_ && avcodec_receive_frame(videoDecoder_.get(), frame.get()) == 0) {
            frame->pts = framesDone_++;
            frame->pict_type = AV_PICTURE_TYPE_NONE;
            Encode(*videoEncoder_, frame.get(), videoStream_);
            av_frame_unref(frame.get());
        }
        Encode(*videoEncoder_, nullptr, videoStream_);
        Encode(*audioEncoder_, nullptr, audioStream_);
        av_write_trailer(output_);
    }

    int FramesDone() const { return framesDone_; }

private:
    retime_tool::CodecContextPtr OpenDecoder(int stream) {
        const AVCodecParameters* parameters = input_.Stream(stream)->codecpar;
        retime_tool::CodecContextPtr decoder =
            retime_tool::NewCodecContext(avcodec_find_decoder(parameters->codec_id));
        avcodec_parameters_to_context(decoder.get(), parameters);
        decoder->pkt_timebase = input_.Stream(stream)->time_base;
        decoder->thread_count = 0;
        Open(*decoder);
        return decoder;
    }
    static void Open(AVCodecContext& context) {
        if (avcodec_open2(&context, context.codec, nullptr) < 0) throw std::runtime_error("a codec does not open");
    }
    AVStream* AddStream(const AVCodecContext& encoder) {
        AVStream* stream = avformat_new_stream(output_, nullptr);
        avcodec_parameters_from_context(stream->codecpar, &encoder);
        stream->time_base = encoder.time_base;
        return stream;
    }
    void Encode(AVCodecContext& encoder, const AVFrame* frame, AVStream* stream) {
        avcodec_send_frame(&encoder, frame);
        retime_tool::PacketPtr packet = NewPacket();
        while (avcodec_receive_packet(&encoder, packet.get()) == 0) {
            av_packet_rescale_ts(packet.get(), encoder.time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(output_, packet.get());
        }
    }

    retime_tool::InputFile input_;
    int frames_;
    std::int64_t samples_;
    int video_ = -1;
    int audio_ = -1;
    retime_tool::CodecContextPtr videoDecoder_;
    retime_tool::CodecContextPtr audioDecoder_;
    retime_tool::CodecContextPtr videoEncoder_;
    retime_tool::CodecContextPtr audioEncoder_;
    AVFormatContext* output_ = nullptr;
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
    int framesDone_ = 0;
    std::int64_t samplesDone_ = 0;
};

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

// The typical request on the 1080p clip (180 of its 240 frames shown, 7.5 s
// of sound), timed against the plain transcode of 180 frames and 7.5 s in
// the same iteration.
void RetimeHd1080(benchmark::State& state) {
    const std::string input = HdClip();
    const std::string retimed = Folder() + "/hd1080-retimed.mp4";
    const std::string plain = Folder() + "/hd1080-plain.mp4";
    NullBuffer nothing;
    std::ostream quiet(&nothing);
    int frames = 0;
    for (auto _ : state) {
        const double start = Now();
        const double cpuStart = CpuNow();
        retime_tool::RunRetime(TypicalRetime(input, retimed), quiet, retime_tool::Progress::Mode::Silent);
        const double retimeSeconds = Now() - start;
        const double retimeCpu = CpuNow() - cpuStart;

        const double plainStart = Now();
        const double plainCpuStart = CpuNow();
        PlainTranscode transcode(input, plain, 180, 360000);
        transcode.Run();
        const double plainSeconds = Now() - plainStart;
        const double plainCpu = CpuNow() - plainCpuStart;
        frames = transcode.FramesDone();
        if (frames != 180) state.SkipWithError("the plain transcode did not get 180 frames");

        state.SetIterationTime(retimeSeconds);
        RecordFigure("retime.hd1080.retime_over_plain", retimeSeconds / plainSeconds);
        RecordFigure("retime.hd1080.retime_over_plain_cpu", retimeCpu / plainCpu);
        RecordFigure("retime.hd1080.retime_cpu_seconds", retimeCpu);
        RecordFigure("retime.hd1080.plain_cpu_seconds", plainCpu);
        RecordFigure("retime.hd1080.retime_fps", 180 / retimeSeconds);
        RecordFigure("retime.hd1080.plain_fps", 180 / plainSeconds);
    }
    state.counters["output_fps"] = benchmark::Counter(180.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(RetimeHd1080)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(5);

// Reads the whole of `source` in one-second requests, as decoding alone does.
std::int64_t DecodeAll(retime_tool::AudioSource& source, std::int64_t samples, std::vector<std::uint8_t>& buffer) {
    const std::int64_t step = source.SampleRate();
    buffer.resize(static_cast<std::size_t>(step * source.BytesPerSample()));
    for (std::int64_t at = 0; at < samples; at += step) source.Read(buffer.data(), at, std::min(step, samples - at));
    return samples;
}

// The retimed sound of a 10-minute clip, ramped to double speed from 2:00 to
// 8:00 with sync_audio=true, produced frame by frame as the tool produces it
// (decoding and picking, no encoding), against decoding all of the clip's
// audio.
void RetimeAudio(benchmark::State& state) {
    const std::string input = LongClip(10);
    std::vector<std::uint8_t> buffer;
    for (auto _ : state) {
        double decodeSeconds = 0;
        {
            retime_tool::InputFile file(input);
            const retime_tool::VideoTiming timing = retime_tool::MeasureVideo(file);
            const int stream = file.AudioStreamIndices().at(0);
            retime_tool::PacketSource packets(file.Context(), {stream});
            retime_tool::AudioSource source(file, packets, stream, retime_tool::AudioSource::Silence::HostBytes);
            const std::int64_t samples =
                retime_tool::AudioSamplesFromFrames(timing.frameCount, source.SampleRate(), timing.frameRate);
            const double start = Now();
            DecodeAll(source, samples, buffer);
            decodeSeconds = Now() - start;
        }
        double remapSeconds = 0;
        {
            retime_tool::InputFile file(input);
            const retime_tool::VideoTiming timing = retime_tool::MeasureVideo(file);
            const int stream = file.AudioStreamIndices().at(0);
            retime_tool::PacketSource packets(file.Context(), {stream});
            retime_tool::AudioSource source(file, packets, stream, retime_tool::AudioSource::Silence::HostBytes);
            ScriptArguments arguments;
            arguments.firstFrame = 2 * 60 * 24;
            arguments.lastFrame = 8 * 60 * 24;
            arguments.fullMultiplier = 2;
            arguments.upSeconds = 1;
            arguments.downSeconds = 1;
            arguments.syncAudio = true;
            const ResolvedRamp ramp = retime_tool::ResolveForClip(
                retime_tool::DescribeClip(timing, source.SampleRate()), arguments);
            const int bytesPerSample = source.BytesPerSample();
            const AudioSourceReader read = [&source](void* b, std::int64_t s, std::int64_t n) { source.Read(b, s, n); };
            const double start = Now();
            std::int64_t done = 0;
            for (std::int32_t n = 1; n <= ramp.core.outputFrameCount; ++n) {
                const std::int64_t until =
                    retime_tool::AudioSamplesFromFrames(n, source.SampleRate(), timing.frameRate);
                buffer.resize(static_cast<std::size_t>((until - done) * bytesPerSample));
                RemapAudio(ramp, bytesPerSample, buffer.data(), done, until - done, read);
                done = until;
            }
            remapSeconds = Now() - start;
        }
        state.SetIterationTime(remapSeconds);
        RecordFigure("retime.audio.remap_over_decode", remapSeconds / decodeSeconds);
    }
}
BENCHMARK(RetimeAudio)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// Peak resident memory of the velocitor-retime program on a 10-minute clip
// and on a 1-minute one, every default, lossless output. Most of it is the
// codecs' own frame buffers, one set per thread; what the tool adds (the
// window of decoded frames, up to two seconds of sound, the packets queued
// between the streams) must not grow with the clip.
void RetimeMemory(benchmark::State& state) {
    const std::string shortClip = LongClip(1);
    const std::string longClip = LongClip(10);
    auto peak = [](const std::string& input) {
        const std::string output = Folder() + "/memory-out.mkv";
        const auto [status, kib] = Run(kRetime, {input, output, "--overwrite", "--quiet", "--video-codec", "ffv1",
                                                 "--audio-codec", "pcm_s16le"});
        if (status != 0) throw std::runtime_error("velocitor-retime failed on " + input);
        return static_cast<double>(kib);
    };
    for (auto _ : state) {
        const double start = Now();
        const double shortPeak = peak(shortClip);
        const double longPeak = peak(longClip);
        state.SetIterationTime(Now() - start);
        RecordFigure("retime.memory.long_over_short", longPeak / shortPeak);
        RecordFigure("retime.memory.long_peak_mib", longPeak / 1024);
        RecordFigure("retime.memory.short_peak_mib", shortPeak / 1024);
    }
}
BENCHMARK(RetimeMemory)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(2);

}  // namespace
}  // namespace velocitor::bench
