// PClip and PVideoFrame: reference-counted handles. The count lives in the
// object and is changed atomically, since handles are copied on every thread
// the host runs filters on. A handle takes the new reference before dropping
// the old one, so assigning a handle to itself is harmless.
#include "host_objects.h"

using minihost::detail::AddRef;
using minihost::detail::Release;

void PClip::HostInitEmpty() { clip_ = nullptr; }

void PClip::HostInitFromClip(IClip* clip) {
    AddRef(clip);
    clip_ = clip;
}

void PClip::HostInitCopy(const PClip& other) {
    AddRef(other.clip_);
    clip_ = other.clip_;
}

void PClip::HostDestroy() {
    Release(clip_);
    clip_ = nullptr;
}

void PClip::HostAssign(const PClip& other) {
    IClip* const previous = clip_;
    AddRef(other.clip_);
    clip_ = other.clip_;
    Release(previous);
}

IClip* PClip::HostGet() const { return clip_; }

void PVideoFrame::HostInitEmpty() { frame_ = nullptr; }

void PVideoFrame::HostInitFromFrame(VideoFrame* frame) {
    AddRef(frame);
    frame_ = frame;
}

void PVideoFrame::HostInitCopy(const PVideoFrame& other) {
    AddRef(other.frame_);
    frame_ = other.frame_;
}

void PVideoFrame::HostDestroy() {
    Release(frame_);
    frame_ = nullptr;
}

void PVideoFrame::HostAssign(const PVideoFrame& other) {
    VideoFrame* const previous = frame_;
    AddRef(other.frame_);
    frame_ = other.frame_;
    Release(previous);
}

VideoFrame* PVideoFrame::HostGet() const { return frame_; }
