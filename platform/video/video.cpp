/*
 * Turns the video stream of a media file into tightly packed BGRA pictures with times in seconds,
 * and can also encode painted pictures into a new file. Open builds the demuxer, decoder and
 * buffers, and nearly all other Decoder calls lean on that state in Impl. NextFrame pulls packets
 * through the decoder until Convert accepts a frame, which fills Pixels and Time together. Rewind
 * moves the demuxer back and resets the decoder without rebuilding either. WriteClip shares no
 * state with Decoder and runs the opposite way, from paint through scaler and encoder to the
 * muxer.
 */
#include "platform/video/video.h"

#include <algorithm>
#include <cstring>

#include "platform/video/ffmpeg_lib.h"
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

  // Works on a half-built Impl, so Open calls it from each failure after the file is open, and a
  // second call finds nothing left to release. FFmpeg's free functions that take an address null
  // the pointer themselves; sws_freeContext takes a plain pointer, hence the reset by hand.
  void Free() {
    // Nothing was made (and FFmpeg may not even be loaded) unless the open got that far.
    if (Scaled[0]) ff::av_freep(&Scaled[0]);
    if (Sws) ff::sws_freeContext(Sws);
    Sws = nullptr;
    if (Dec) ff::avcodec_free_context(&Dec);
    if (Pkt) ff::av_packet_free(&Pkt);
    if (Frame) ff::av_frame_free(&Frame);
    CloseMedia(Fmt);
    StreamIndex = -1;
    Width = Height = 0;
    Pixels.clear();
  }

  bool Convert() {
    if (Frame->width != Width || Frame->height != Height) return false; // no size changes
    // The cached context is reused while size and pixel format stay the same and is replaced when
    // a frame arrives in another format.
    Sws = ff::sws_getCachedContext(Sws, Frame->width, Frame->height, AVPixelFormat(Frame->format),
                                   Width, Height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                                   nullptr);
    if (!Sws) return false;
    ff::sws_scale(Sws, Frame->data, Frame->linesize, 0, Height, Scaled, ScaledStride);
    // Drops the row padding. At width 100 a picture row holds 400 bytes, but the 64-byte alignment
    // makes ScaledStride[0] 448, so one copy of the whole block would shear the image.
    for (int y = 0; y < Height; ++y)
      std::memcpy(Pixels.data() + size_t(y) * size_t(Width) * 4,
                  Scaled[0] + size_t(y) * size_t(ScaledStride[0]), size_t(Width) * 4);
    AVStream* st = Fmt->streams[StreamIndex];
    int64_t pts = Frame->best_effort_timestamp;
    // Times count from the stream's own start. With start_time 9000, pts 12000 and a time base of
    // 1/90000 the result is 3000/90000, about 0.033 s; a pts before the start is clamped to 0.
    if (pts != AV_NOPTS_VALUE) {
      if (st->start_time != AV_NOPTS_VALUE) pts -= st->start_time;
      Time = std::max(0.0, double(pts) * av_q2d(st->time_base));
    } else {
      AVRational rate = ff::av_guess_frame_rate(Fmt, st, Frame);
      // Without a timestamp the frame number gives the time: at 30000/1001 frames per second,
      // Count 30 yields 1.001 s. With no known rate, 25 per second is assumed.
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
  // Besides the index this returns a matching decoder in codec.
  d.StreamIndex = ff::av_find_best_stream(d.Fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (d.StreamIndex < 0 || !codec) {
    error = "no video stream";
    d.Free();
    return false;
  }
  d.Dec = ff::avcodec_alloc_context3(codec);
  if (!d.Dec ||
      ff::avcodec_parameters_to_context(d.Dec, d.Fmt->streams[d.StreamIndex]->codecpar) < 0 ||
      ff::avcodec_open2(d.Dec, codec, nullptr) < 0) {
    error = "video decoder did not open";
    d.Free();
    return false;
  }
  d.Width = d.Dec->width;
  d.Height = d.Dec->height;
  // At the limit of 4096 by 4096 one BGRA picture takes 64 MiB, and two such buffers are held.
  if (d.Width <= 0 || d.Height <= 0 || d.Width > kMaxSide || d.Height > kMaxSide) {
    error = "unsupported frame size";
    d.Free();
    return false;
  }
  d.Pkt = ff::av_packet_alloc();
  d.Frame = ff::av_frame_alloc();
  if (!d.Pkt || !d.Frame) {
    error = "out of memory";
    d.Free();
    return false;
  }
  // One spare row: the scaler may write a little past the last one.
  if (ff::av_image_alloc(d.Scaled, d.ScaledStride, d.Width, d.Height + 1, AV_PIX_FMT_BGRA, 64) <
      0) {
    error = "out of memory";
    d.Free();
    return false;
  }
  d.Pixels.assign(size_t(d.Width) * size_t(d.Height) * 4, 0);
  // Makes the picture opaque black, so Pixels can be shown before the first NextFrame.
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
  // Fmt alone tells the state, because each failure in Open after the demuxer opens goes through
  // Free, which clears it.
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
    // Frames already waiting in the decoder are taken before more input is read, since one packet
    // need not yield exactly one frame.
    int rc = ff::avcodec_receive_frame(d.Dec, d.Frame);
    if (rc == 0) {
      bool ok = d.Convert();
      ff::av_frame_unref(d.Frame);
      if (ok) return true;
      continue; // a frame that cannot be shown is skipped
    }
    if (rc != AVERROR(EAGAIN) || d.Draining) return false;
    rc = ff::av_read_frame(d.Fmt, d.Pkt);
    if (rc < 0) {
      // A read error is handled like the end of the file. The null packet makes the decoder give
      // up the frames it still holds; once those are out, the next receive fails and Draining ends
      // the loop.
      d.Draining = true;
      ff::avcodec_send_packet(d.Dec, nullptr);
      continue;
    }
    if (d.Pkt->stream_index == d.StreamIndex) ff::avcodec_send_packet(d.Dec, d.Pkt);
    // Packets of other streams, such as audio, are dropped here too, so each successful read is
    // released before the next.
    ff::av_packet_unref(d.Pkt);
  }
}

bool Decoder::Rewind() {
  Impl& d = *impl_;
  if (!d.Fmt) return false;
  AVStream* st = d.Fmt->streams[d.StreamIndex];
  int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
  // Seeks to the same start that Convert subtracts. If that fails, the second attempt seeks the
  // whole file to time 0 or earlier, with no stream chosen.
  int rc = ff::av_seek_frame(d.Fmt, d.StreamIndex, start, AVSEEK_FLAG_BACKWARD);
  if (rc < 0) rc = ff::avformat_seek_file(d.Fmt, -1, INT64_MIN, 0, 0, AVSEEK_FLAG_BACKWARD);
  if (rc < 0) return false;
  // Discards frames from before the seek and takes the decoder out of its drained state; without
  // it, a decoder that had reached the end would give no more frames.
  ff::avcodec_flush_buffers(d.Dec);
  d.Draining = false;
  d.Count = 0;
  return true;
}

// ---------------------------------------------------------------- writing clips

bool WriteClip(const std::string& path, const std::string& codecName, int width, int height,
               int fps, int frames,
               void (*paint)(int frame, int width, int height, uint8_t* bgra, void* user),
               void* user, std::string& error) {
  if (!ff::Load(error)) return false;
  const AVCodec* codec = ff::avcodec_find_encoder_by_name(codecName.c_str());
  if (!codec) {
    error = "encoder " + codecName + " not available";
    return false;
  }
  AVFormatContext* out = nullptr;
  if (ff::avformat_alloc_output_context2(&out, nullptr, nullptr, path.c_str()) < 0 || !out) {
    error = "no container for " + path;
    return false;
  }
  AVCodecContext* enc = ff::avcodec_alloc_context3(codec);
  AVStream* st = ff::avformat_new_stream(out, nullptr);
  AVFrame* yuv = ff::av_frame_alloc();
  AVPacket* pkt = ff::av_packet_alloc();
  SwsContext* sws = nullptr;
  bool ok = false;
  std::vector<uint8_t> bgra(size_t(width) * size_t(height + 1) * 4); // a spare row for the scaler
  auto drain = [&]() {
    while (ff::avcodec_receive_packet(enc, pkt) == 0) {
      // Packet times are in units of 1/fps, while the muxer may have picked another time base when
      // the header was written. Frame 10 at 25 fps becomes 400 if the stream counts in
      // milliseconds.
      ff::av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
      pkt->stream_index = st->index;
      ff::av_interleaved_write_frame(out, pkt);
    }
  };
  // A loop that runs once, so that break leads from a failed setup step to the shared cleanup
  // below.
  do {
    if (!enc || !st || !yuv || !pkt) break;
    enc->width = width;
    enc->height = height;
    enc->time_base = AVRational{1, fps};
    enc->framerate = AVRational{fps, 1};
    enc->pix_fmt = codecName == "mjpeg" ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    enc->gop_size = 12;
    enc->bit_rate = 400000;
    // Must be set before the encoder opens, because that is when it decides whether its headers go
    // into extradata or into the packets.
    if (out->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (ff::avcodec_open2(enc, codec, nullptr) < 0) {
      error = "encoder did not open";
      break;
    }
    ff::avcodec_parameters_from_context(st->codecpar, enc);
    st->time_base = enc->time_base;
    if (ff::avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
      error = "cannot write " + path;
      break;
    }
    if (ff::avformat_write_header(out, nullptr) < 0) {
      error = "header not written";
      break;
    }
    yuv->format = enc->pix_fmt;
    yuv->width = width;
    yuv->height = height;
    if (ff::av_frame_get_buffer(yuv, 0) < 0) break;
    sws = ff::sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, enc->pix_fmt,
                             SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!sws) break;
    for (int i = 0; i < frames; ++i) {
      paint(i, width, height, bgra.data(), user);
      // The encoder may still hold a reference to the previous picture's buffer; this gives yuv a
      // buffer of its own before it is overwritten.
      ff::av_frame_make_writable(yuv);
      const uint8_t* src[4] = {bgra.data(), nullptr, nullptr, nullptr};
      int srcStride[4] = {width * 4, 0, 0, 0};
      ff::sws_scale(sws, src, srcStride, 0, height, yuv->data, yuv->linesize);
      yuv->pts = i;
      if (ff::avcodec_send_frame(enc, yuv) < 0) break;
      drain();
    }
    // The null frame flushes pictures the encoder has held back, and they have to be written
    // before the trailer.
    ff::avcodec_send_frame(enc, nullptr);
    drain();
    ff::av_write_trailer(out);
    ok = true;
  } while (false);
  ff::sws_freeContext(sws);
  ff::av_packet_free(&pkt);
  ff::av_frame_free(&yuv);
  ff::avcodec_free_context(&enc);
  // Freeing the format context does not close the file, so this comes first.
  if (out->pb) ff::avio_closep(&out->pb);
  ff::avformat_free_context(out);
  return ok;
}

} // namespace video
