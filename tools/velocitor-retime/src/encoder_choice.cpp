/*
 * Picks the libavcodec encoder for the video and for the audio of the output. A name from the user
 * goes through NamedEncoder, which refuses at the first mismatch. Without a name, candidates are
 * tried in order of preference and Usable quietly drops those that do not fit; ContainerDefault is
 * the last and refuses if it fails too. Refusals throw, so the returned pointer is never null.
 */
#include "encoder_choice.h"

#include "failure.h"

namespace velocitor::retime_tool {

namespace {

// avformat_query_codec answers 1 for yes, 0 for no and a negative number
// when the format does not say; only a no rules a codec out.
bool ContainerTakes(const AVOutputFormat& container, AVCodecID codec) {
    return avformat_query_codec(&container, codec, FF_COMPLIANCE_NORMAL) != 0;
}

// Takes null, so a failed lookup can be passed straight in. Experimental encoders are ruled out as
// defaults only: NamedEncoder does not test that flag.
bool Usable(const AVCodec* encoder, const AVOutputFormat& container) {
    return encoder && !(encoder->capabilities & AV_CODEC_CAP_EXPERIMENTAL) && ContainerTakes(container, encoder->id);
}

const AVCodec* NamedEncoder(const AVOutputFormat& container, const std::string& name, AVMediaType type) {
    const std::string kind = av_get_media_type_string(type);
    const AVCodec* encoder = avcodec_find_encoder_by_name(name.c_str());
    if (!encoder) Refuse("this libavcodec has no encoder named " + name + " (ffmpeg -encoders lists those it has)");
    // Tested before the container, so asking for aac as the video encoder is reported as the wrong
    // kind, not as a container problem.
    if (encoder->type != type)
        RefuseUsage("the encoder " + name + " encodes " + av_get_media_type_string(encoder->type) + ", not " + kind);
    if (!ContainerTakes(container, encoder->id))
        RefuseUsage("a " + std::string(container.name) + " file cannot hold " + avcodec_get_name(encoder->id) + " " +
                    kind + " (from the encoder " + name + "): choose another encoder or another output extension");
    return encoder;
}

const AVCodec* ContainerDefault(const AVOutputFormat& container, AVCodecID codec, const char* kind) {
    // A container without a default codec of this kind gives null here, which Usable turns into
    // the refusal below.
    const AVCodec* encoder = codec == AV_CODEC_ID_NONE ? nullptr : avcodec_find_encoder(codec);
    if (!Usable(encoder, container))
        Refuse("this libavcodec has no " + std::string(kind) + " encoder for a " + container.name +
               " file: name one with --" + kind + "-codec");
    return encoder;
}

}  // namespace

const AVCodec* ChooseVideoEncoder(const AVOutputFormat& container, const std::optional<std::string>& name) {
    if (name) return NamedEncoder(container, *name, AVMEDIA_TYPE_VIDEO);
    const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
    // Null when this libavcodec lacks libx264, which falls through just like a container that
    // cannot hold H.264.
    if (Usable(x264, container)) return x264;
    return ContainerDefault(container, container.video_codec, "video");
}

const AVCodec* ChooseAudioEncoder(const AVOutputFormat& container, const std::optional<std::string>& name,
                                  AVCodecID inputCodec) {
    if (name) return NamedEncoder(container, *name, AVMEDIA_TYPE_AUDIO);
    const AVCodec* same = avcodec_find_encoder(inputCodec);
    if (Usable(same, container)) return same;
    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (Usable(aac, container)) return aac;
    return ContainerDefault(container, container.audio_codec, "audio");
}

}  // namespace velocitor::retime_tool
