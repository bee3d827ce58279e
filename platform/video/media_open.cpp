#include "platform/video/media_open.h"

#include "platform/video/ffmpeg_lib.h"

namespace video {

namespace {
// Containers of songs and video clips; nothing that names other files (playlists, concat lists,
// image sequences, HLS).
constexpr const char* kDemuxers = "avi,mpeg,mpegvideo,mpegts,mov,mp4,m4a,matroska,webm,ogg,wav,"
                                  "mp3,flac,aiff,asf,nut,au,caf";
} // namespace

std::string AvErrorText(int code) {
  std::string unavailable;
  if (!ff::Load(unavailable)) return unavailable;
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  ff::av_strerror(code, buf, sizeof buf);
  return buf;
}

AVFormatContext* OpenLocalMedia(const std::string& path, std::string& error) {
  if (!ff::Load(error)) return nullptr;
  static const bool quiet = [] {
    ff::av_log_set_level(AV_LOG_ERROR); // warnings about odd files are no news for the game
    return true;
  }();
  (void)quiet;
  AVDictionary* opts = nullptr;
  ff::av_dict_set(&opts, "protocol_whitelist", "file", 0);
  ff::av_dict_set(&opts, "format_whitelist", kDemuxers, 0);
  AVFormatContext* ctx = nullptr;
  // The explicit protocol keeps a name with a colon from being read as a URL.
  int rc = ff::avformat_open_input(&ctx, ("file:" + path).c_str(), nullptr, &opts);
  ff::av_dict_free(&opts);
  if (rc < 0) {
    error = AvErrorText(rc);
    return nullptr;
  }
  rc = ff::avformat_find_stream_info(ctx, nullptr);
  if (rc < 0) {
    error = AvErrorText(rc);
    ff::avformat_close_input(&ctx);
    return nullptr;
  }
  return ctx;
}

void CloseMedia(AVFormatContext*& ctx) {
  if (ctx) ff::avformat_close_input(&ctx);
  ctx = nullptr;
}

} // namespace video
