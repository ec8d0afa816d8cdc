/*
 * Carries out a whole command, either writing the retimed file or printing its plan. A retime
 * measures the video, resolves one ramp for the picture and one per audio stream, and builds a
 * chain in which a shared packet source feeds the decoders, whose frames and samples go through
 * the encoders into one output file. Checks that can refuse the command come before the header is
 * written. The loop then advances picture and sound together, one output frame at a time, and the
 * output gets its name only after everything has been flushed.
 */
#include "retime_job.h"

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "audio_source.h"
#include "audio_track.h"
#include "failure.h"
#include "frame_blender.h"
#include "input_file.h"
#include "kept_pitch.h"
#include "number_text.h"
#include "output_file.h"
#include "packet_source.h"
#include "retimed_samples.h"
#include "ramp_for_file.h"
#include "ramp_plan.h"
#include "study_pass.h"
#include "text_report.h"
#include "video_encoder.h"
#include "velocitor/frontend/parameters.h"
#include "video_source.h"

namespace velocitor::retime_tool {

namespace {

// The input's audio streams the output keeps.
std::vector<int> ChosenAudioStreams(const InputFile& input, const std::optional<int>& only) {
    const std::vector<int>& all = input.AudioStreamIndices();
    if (!only) return all;
    if (*only >= static_cast<int>(all.size()))
        RefuseUsage("--audio-stream " + std::to_string(*only) + " names no audio stream: " + input.Path() + " has " +
                    (all.empty() ? std::string("none") : std::to_string(all.size()) + ", counted from 0"));
    // The option counts audio streams only, while the result is the index in the container: with
    // video at 0 and audio at 1 and 2, option 1 gives stream 2.
    return {all[static_cast<std::size_t>(*only)]};
}

int SampleRateOf(const InputFile& input, int stream) { return input.Stream(stream)->codecpar->sample_rate; }

// Refuses an OUTPUT that would overwrite INPUT or an existing file the
// user did not offer.
void CheckOutputPath(const RetimeCommand& command) {
    namespace fs = std::filesystem;
    std::error_code error;
    // The overload with an error code reports a missing file as a status instead of throwing, and
    // a missing file is the usual case.
    const fs::file_status status = fs::status(command.output, error);
    if (!fs::exists(status)) return;
    // Tested before the overwrite flag, so that --overwrite cannot make the input its own output.
    // Comparing the files themselves also catches a link or another spelling of the same path.
    if (fs::equivalent(command.input, command.output, error))
        RefuseUsage("INPUT and OUTPUT are the same file (" + command.output + "): write the retimed clip elsewhere");
    if (fs::is_directory(status)) Refuse("cannot write " + command.output + ": it is a folder");
    if (!command.overwrite) Refuse(command.output + " exists: give --overwrite to replace it");
}

std::string Summary(const RetimeCommand& command, const VideoTiming& timing, const Retiming& retiming,
                    const VideoEncoder& video, const std::vector<std::unique_ptr<AudioTrack>>& audio, double seconds) {
    // Both lengths use the same frame rate, because retiming changes the number of frames and not
    // their duration: 48 frames at 24 fps are 2.000 s on either side.
    const double frameSeconds = av_q2d(av_inv_q(timing.frameRate));
    const std::int32_t frames = retiming.OutputFrameCount();
    std::string text = "velocitor-retime: wrote " + command.output + ": " + plan::Frames(frames) + " (" +
                       plan::Fixed(frames * frameSeconds, 3) + " s) from " + plan::Frames(timing.frameCount) + " (" +
                       plan::Fixed(timing.frameCount * frameSeconds, 3) + " s), " + video.Codec().name;
    if (audio.empty()) {
        text += ", no audio";
    } else {
        // Names the codec of the first track only, whatever the number of tracks.
        text += ", " + std::to_string(audio.size()) + " audio stream" + (audio.size() == 1 ? "" : "s") + " (" +
                audio.front()->Codec().name + ")";
    }
    text += "; " + plan::Fixed(seconds, 1) + " s, " + plan::Fixed(seconds > 0 ? frames / seconds : 0.0, 1) + " fps";
    return text;
}

// Output frame n with blend_frames: the blend of its weighted source frames,
// or the one source frame that has all the weight.
void WriteBlendedFrame(const Retiming& retiming, std::int32_t n, VideoSource& video, VideoEncoder& encoder) {
    const BlendWeights weights = BlendWeightsOf(retiming.Curve(), n, retiming.SourceFrameCount());
    // A frame with all the weight goes out under its real source index, just as without blending.
    if (weights.PassThrough()) {
        const std::int32_t source = weights.frames[0].frame;
        encoder.Write(video.Frame(source), source, n);
        return;
    }
    // Only the first weights.count entries are filled; the rest stay null.
    std::array<const AVFrame*, kMaxBlendFrames> sources{};
    // The window holds every frame of the blend (BlendFramesToKeep), so
    // asking for the later ones leaves the earlier ones in place.
    for (std::size_t k = 0; k < weights.count; ++k) sources[k] = &video.Frame(weights.frames[k].frame);
    const FramePtr blended = BlendFrames(sources.data(), weights);
    // An index no source frame has: the encoder's converted copy of a
    // source frame is not this frame.
    encoder.Write(*blended, -1 - n, n);
}

}  // namespace

void RunRetime(const RetimeCommand& command, std::ostream& messages, Progress::Mode mode) {
    // Both path checks run before the input is opened, so a bad output name is refused without any
    // reading.
    CheckOutputPath(command);
    OutputFormatFor(command.output);  // a name without a container is a usage error, found first

    InputFile input(command.input);
    const bool keepPitch = command.audio == AudioMode::KeepPitch;
    // Checked early because the study pass opens the input again by its path, after this one has
    // already been read from.
    if (keepPitch && !input.CanBeReadAgain())
        Refuse("--audio keep-pitch reads INPUT twice, and " + command.input +
               " can be read only once (a pipe or a device): save it to a file first, or choose another --audio mode");
    const VideoTiming timing = MeasureVideo(input);
    const std::vector<int> audioStreams = ChosenAudioStreams(input, command.audioStream);

    // The frames follow the ramp of the clip with the first kept audio
    // stream; each audio stream follows the ramp resolved for its own rate.
    const int firstRate = audioStreams.empty() ? 0 : SampleRateOf(input, audioStreams.front());
    const Retiming videoRamp = ResolveCallForClip(DescribeClip(timing, firstRate), command.arguments, command.chain);
    // Filled completely before any element is handed out below, since growing the vector later
    // would move the ramps that the sample producers were given. Index i means the same stream
    // here, in audioSources, trackSamples and audioTracks.
    std::vector<Retiming> audioRamps;
    for (int stream : audioStreams)
        audioRamps.push_back(
            ResolveCallForClip(DescribeClip(timing, SampleRateOf(input, stream)), command.arguments, command.chain));
    // Computed before the output file is created, because both functions refuse a ramp that steps
    // back too far.
    const std::size_t keep = videoRamp.BlendFrames() ? BlendFramesToKeep(videoRamp) : FramesToKeep(videoRamp);

    std::vector<int> streams{input.VideoStreamIndex()};
    streams.insert(streams.end(), audioStreams.begin(), audioStreams.end());
    // Shared by the video source and every audio source, so the file is read once for all of them
    // and packets one stream passes over wait for the others.
    PacketSource packets(input.Context(), streams);
    VideoSource video(input, packets, timing, keep);
    std::vector<std::unique_ptr<AudioSource>> audioSources;
    // Picked samples copy the host's silence, as the plugin's do.
    const AudioSource::Silence silence = command.audio == AudioMode::Pick || command.audio == AudioMode::Sync
                                             ? AudioSource::Silence::HostBytes
                                             : AudioSource::Silence::True;
    for (int stream : audioStreams)
        audioSources.push_back(std::make_unique<AudioSource>(input, packets, stream, silence));

    // The pixel format is known only once the decoder is open, yet a refusal here still comes
    // before the temporary file exists.
    if (videoRamp.BlendFrames()) {
        if (const auto why = WhyNotBlendable(video.Decoder().pix_fmt)) Refuse(*why);
    }
    OutputFile output(command.output);
    VideoEncoder videoEncoder(output, video.Decoder(), video.Stream(), timing.frameRate, command.encoding);
    const std::int32_t outputFrames = videoRamp.OutputFrameCount();
    std::vector<std::unique_ptr<TrackSamples>> trackSamples;
    std::vector<KeptPitchSamples*> stretches;
    std::vector<std::unique_ptr<AudioTrack>> audioTracks;
    for (std::size_t i = 0; i < audioSources.size(); ++i) {
        AudioSource& source = *audioSources[i];
        // Uses the same conversion as the loop's WriteUntil calls, so the target after the last
        // output frame equals this length exactly.
        const std::int64_t length = AudioSamplesFromFrames(outputFrames, source.SampleRate(), timing.frameRate);
        if (keepPitch) {
            auto stretch =
                std::make_unique<KeptPitchSamples>(source, audioRamps[i].SyncedAudio(), outputFrames, length);
            // A plain pointer for the study pass, taken before the move; trackSamples owns the
            // object and must outlive its use.
            stretches.push_back(stretch.get());
            trackSamples.push_back(std::move(stretch));
        } else {
            trackSamples.push_back(std::make_unique<RetimedSamples>(source, audioRamps[i]));
        }
        audioTracks.push_back(
            std::make_unique<AudioTrack>(output, source, *trackSamples.back(), length, command.encoding));
    }
    // Every refusal has had its chance: the first of the two passes.
    if (!stretches.empty()) StudyInput(command.input, audioStreams, stretches);
    // The header fixes the set of streams, so this waits until the video encoder and all audio
    // tracks exist.
    output.Begin();

    // The clock starts here, so the time and speed in the summary leave out the study pass of
    // keep-pitch.
    Progress progress(messages, mode, outputFrames, av_q2d(av_inv_q(timing.frameRate)));
    try {
        for (std::int32_t n = 0; n < outputFrames; ++n) {
            if (videoRamp.BlendFrames()) {
                WriteBlendedFrame(videoRamp, n, video, videoEncoder);
            } else {
                // Frames are asked for in output order, the order for which the window size was
                // computed; another order could ask for a frame already dropped.
                const std::int32_t source = ShownSourceFrame(videoRamp, n);
                videoEncoder.Write(video.Frame(source), source, n);
            }
            // Sound up to the end of this frame, so that the container
            // interleaves as it goes instead of holding one stream back.
            for (std::size_t i = 0; i < audioTracks.size(); ++i)
                audioTracks[i]->WriteUntil(AudioSamplesFromFrames(n + 1, audioSources[i]->SampleRate(), timing.frameRate));
            progress.Update(n + 1);
        }
        // Encoders may hold packets back, so video and audio are finished before Commit writes the
        // trailer, after which no packet can follow.
        videoEncoder.Finish();
        for (auto& track : audioTracks) track->Finish();
        // Comes before Commit, so that an exception from here still leaves the output's name
        // untouched.
        video.ReadToEnd();
        output.Commit();
    } catch (...) {
        // Blanks the progress line so that the error message printed further up starts on an empty
        // one, then passes the exception on unchanged.
        progress.Abandon();
        throw;
    }
    progress.Finish(Summary(command, timing, videoRamp, videoEncoder, audioTracks, progress.Elapsed()));
}

void RunPlan(const RetimeCommand& command, std::ostream& out) {
    InputFile input(command.input);
    const VideoTiming timing = MeasureVideo(input);
    const std::vector<int> audioStreams = ChosenAudioStreams(input, command.audioStream);
    // The same choice of rate as for the picture's ramp in RunRetime, so that the plan describes
    // the frames a real run would write. A clip without audio resolves with rate 0.
    const int rate = audioStreams.empty() ? 0 : SampleRateOf(input, audioStreams.front());
    plan::RampPlan rampPlan;
    try {
        // A refused call surfaces as std::invalid_argument and becomes the same kind of refusal as
        // in a retime, before anything is printed.
        rampPlan = command.chain ? plan::MakeChainPlan(DescribeClip(timing, rate), *command.chain)
                                 : plan::MakeRampPlan(DescribeClip(timing, rate), command.arguments);
    } catch (const std::invalid_argument& refused) {
        Refuse(RefusalMessage(refused.what()));
    }
    plan::WriteTextReport(rampPlan, out);
}

}  // namespace velocitor::retime_tool
