#include "platform/video/video.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "platform/video/media_open.h"

namespace video {

namespace {
// Larger frames are no texture the game can use; refusing them bounds the memory a file costs.
constexpr int kMaxSide = 4096;
} // namespace

struct Decoder::Impl {
  AVFormatContext* Fmt = nullptr;
  AVCodecContext* Dec = nullptr;
  SwsContext* Sws = nullptr;
  AVPacket* Pkt = nullptr;
  AVFrame* Frame = nullptr;
  int StreamIndex = -1;
  int Width = 0, Height = 0;
  bool Draining = false;
  double Time = 0;
  int64_t Count = 0; // frames decoded since the start (time of frames without a timestamp)
  std::vector<uint8_t> Pixels;
  // Aligned and padded: the scaler writes in whole vector registers.
  uint8_t* Scaled[4] = {};
  int ScaledStride[4] = {};

  void Free() {
    if (Scaled[0]) av_freep(&Scaled[0]);
    sws_freeContext(Sws);
    Sws = nullptr;
    avcodec_free_context(&Dec);
    av_packet_free(&Pkt);
    av_frame_free(&Frame);
    CloseMedia(Fmt);
    StreamIndex = -1;
    Width = Height = 0;
    Pixels.clear();
  }

  bool Convert() {
    if (Frame->width != Width || Frame->height != Height) return false; // no size changes
    Sws =
        sws_getCachedContext(Sws, Frame->width, Frame->height, AVPixelFormat(Frame->format), Width,
                             Height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!Sws) return false;
    sws_scale(Sws, Frame->data, Frame->linesize, 0, Height, Scaled, ScaledStride);
    for (int y = 0; y < Height; ++y)
      std::memcpy(Pixels.data() + size_t(y) * size_t(Width) * 4,
                  Scaled[0] + size_t(y) * size_t(ScaledStride[0]), size_t(Width) * 4);
    AVStream* st = Fmt->streams[StreamIndex];
    int64_t pts = Frame->best_effort_timestamp;
    if (pts != AV_NOPTS_VALUE) {
      if (st->start_time != AV_NOPTS_VALUE) pts -= st->start_time;
      Time = std::max(0.0, double(pts) * av_q2d(st->time_base));
    } else {
      AVRational rate = av_guess_frame_rate(Fmt, st, Frame);
      Time = rate.num > 0 ? double(Count) * rate.den / rate.num : double(Count) / 25.0;
    }
    ++Count;
    return true;
  }
};

Decoder::Decoder() : impl_(std::make_unique<Impl>()) {}

Decoder::~Decoder() {
  Close();
}

bool Decoder::Open(const std::string& path, std::string& error) {
  Close();
  Impl& d = *impl_;
  d.Fmt = OpenLocalMedia(path, error);
  if (!d.Fmt) return false;
  const AVCodec* codec = nullptr;
  d.StreamIndex = av_find_best_stream(d.Fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (d.StreamIndex < 0 || !codec) {
    error = "no video stream";
    d.Free();
    return false;
  }
  d.Dec = avcodec_alloc_context3(codec);
  if (!d.Dec || avcodec_parameters_to_context(d.Dec, d.Fmt->streams[d.StreamIndex]->codecpar) < 0 ||
      avcodec_open2(d.Dec, codec, nullptr) < 0) {
    error = "video decoder did not open";
    d.Free();
    return false;
  }
  d.Width = d.Dec->width;
  d.Height = d.Dec->height;
  if (d.Width <= 0 || d.Height <= 0 || d.Width > kMaxSide || d.Height > kMaxSide) {
    error = "unsupported frame size";
    d.Free();
    return false;
  }
  d.Pkt = av_packet_alloc();
  d.Frame = av_frame_alloc();
  if (!d.Pkt || !d.Frame) {
    error = "out of memory";
    d.Free();
    return false;
  }
  // One spare row: the scaler may write a little past the last one.
  if (av_image_alloc(d.Scaled, d.ScaledStride, d.Width, d.Height + 1, AV_PIX_FMT_BGRA, 64) < 0) {
    error = "out of memory";
    d.Free();
    return false;
  }
  d.Pixels.assign(size_t(d.Width) * size_t(d.Height) * 4, 0);
  for (size_t i = 3; i < d.Pixels.size(); i += 4) d.Pixels[i] = 255;
  d.Draining = false;
  d.Time = 0;
  d.Count = 0;
  return true;
}

void Decoder::Close() {
  impl_->Free();
}

bool Decoder::IsOpen() const {
  return impl_->Fmt != nullptr;
}

int Decoder::Width() const {
  return impl_->Width;
}

int Decoder::Height() const {
  return impl_->Height;
}

double Decoder::FrameTime() const {
  return impl_->Time;
}

const std::vector<uint8_t>& Decoder::Pixels() const {
  return impl_->Pixels;
}

bool Decoder::NextFrame() {
  Impl& d = *impl_;
  if (!d.Fmt) return false;
  for (;;) {
    int rc = avcodec_receive_frame(d.Dec, d.Frame);
    if (rc == 0) {
      bool ok = d.Convert();
      av_frame_unref(d.Frame);
      if (ok) return true;
      continue; // a frame that cannot be shown is skipped
    }
    if (rc != AVERROR(EAGAIN) || d.Draining) return false;
    rc = av_read_frame(d.Fmt, d.Pkt);
    if (rc < 0) {
      d.Draining = true;
      avcodec_send_packet(d.Dec, nullptr);
      continue;
    }
    if (d.Pkt->stream_index == d.StreamIndex) avcodec_send_packet(d.Dec, d.Pkt);
    av_packet_unref(d.Pkt);
  }
}

bool Decoder::Rewind() {
  Impl& d = *impl_;
  if (!d.Fmt) return false;
  AVStream* st = d.Fmt->streams[d.StreamIndex];
  int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
  int rc = av_seek_frame(d.Fmt, d.StreamIndex, start, AVSEEK_FLAG_BACKWARD);
  if (rc < 0) rc = avformat_seek_file(d.Fmt, -1, INT64_MIN, 0, 0, AVSEEK_FLAG_BACKWARD);
  if (rc < 0) return false;
  avcodec_flush_buffers(d.Dec);
  d.Draining = false;
  d.Count = 0;
  return true;
}

// ---------------------------------------------------------------- writing clips

bool WriteClip(const std::string& path, const std::string& codecName, int width, int height,
               int fps, int frames,
               void (*paint)(int frame, int width, int height, uint8_t* bgra, void* user),
               void* user, std::string& error) {
  const AVCodec* codec = avcodec_find_encoder_by_name(codecName.c_str());
  if (!codec) {
    error = "encoder " + codecName + " not available";
    return false;
  }
  AVFormatContext* out = nullptr;
  if (avformat_alloc_output_context2(&out, nullptr, nullptr, path.c_str()) < 0 || !out) {
    error = "no container for " + path;
    return false;
  }
  AVCodecContext* enc = avcodec_alloc_context3(codec);
  AVStream* st = avformat_new_stream(out, nullptr);
  AVFrame* yuv = av_frame_alloc();
  AVPacket* pkt = av_packet_alloc();
  SwsContext* sws = nullptr;
  bool ok = false;
  std::vector<uint8_t> bgra(size_t(width) * size_t(height + 1) * 4); // a spare row for the scaler
  auto drain = [&]() {
    while (avcodec_receive_packet(enc, pkt) == 0) {
      av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
      pkt->stream_index = st->index;
      av_interleaved_write_frame(out, pkt);
    }
  };
  do {
    if (!enc || !st || !yuv || !pkt) break;
    enc->width = width;
    enc->height = height;
    enc->time_base = AVRational{1, fps};
    enc->framerate = AVRational{fps, 1};
    enc->pix_fmt = codecName == "mjpeg" ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    enc->gop_size = 12;
    enc->bit_rate = 400000;
    if (out->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(enc, codec, nullptr) < 0) {
      error = "encoder did not open";
      break;
    }
    avcodec_parameters_from_context(st->codecpar, enc);
    st->time_base = enc->time_base;
    if (avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
      error = "cannot write " + path;
      break;
    }
    if (avformat_write_header(out, nullptr) < 0) {
      error = "header not written";
      break;
    }
    yuv->format = enc->pix_fmt;
    yuv->width = width;
    yuv->height = height;
    if (av_frame_get_buffer(yuv, 0) < 0) break;
    sws = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, enc->pix_fmt, SWS_BICUBIC,
                         nullptr, nullptr, nullptr);
    if (!sws) break;
    for (int i = 0; i < frames; ++i) {
      paint(i, width, height, bgra.data(), user);
      av_frame_make_writable(yuv);
      const uint8_t* src[4] = {bgra.data(), nullptr, nullptr, nullptr};
      int srcStride[4] = {width * 4, 0, 0, 0};
      sws_scale(sws, src, srcStride, 0, height, yuv->data, yuv->linesize);
      yuv->pts = i;
      if (avcodec_send_frame(enc, yuv) < 0) break;
      drain();
    }
    avcodec_send_frame(enc, nullptr);
    drain();
    av_write_trailer(out);
    ok = true;
  } while (false);
  sws_freeContext(sws);
  av_packet_free(&pkt);
  av_frame_free(&yuv);
  avcodec_free_context(&enc);
  if (out->pb) avio_closep(&out->pb);
  avformat_free_context(out);
  return ok;
}

} // namespace video
