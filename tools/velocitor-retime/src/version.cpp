#include "version.h"

#include "libav.h"

namespace velocitor::retime_tool {

namespace {

std::string LibraryVersion(const char* name, unsigned version) {
    return std::string(name) + " " + std::to_string(AV_VERSION_MAJOR(version)) + "." +
           std::to_string(AV_VERSION_MINOR(version)) + "." + std::to_string(AV_VERSION_MICRO(version));
}

}  // namespace

std::string VersionText() {
    // The libraries loaded at run time, which may be newer than those built
    // against.
    return std::string("velocitor-retime ") + VELOCITOR_VERSION + "\n" +
           LibraryVersion("libavformat", avformat_version()) + ", " + LibraryVersion("libavcodec", avcodec_version()) +
           ", " + LibraryVersion("libavutil", avutil_version()) + ", " +
           LibraryVersion("libswresample", swresample_version()) + ", " +
           LibraryVersion("libswscale", swscale_version()) + "\n";
}

}  // namespace velocitor::retime_tool
