#pragma once
// Opening media files with FFmpeg, for songs and videos; the first open loads FFmpeg. Only for
// platform code: it includes FFmpeg's headers.
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

namespace video {

// Opens a local file for demuxing and reads its stream information. Only the file protocol and
// a fixed list of demuxers are allowed, so a name from a map can neither reach the network nor
// make a playlist or image-sequence demuxer open other files. nullptr (and error) on failure.
AVFormatContext* OpenLocalMedia(const std::string& path, std::string& error);
void CloseMedia(AVFormatContext*& ctx);
std::string AvErrorText(int code);

} // namespace video
