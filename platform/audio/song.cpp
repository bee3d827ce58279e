#include "platform/audio/song.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <vector>

#include <AL/al.h>
#include <sndfile.h>

#include "platform/video/ffmpeg_lib.h"
#include "platform/video/media_open.h"

namespace audio {

namespace {
constexpr int kBuffers = 4;
constexpr int kChunkFrames = 4096;
} // namespace

// Files of these containers, in one or two channels, are decoded by the sound file library that
// decodes the sound effects; the rest by FFmpeg, whose libraries are far larger.
bool SndfileSong(const SF_INFO& info) {
  switch (info.format & SF_FORMAT_TYPEMASK) {
  case SF_FORMAT_WAV:
  case SF_FORMAT_WAVEX:
  case SF_FORMAT_W64:
  case SF_FORMAT_RF64:
  case SF_FORMAT_AIFF:
  case SF_FORMAT_AU:
  case SF_FORMAT_CAF:
  case SF_FORMAT_FLAC:
  case SF_FORMAT_OGG:
    break;
  default:
    return false;
  }
  return info.channels >= 1 && info.channels <= 2 && info.samplerate > 0 &&
         info.samplerate <= 384000 && info.frames > 0 && info.seekable;
}

// Everything below M is shared with the audio thread.
struct Song::Impl {
  mutable std::mutex M;
  SNDFILE* Snd = nullptr;         // a song the sound file library decodes, or
  AVFormatContext* Fmt = nullptr; // one FFmpeg decodes
  AVCodecContext* Dec = nullptr;
  SwrContext* Swr = nullptr;
  AVPacket* Pkt = nullptr;
  AVFrame* Frame = nullptr;
  int StreamIndex = -1;
  int Rate = 0, Channels = 0;
  int InFormat = -1, InChannels = 0, InRate = 0; // what the converter takes
  int64_t DurationFrames = -1;                   // -1 while unknown

  ALuint Source = 0;
  ALuint Buffers[kBuffers] = {};
  std::vector<ALuint> Free;
  std::deque<std::pair<ALuint, int>> Queued; // buffer and its frames

  int64_t StartFrame = 0;   // where the last seek put the song
  int64_t PlayedFrames = 0; // frames of the buffers played out since then
  int64_t DecodeHead = 0;   // frame index of the next decoded frame
  int64_t SkipTo = 0;       // decoded frames before this one are dropped (exact seek)
  bool NeedPts = false;     // the next decoded frame tells where decoding stands
  bool Draining = false, Eof = false, Ended = false, Running = false;
  bool Registered = false;
  float LeftGain = 1, RightGain = 1;
  std::vector<int16_t> Pending; // decoded, not yet in a buffer (interleaved)

  void FreeMedia() {
    if (Source) {
      alSourceStop(Source);
      alSourcei(Source, AL_BUFFER, 0);
      alDeleteSources(1, &Source);
      Source = 0;
    }
    if (Buffers[0]) alDeleteBuffers(kBuffers, Buffers);
    std::fill(std::begin(Buffers), std::end(Buffers), 0u);
    Free.clear();
    Queued.clear();
    // Nothing was made (and FFmpeg may not even be loaded) unless the open got that far.
    if (Swr) ff::swr_free(&Swr);
    if (Dec) ff::avcodec_free_context(&Dec);
    if (Pkt) ff::av_packet_free(&Pkt);
    if (Frame) ff::av_frame_free(&Frame);
    video::CloseMedia(Fmt);
    if (Snd) sf_close(Snd);
    Snd = nullptr;
    StreamIndex = -1;
    Pending.clear();
    Running = Ended = Eof = Draining = false;
  }

  bool Opened() const { return Snd || Fmt; }
  AVStream* St() const { return Fmt->streams[StreamIndex]; }

  // Converts the frame just decoded and appends what lies at or after SkipTo.
  // Sets the converter up for input of this layout, format and rate; output stays as opened.
  bool SetInput(const AVChannelLayout& layout, int format, int rate) {
    int channels = layout.nb_channels;
    if (channels <= 0 || channels > 64 || rate <= 0 || rate > 384000 || format < 0) return false;
    AVChannelLayout in{};
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC)
      ff::av_channel_layout_default(&in, channels);
    else
      ff::av_channel_layout_copy(&in, &layout);
    AVChannelLayout out{};
    ff::av_channel_layout_default(&out, Channels);
    int rc = ff::swr_alloc_set_opts2(&Swr, &out, AV_SAMPLE_FMT_S16, Rate, &in,
                                     AVSampleFormat(format), rate, 0, nullptr);
    ff::av_channel_layout_uninit(&in);
    ff::av_channel_layout_uninit(&out);
    if (rc < 0 || ff::swr_init(Swr) < 0) {
      InFormat = -1; // nothing converts until a frame sets it up again
      return false;
    }
    InFormat = format;
    InChannels = channels;
    InRate = rate;
    return true;
  }

  void Append() {
    int n = Frame->nb_samples;
    if (n <= 0) return;
    // A stream may change channels (MPEG audio frames do) or rate: the converter must never
    // read planes the frame does not have.
    if (Frame->format != InFormat || Frame->ch_layout.nb_channels != InChannels ||
        Frame->sample_rate != InRate) {
      if (!SetInput(Frame->ch_layout, Frame->format, Frame->sample_rate)) return;
    }
    if (NeedPts) {
      NeedPts = false;
      int64_t pts = Frame->best_effort_timestamp;
      if (pts != AV_NOPTS_VALUE) {
        if (St()->start_time != AV_NOPTS_VALUE) pts -= St()->start_time;
        DecodeHead =
            std::max<int64_t>(0, ff::av_rescale_q(pts, St()->time_base, AVRational{1, Rate}));
      }
    }
    int room = ff::swr_get_out_samples(Swr, n);
    if (room <= 0) return;
    std::vector<int16_t> out(size_t(room) * size_t(Channels));
    uint8_t* dst = reinterpret_cast<uint8_t*>(out.data());
    int got =
        ff::swr_convert(Swr, &dst, room, const_cast<const uint8_t**>(Frame->extended_data), n);
    if (got <= 0) return;
    Push(out, got);
  }

  // Appends got decoded frames of out that lie at or after SkipTo, with the balance applied.
  void Push(std::vector<int16_t>& out, int got) {
    int64_t drop = std::clamp<int64_t>(SkipTo - DecodeHead, 0, got);
    DecodeHead += got;
    if (Channels == 2 && (LeftGain != 1 || RightGain != 1)) {
      for (int i = 0; i < got; ++i) {
        out[size_t(i) * 2] = int16_t(std::lround(out[size_t(i) * 2] * LeftGain));
        out[size_t(i) * 2 + 1] = int16_t(std::lround(out[size_t(i) * 2 + 1] * RightGain));
      }
    }
    Pending.insert(Pending.end(), out.begin() + drop * Channels,
                   out.begin() + size_t(got) * Channels);
  }

  // The sound file library's samples as FFmpeg's converter makes them: scaled by 2^15, rounded,
  // clipped.
  bool DecodeMoreSndfile() {
    std::vector<float> in(size_t(kChunkFrames) * size_t(Channels));
    sf_count_t got = sf_readf_float(Snd, in.data(), kChunkFrames);
    if (got <= 0) {
      if (!Eof && DurationFrames < 0) DurationFrames = DecodeHead;
      Eof = true;
      return false;
    }
    std::vector<int16_t> out(size_t(got) * size_t(Channels));
    for (size_t i = 0; i < out.size(); ++i)
      out[i] = int16_t(std::clamp<long>(std::lrint(in[i] * 32768.0f), -32768, 32767));
    Push(out, int(got));
    return true;
  }

  // Decodes one more frame into Pending; false at the end of the stream.
  bool DecodeMore() {
    if (Snd) return DecodeMoreSndfile();
    for (;;) {
      int rc = ff::avcodec_receive_frame(Dec, Frame);
      if (rc == 0) {
        Append();
        ff::av_frame_unref(Frame);
        return true;
      }
      if (rc != AVERROR(EAGAIN) || Draining) {
        // End of stream, or a decoder that cannot go on: the song ends here.
        if (!Eof && DurationFrames < 0) DurationFrames = DecodeHead;
        Eof = true;
        return false;
      }
      rc = ff::av_read_frame(Fmt, Pkt);
      if (rc < 0) {
        Draining = true;
        ff::avcodec_send_packet(Dec, nullptr);
        continue;
      }
      if (Pkt->stream_index == StreamIndex)
        ff::avcodec_send_packet(Dec, Pkt); // bad packets skipped
      ff::av_packet_unref(Pkt);
    }
  }

  // Fills one buffer; false when nothing is left to play.
  bool Fill(ALuint buffer) {
    while (int(Pending.size()) < kChunkFrames * Channels && !Eof) DecodeMore();
    int frames = std::min<int>(kChunkFrames, int(Pending.size()) / Channels);
    if (frames <= 0) return false;
    alBufferData(buffer, Channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, Pending.data(),
                 ALsizei(size_t(frames) * size_t(Channels) * sizeof(int16_t)), Rate);
    Pending.erase(Pending.begin(), Pending.begin() + size_t(frames) * size_t(Channels));
    alSourceQueueBuffers(Source, 1, &buffer);
    Queued.emplace_back(buffer, frames);
    return true;
  }

  void Reclaim() {
    ALint processed = 0;
    alGetSourcei(Source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0 && !Queued.empty()) {
      ALuint id = 0;
      alSourceUnqueueBuffers(Source, 1, &id);
      PlayedFrames += Queued.front().second;
      Queued.pop_front();
      Free.push_back(id);
    }
  }

  void Refill() {
    while (!Free.empty()) {
      if (!Fill(Free.back())) break;
      Free.pop_back();
    }
    if (Queued.empty() && Eof) {
      Running = false;
      Ended = true;
      return;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(Source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING && !Queued.empty()) alSourcePlay(Source); // start, or after a gap
  }

  bool AtEnd() {
    if (Ended) return true;
    Reclaim();
    return Eof && Queued.empty();
  }
};

Song::Song(std::shared_ptr<Context> context)
    : context_(std::move(context)), impl_(std::make_unique<Impl>()) {}

Song::~Song() {
  Close();
}

bool Song::Open(const std::string& path, std::string& error) {
  Close();
  if (!context_) {
    error = "no audio context";
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(impl_->M);
    if (!OpenLocked(path, error)) return false;
    impl_->Registered = true;
  }
  // Outside the lock, as the audio thread takes the stream list first and then the song.
  context_->AddStream(this);
  return true;
}

bool Song::OpenLocked(const std::string& path, std::string& error) {
  Impl& s = *impl_;
  SF_INFO info{};
  s.Snd = sf_open(path.c_str(), SFM_READ, &info);
  if (s.Snd && !SndfileSong(info)) {
    sf_close(s.Snd);
    s.Snd = nullptr;
  }
  if (s.Snd) {
    s.Rate = info.samplerate;
    s.Channels = info.channels;
    s.DurationFrames = info.frames;
    return OpenSource(error);
  }
  s.Fmt = video::OpenLocalMedia(path, error);
  if (!s.Opened()) return false;
  const AVCodec* codec = nullptr;
  s.StreamIndex = ff::av_find_best_stream(s.Fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (s.StreamIndex < 0 || !codec) {
    error = "no audio stream";
    s.FreeMedia();
    return false;
  }
  s.Dec = ff::avcodec_alloc_context3(codec);
  if (!s.Dec || ff::avcodec_parameters_to_context(s.Dec, s.St()->codecpar) < 0 ||
      ff::avcodec_open2(s.Dec, codec, nullptr) < 0) {
    error = "audio decoder did not open";
    s.FreeMedia();
    return false;
  }
  int inChannels = s.Dec->ch_layout.nb_channels;
  s.Rate = s.Dec->sample_rate;
  if (inChannels <= 0 || inChannels > 64 || s.Rate <= 0 || s.Rate > 384000) {
    error = "unsupported audio format";
    s.FreeMedia();
    return false;
  }
  s.Channels = inChannels == 1 ? 1 : 2;
  if (!s.SetInput(s.Dec->ch_layout, s.Dec->sample_fmt, s.Rate)) {
    error = "audio converter did not open";
    s.FreeMedia();
    return false;
  }
  s.Pkt = ff::av_packet_alloc();
  s.Frame = ff::av_frame_alloc();
  if (!s.Pkt || !s.Frame) {
    error = "out of memory";
    s.FreeMedia();
    return false;
  }
  AVStream* st = s.St();
  if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
    s.DurationFrames = ff::av_rescale_q(st->duration, st->time_base, AVRational{1, s.Rate});
  else if (s.Fmt->duration != AV_NOPTS_VALUE && s.Fmt->duration > 0)
    s.DurationFrames = ff::av_rescale(s.Fmt->duration, s.Rate, AV_TIME_BASE);
  else
    s.DurationFrames = -1;
  return OpenSource(error);
}

bool Song::OpenSource(std::string& error) {
  Impl& s = *impl_;
  alGetError();
  alGenSources(1, &s.Source);
  if (alGetError() != AL_NO_ERROR) {
    s.Source = 0;
    error = "no audio source";
    s.FreeMedia();
    return false;
  }
  alGenBuffers(kBuffers, s.Buffers);
  if (alGetError() != AL_NO_ERROR) {
    std::fill(std::begin(s.Buffers), std::end(s.Buffers), 0u);
    error = "no audio buffers";
    s.FreeMedia();
    return false;
  }
  s.Free.assign(std::begin(s.Buffers), std::end(s.Buffers));
  alSourcei(s.Source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(s.Source, AL_POSITION, 0, 0, 0);
  alSourcef(s.Source, AL_ROLLOFF_FACTOR, 0);
  s.StartFrame = s.PlayedFrames = s.DecodeHead = s.SkipTo = 0;
  s.NeedPts = true;
  return true;
}

void Song::Close() {
  bool registered;
  {
    std::lock_guard<std::mutex> lock(impl_->M);
    registered = impl_->Registered;
    impl_->Registered = false;
  }
  // Outside the lock: the audio thread may be waiting for it inside Service.
  if (registered) context_->RemoveStream(this);
  std::lock_guard<std::mutex> lock(impl_->M);
  impl_->FreeMedia();
  impl_->DurationFrames = -1;
}

bool Song::IsOpen() const {
  std::lock_guard<std::mutex> lock(impl_->M);
  return impl_->Opened();
}

void Song::Run() {
  std::lock_guard<std::mutex> lock(impl_->M);
  Impl& s = *impl_;
  if (!s.Opened() || s.AtEnd()) return;
  s.Running = true;
  s.Refill();
}

void Song::Stop() {
  std::lock_guard<std::mutex> lock(impl_->M);
  Impl& s = *impl_;
  if (!s.Opened()) return;
  s.Running = false;
  alSourcePause(s.Source);
}

bool Song::Running() const {
  std::lock_guard<std::mutex> lock(impl_->M);
  return impl_->Running;
}

bool Song::Seek(double seconds) {
  std::lock_guard<std::mutex> lock(impl_->M);
  Impl& s = *impl_;
  if (!s.Opened()) return false;
  if (!std::isfinite(seconds)) return false;
  int64_t target = std::max<int64_t>(0, std::llround(seconds * s.Rate));
  if (s.DurationFrames >= 0) target = std::min(target, s.DurationFrames);
  alSourceStop(s.Source);
  s.Reclaim();
  s.Queued.clear();
  s.Free.assign(std::begin(s.Buffers), std::end(s.Buffers));
  alSourcei(s.Source, AL_BUFFER, 0);
  s.Pending.clear();
  if (s.Snd) {
    // Exact: decoding goes on from the frame asked for.
    if (sf_seek(s.Snd, target, SEEK_SET) < 0) {
      s.Running = false;
      s.Ended = true;
      return false;
    }
  } else {
    AVStream* st = s.St();
    int64_t ts = ff::av_rescale_q(target, AVRational{1, s.Rate}, st->time_base);
    if (st->start_time != AV_NOPTS_VALUE) ts += st->start_time;
    int rc = ff::av_seek_frame(s.Fmt, s.StreamIndex, ts, AVSEEK_FLAG_BACKWARD);
    if (rc < 0 && target == 0)
      rc = ff::avformat_seek_file(s.Fmt, -1, INT64_MIN, 0, 0, AVSEEK_FLAG_BACKWARD);
    if (rc < 0) {
      s.Running = false;
      s.Ended = true;
      return false;
    }
    ff::avcodec_flush_buffers(s.Dec);
  }
  s.StartFrame = target;
  s.PlayedFrames = 0;
  s.DecodeHead = target;
  s.SkipTo = target;
  s.NeedPts = true;
  s.Draining = s.Eof = s.Ended = false;
  if (s.Running) s.Refill();
  return true;
}

double Song::Position() const {
  std::lock_guard<std::mutex> lock(impl_->M);
  Impl& s = *impl_;
  if (!s.Opened()) return 0;
  if (s.AtEnd()) return s.DurationFrames >= 0 ? double(s.DurationFrames) / s.Rate : 0;
  ALint state = AL_STOPPED, offset = 0;
  alGetSourcei(s.Source, AL_SOURCE_STATE, &state);
  if (state == AL_PLAYING || state == AL_PAUSED) alGetSourcei(s.Source, AL_SAMPLE_OFFSET, &offset);
  int64_t frames = s.StartFrame + s.PlayedFrames + offset;
  if (s.DurationFrames >= 0) frames = std::min(frames, s.DurationFrames);
  return double(frames) / s.Rate;
}

double Song::Duration() const {
  std::lock_guard<std::mutex> lock(impl_->M);
  const Impl& s = *impl_;
  if (!s.Opened() || s.DurationFrames < 0) return 0;
  return double(s.DurationFrames) / s.Rate;
}

void Song::SetGain(float gain) {
  std::lock_guard<std::mutex> lock(impl_->M);
  if (impl_->Source) alSourcef(impl_->Source, AL_GAIN, std::max(0.0f, gain));
}

void Song::SetBalance(int32_t balance) {
  std::lock_guard<std::mutex> lock(impl_->M);
  // Takes effect with the next decoded samples.
  impl_->LeftGain = balance > 0 ? MillibelsToGain(-balance) : 1.0f;
  impl_->RightGain = balance < 0 ? MillibelsToGain(balance) : 1.0f;
}

void Song::Service() {
  std::lock_guard<std::mutex> lock(impl_->M);
  Impl& s = *impl_;
  if (!s.Opened() || !s.Running) return;
  s.Reclaim();
  s.Refill();
}

} // namespace audio
