#include "platform/video/media_open.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace video {

namespace {
// Containers of songs and video clips; nothing that names other files (playlists, concat lists,
// image sequences, HLS).
constexpr const char* kDemuxers = "avi,mpeg,mpegvideo,mpegts,mov,mp4,m4a,matroska,webm,ogg,wav,"
                                  "mp3,flac,aiff,asf,nut,au,caf";
} // namespace

std::string AvErrorText(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

AVFormatContext* OpenLocalMedia(const std::string& path, std::string& error) {
  static const bool quiet = [] {
    av_log_set_level(AV_LOG_ERROR); // warnings about odd files are no news for the game
    return true;
  }();
  (void)quiet;
  AVDictionary* opts = nullptr;
  av_dict_set(&opts, "protocol_whitelist", "file", 0);
  av_dict_set(&opts, "format_whitelist", kDemuxers, 0);
  AVFormatContext* ctx = nullptr;
  // The explicit protocol keeps a name with a colon from being read as a URL.
  int rc = avformat_open_input(&ctx, ("file:" + path).c_str(), nullptr, &opts);
  av_dict_free(&opts);
  if (rc < 0) {
    error = AvErrorText(rc);
    return nullptr;
  }
  rc = avformat_find_stream_info(ctx, nullptr);
  if (rc < 0) {
    error = AvErrorText(rc);
    avformat_close_input(&ctx);
    return nullptr;
  }
  return ctx;
}

void CloseMedia(AVFormatContext*& ctx) {
  if (ctx) avformat_close_input(&ctx);
  ctx = nullptr;
}

} // namespace video
