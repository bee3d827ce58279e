#include "platform/audio/audio.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <dlfcn.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <sndfile.h>

#include "platform/app/log_sink.h"

namespace audio {

namespace {
constexpr int kLoopbackRate = 44100;
constexpr int kMaxVoicesPerPath = 64;
constexpr int kMaxQueuedRepeats = 256;

// Held through the whole of an opening, so that two threads cannot each open a device; it also
// guards the three variables below.
std::mutex gOpenMutex;
std::weak_ptr<Context> gContext;
bool gManualLoopback = false;
bool gForceSilentSink = false;

// The context opened ahead by PrepareContext, held until the first OpenContext takes it.
struct Preparation {
  // Guards Thread and Ready. It must not be held while joining, as the thread takes it to store
  // its result.
  std::mutex M;
  std::thread Thread;
  std::shared_ptr<Context> Ready;
  // Destroying a joinable std::thread terminates the process, so an opening nobody waited for is
  // joined here, while Ready still exists to receive its result.
  ~Preparation() {
    if (Thread.joinable()) Thread.join();
  }
};
Preparation& Prepared() {
  static Preparation p;
  return p;
}
} // namespace

struct Context::Impl {
  ALCdevice* Device = nullptr;
  ALCcontext* Ctx = nullptr;
  bool Loopback = false;
  bool Manual = false;
  LPALCRENDERSAMPLESSOFT RenderSamples = nullptr;

  // Held during each servicing and mixing pass, which is what makes RemoveStream wait until the
  // stream is no longer in use.
  std::mutex StreamsMutex;
  std::vector<Stream*> Streams;
  std::thread Thread;
  std::mutex WakeMutex;
  std::condition_variable Wake;
  bool Quit = false;

  // Odd while the loopback device mixes; moves on with every mix.
  std::atomic<uint64_t> Mixes{2};

  void ServiceStreams() {
    for (Stream* s : Streams) s->Service();
  }
  void Mix(int16_t* out, int frames) {
    Mixes.fetch_add(1);
    RenderSamples(Device, out, frames);
    Mixes.fetch_add(1);
  }

  // Refills songs; with the loopback sink, also mixes in real time so that sources advance.
  void Run() {
    using clock = std::chrono::steady_clock;
    std::vector<int16_t> scratch;
    auto last = clock::now();
    double pending = 0;
    std::unique_lock<std::mutex> wake(WakeMutex);
    while (!Quit) {
      Wake.wait_for(wake, std::chrono::milliseconds(10));
      if (Quit) break;
      std::lock_guard<std::mutex> lock(StreamsMutex);
      ServiceStreams();
      if (Loopback) {
        auto now = clock::now();
        pending += std::chrono::duration<double>(now - last).count() * kLoopbackRate;
        last = now;
        int frames = int(std::min(pending, double(kLoopbackRate)));
        pending -= frames;
        if (frames > 0) {
          scratch.resize(size_t(frames) * 2);
          Mix(scratch.data(), frames);
        }
      }
    }
  }
};

Context::Context(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  loopback_ = impl_->Loopback;
  ALCint freq = 0;
  alcGetIntegerv(impl_->Device, ALC_FREQUENCY, 1, &freq);
  frequency_ = freq > 0 ? freq : kLoopbackRate;
  // Started last, as Run uses the device and the flags set up before it.
  if (!impl_->Manual) impl_->Thread = std::thread([this] { impl_->Run(); });
}

// The thread goes first because it still uses the device; then the context is released and
// destroyed, since a device cannot be closed while it has contexts.
Context::~Context() {
  if (impl_->Thread.joinable()) {
    {
      std::lock_guard<std::mutex> lock(impl_->WakeMutex);
      impl_->Quit = true;
    }
    impl_->Wake.notify_all();
    impl_->Thread.join();
  }
  alcMakeContextCurrent(nullptr);
  if (impl_->Ctx) alcDestroyContext(impl_->Ctx);
  if (impl_->Device) alcCloseDevice(impl_->Device);
}

void Context::Render(int16_t* out, int frames) {
  if (!impl_->Loopback || !impl_->Manual) return;
  // Small slices, so that streams are refilled as a real device would let them.
  constexpr int kSlice = 512;
  for (int done = 0; done < frames;) {
    int n = std::min(kSlice, frames - done);
    std::lock_guard<std::mutex> lock(impl_->StreamsMutex);
    impl_->ServiceStreams();
    impl_->Mix(out + size_t(done) * 2, n);
    done += n;
  }
}

uint64_t Context::MixStamp() const {
  if (!loopback_) return 0;
  const uint64_t n = impl_->Mixes.load();
  return n & 1 ? 0 : n;
}

void Context::SetListenerPosition(float x, float y, float z) {
  // OpenAL is right-handed and the callers' coordinates are left-handed, so z changes sign here
  // and for the sources alike.
  alListener3f(AL_POSITION, x, y, -z);
}

// The pointer is not owned: a stream must be removed before it is destroyed.
void Context::AddStream(Stream* s) {
  std::lock_guard<std::mutex> lock(impl_->StreamsMutex);
  impl_->Streams.push_back(s);
}

void Context::RemoveStream(Stream* s) {
  std::lock_guard<std::mutex> lock(impl_->StreamsMutex);
  auto& v = impl_->Streams;
  v.erase(std::remove(v.begin(), v.end(), s), v.end());
}

namespace {
void SilentAlsa(const char*, int, const char*, int, const char*, ...) {}

// Without a sound card the sound library and ALSA below it say so in about ten lines of their
// own on the terminal; the game says it in one. Setting ALSOFT_LOGLEVEL brings them back.
void QuietSoundLibraries() {
  static bool done = false;
  if (done) return;
  done = true;
  if (std::getenv("ALSOFT_LOGLEVEL")) return;
  setenv("ALSOFT_LOGLEVEL", "0", 0); // read when the library first opens a device
  // The library loads ALSA itself; loading it first reaches the same instance. It stays loaded.
  if (void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL)) {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler")))
      set(SilentAlsa);
  }
}

std::unique_ptr<Context::Impl> OpenDevice(bool forceLoopback, std::string& error) {
  auto impl = std::make_unique<Context::Impl>();
  const ALCint plain[] = {ALC_HRTF_SOFT, ALC_FALSE, 0};
  QuietSoundLibraries();
  if (!forceLoopback) {
    impl->Device = alcOpenDevice(nullptr);
    if (impl->Device) {
      impl->Ctx = alcCreateContext(impl->Device, plain);
      if (impl->Ctx) return impl;
      alcCloseDevice(impl->Device);
      impl->Device = nullptr;
    }
    static bool told = false;
    if (!told) app::LogNotice("no audio device: sound is silent");
    told = true;
  }
  // No sound device (or a test): OpenAL Soft's loopback device.
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
    error = "no audio device and no loopback device";
    return nullptr;
  }
  auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
      alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  impl->RenderSamples =
      reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!openLoopback || !impl->RenderSamples) {
    error = "loopback functions missing";
    return nullptr;
  }
  impl->Device = openLoopback(nullptr);
  if (!impl->Device) {
    error = "loopback device did not open";
    return nullptr;
  }
  const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                          ALC_STEREO_SOFT,
                          ALC_FORMAT_TYPE_SOFT,
                          ALC_SHORT_SOFT,
                          ALC_FREQUENCY,
                          kLoopbackRate,
                          ALC_HRTF_SOFT,
                          ALC_FALSE,
                          0};
  impl->Ctx = alcCreateContext(impl->Device, attrs);
  if (!impl->Ctx) {
    alcCloseDevice(impl->Device);
    impl->Device = nullptr;
    error = "loopback context did not open";
    return nullptr;
  }
  impl->Loopback = true;
  return impl;
}
} // namespace

void PrepareContext() {
  Preparation& p = Prepared();
  std::lock_guard<std::mutex> lock(p.M);
  // Does nothing while an earlier preparation is still running or its result has not been
  // collected.
  if (p.Thread.joinable() || p.Ready) return;
  QuietSoundLibraries(); // writes the environment: here, not on the new thread
  // The new thread first needs p.M inside OpenContext, so it waits until this function has stored
  // its handle in p.Thread; only then can it recognize itself there.
  p.Thread = std::thread([&p] {
    std::string error;
    std::shared_ptr<Context> c = OpenContext(error); // a failure is told by the next open
    std::lock_guard<std::mutex> lock(p.M);
    p.Ready = std::move(c);
  });
}

std::shared_ptr<Context> OpenContext(std::string& error) {
  Preparation& p = Prepared();
  std::shared_ptr<Context> prepared;
  {
    std::unique_lock<std::mutex> lock(p.M);
    // The preparing thread comes through here as well and must not join itself.
    if (p.Thread.joinable() && p.Thread.get_id() != std::this_thread::get_id()) {
      // Moved out so that only one caller joins it. The mutex is released meanwhile, because the
      // thread needs it to finish.
      std::thread t = std::move(p.Thread);
      lock.unlock();
      t.join();
      lock.lock();
    }
    prepared = std::move(p.Ready); // from here on its users hold it
  }
  std::lock_guard<std::mutex> lock(gOpenMutex);
  // The local prepared still holds a context opened ahead, so the weak pointer finds it even if
  // nobody else has asked yet.
  if (auto c = gContext.lock()) return c;
  auto impl = OpenDevice(gManualLoopback || gForceSilentSink, error);
  if (!impl) return nullptr;
  impl->Manual = gManualLoopback && impl->Loopback;
  // No Context exists yet whose destructor would close these, so a failure closes them by hand.
  if (!alcMakeContextCurrent(impl->Ctx)) {
    error = "audio context could not be made current";
    alcDestroyContext(impl->Ctx);
    alcCloseDevice(impl->Device);
    return nullptr;
  }
  // Belongs to the current context, so it can only be set after the call above.
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  std::shared_ptr<Context> c(new Context(std::move(impl)));
  gContext = c;
  return c;
}

// Affects the next opening only; a context already open keeps its mode.
void SetManualLoopback(bool on) {
  std::lock_guard<std::mutex> lock(gOpenMutex);
  gManualLoopback = on;
}

void SetForceSilentSink(bool on) {
  std::lock_guard<std::mutex> lock(gOpenMutex);
  gForceSilentSink = on;
}

float MillibelsToGain(int32_t millibels) {
  if (millibels <= -10000) return 0.0f;
  // 2000 hundredths of a decibel are a factor of ten: -2000 gives 0.1 and -600 about 0.5. At the
  // -10000 cut-off above the formula would still give 0.00001.
  return float(std::pow(10.0, double(millibels) / 2000.0));
}

// ---------------------------------------------------------------- buffers

Buffer::~Buffer() {
  // The id is 0 when none could be generated. context_ is released only after this body, so the
  // context still exists here.
  if (id_) alDeleteBuffers(1, &id_);
}

std::shared_ptr<Buffer> Buffer::FromSamples(const std::shared_ptr<Context>& context,
                                            const std::vector<int16_t>& samples, int rate,
                                            std::string& error) {
  if (!context) {
    error = "no audio context";
    return nullptr;
  }
  if (rate <= 0 || rate > 384000) {
    error = "unsupported sample rate";
    return nullptr;
  }
  std::shared_ptr<Buffer> b(new Buffer());
  b->context_ = context;
  // Clears an error left by earlier calls, which the check below would otherwise take for its own.
  alGetError();
  alGenBuffers(1, &b->id_);
  if (alGetError() != AL_NO_ERROR) {
    b->id_ = 0;
    error = "no sound buffer";
    return nullptr;
  }
  // A file without frames still plays (as nothing).
  static const int16_t kSilence[1] = {0};
  const int16_t* data = samples.empty() ? kSilence : samples.data();
  size_t count = samples.empty() ? 1 : samples.size();
  alBufferData(b->id_, AL_FORMAT_MONO16, data, ALsizei(count * sizeof(int16_t)), rate);
  if (alGetError() != AL_NO_ERROR) {
    error = "sound data rejected";
    return nullptr;
  }
  // Counts the samples given, so an empty sound reports 0 frames although one silent sample was
  // uploaded.
  b->frames_ = int(samples.size());
  b->rate_ = rate;
  return b;
}

namespace {
struct SoundFile {
  SF_INFO Info{};
  SNDFILE* F = nullptr;
  ~SoundFile() {
    if (F) sf_close(F);
  }
  bool Open(const std::string& path, std::string& error) {
    F = sf_open(path.c_str(), SFM_READ, &Info);
    if (!F) {
      error = sf_strerror(nullptr);
      return false;
    }
    if (Info.channels <= 0 || Info.channels > 64 || Info.samplerate <= 0 ||
        Info.samplerate > 384000 || Info.frames < 0) {
      error = "unsupported sound format";
      return false;
    }
    return true;
  }
  uint64_t DecodedBytes() const {
    return uint64_t(Info.frames) * uint64_t(Info.channels) * sizeof(int16_t);
  }
};

std::string TooBig(uint64_t bytes) {
  return "sound too big: " + std::to_string(bytes) + " bytes decoded, more than " +
         std::to_string(kMaxSoundBytes);
}
} // namespace

bool Buffer::Measure(const std::string& path, uint64_t& decodedBytes, uint64_t& keptBytes,
                     std::string& error) {
  SoundFile f;
  if (!f.Open(path, error)) return false;
  decodedBytes = f.DecodedBytes();
  keptBytes = uint64_t(f.Info.frames) * sizeof(int16_t);
  return true;
}

bool Buffer::Decode(const std::string& path, std::vector<int16_t>& mono, int& rate, int& channels,
                    std::string& error) {
  mono.clear();
  SoundFile f;
  if (!f.Open(path, error)) return false;
  const SF_INFO& info = f.Info;
  // Refused by what its header claims, before anything is decoded.
  if (f.DecodedBytes() > kMaxSoundBytes) {
    error = TooBig(f.DecodedBytes());
    return false;
  }
  // Mono: positional sources need it, and a stereo file then sounds from its place too.
  mono.reserve(size_t(info.frames));
  std::vector<float> chunk(size_t(4096) * size_t(info.channels));
  for (;;) {
    sf_count_t got = sf_readf_float(f.F, chunk.data(), 4096);
    if (got <= 0) break;
    for (sf_count_t i = 0; i < got; ++i) {
      float sum = 0;
      for (int c = 0; c < info.channels; ++c) sum += chunk[size_t(i) * size_t(info.channels) + c];
      float v = sum / float(info.channels);
      if (!(v == v)) v = 0; // NaN in a float file
      v = std::clamp(v, -1.0f, 1.0f);
      mono.push_back(int16_t(std::lround(v * 32767.0f)));
    }
    // A header that understates its frames is held to the same limit.
    uint64_t decoded = uint64_t(mono.size()) * uint64_t(info.channels) * sizeof(int16_t);
    if (decoded > kMaxSoundBytes) {
      error = TooBig(decoded);
      return false;
    }
  }
  rate = info.samplerate;
  channels = info.channels;
  return true;
}

std::shared_ptr<Buffer> Buffer::Load(const std::shared_ptr<Context>& context,
                                     const std::string& path, std::string& error) {
  std::vector<int16_t> mono;
  int rate = 0, channels = 1;
  if (!Decode(path, mono, rate, channels, error)) return nullptr;
  auto b = FromSamples(context, mono, rate, error);
  if (b) b->sourceChannels_ = channels;
  return b;
}

// ---------------------------------------------------------------- paths

Path::Path(std::shared_ptr<Context> context, PathKind kind)
    : context_(std::move(context)), kind_(kind) {}

Path::~Path() {
  Stop();
}

// The buffer is detached and the source deleted before Buf is released, since OpenAL refuses to
// delete a buffer still attached to a source. The caller removes the entry from voices_.
void Path::Delete(Voice& v) {
  alSourceStop(v.Source);
  alSourcei(v.Source, AL_BUFFER, 0);
  alDeleteSources(1, &v.Source);
  v.Source = 0;
  v.Buf.reset();
}

void Path::Reap() {
  // A source stops only while the device mixes: with no mix since the last look at them all,
  // the voices seen playing then still play, and only the ones started since are asked.
  const uint64_t stamp = context_->MixStamp();
  const bool all = stamp == 0 || stamp != reaped_;
  for (auto it = voices_.begin(); it != voices_.end();) {
    if (!all && it->Playing) {
      ++it;
      continue;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(it->Source, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED) {
      Delete(*it);
      it = voices_.erase(it);
    } else {
      it->Playing = true;
      ++it;
    }
  }
  reaped_ = stamp;
}

void Path::Apply(uint32_t s) {
  alSourcef(s, AL_GAIN, gain_);
  alSourcef(s, AL_PITCH, pitch_);
  if (kind_ == PathKind::Positional) {
    alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
    alSource3f(s, AL_POSITION, x_, y_, -z_);
    // With the context's distance model the gain is 1 / distance beyond one unit: a quarter at
    // distance 4, and full at 1 or nearer.
    alSourcef(s, AL_REFERENCE_DISTANCE, 1.0f);
    alSourcef(s, AL_ROLLOFF_FACTOR, 1.0f);
    alSourcef(s, AL_MAX_DISTANCE, 1e9f);
  } else {
    // Beside the listener, on a unit circle in front of it.
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
    // A pan of 0.6 gives x 0.6 and z -0.8; 0 is straight ahead. The distance stays 1, so only the
    // direction changes.
    alSource3f(s, AL_POSITION, pan_, 0.0f, -std::sqrt(std::max(0.0f, 1.0f - pan_ * pan_)));
  }
}

// Every voice of a path already has the path's values (Apply gives them to a new one), so a
// value set again unchanged is not sent to each of them: a path playing a burst of shots holds
// dozens of voices, and every shot sets its path's values.
void Path::SetGain(float gain) {
  gain = std::max(0.0f, gain);
  if (gain == gain_) return;
  gain_ = gain;
  for (Voice& v : voices_) alSourcef(v.Source, AL_GAIN, gain_);
}

void Path::SetPitch(float pitch) {
  pitch = std::clamp(pitch, 0.01f, 10.0f);
  if (pitch == pitch_) return;
  pitch_ = pitch;
  for (Voice& v : voices_) alSourcef(v.Source, AL_PITCH, pitch_);
}

void Path::SetPosition(float x, float y, float z) {
  if (x == x_ && y == y_ && z == z_) return;
  x_ = x;
  y_ = y;
  z_ = z;
  // The position of other kinds is remembered but not sent, as it would overwrite the one that
  // makes the pan.
  if (kind_ != PathKind::Positional) return;
  for (Voice& v : voices_) alSource3f(v.Source, AL_POSITION, x_, y_, -z_);
}

void Path::SetPan(float pan) {
  pan = std::clamp(pan, -1.0f, 1.0f);
  if (pan == pan_) return;
  pan_ = pan;
  if (kind_ == PathKind::Positional) return;
  for (Voice& v : voices_) Apply(v.Source);
}

bool Path::Play(const std::shared_ptr<Buffer>& buffer, int32_t repeats) {
  if (!buffer) return false;
  Reap();
  ALuint s = 0;
  if (int(voices_.size()) >= kMaxVoicesPerPath) {
    // The oldest sound makes room, and its source, stopped and emptied, plays the new one: it
    // already holds the path's values, as every change of them goes to all voices.
    s = voices_.front().Source;
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, 0);
    alSourcei(s, AL_LOOPING, AL_FALSE);
    voices_.erase(voices_.begin());
    alGetError();
  } else {
    alGetError();
    alGenSources(1, &s);
    while (alGetError() != AL_NO_ERROR) {
      // Out of sources: the oldest sound on this path makes room.
      if (voices_.empty()) return false;
      Delete(voices_.front());
      voices_.erase(voices_.begin());
      alGenSources(1, &s);
    }
    Apply(s);
  }
  ALuint id = buffer->Id();
  if (repeats < 0 || repeats >= kMaxQueuedRepeats) {
    alSourcei(s, AL_BUFFER, ALint(id));
    alSourcei(s, AL_LOOPING, AL_TRUE);
  } else {
    for (int32_t i = 0; i <= repeats; ++i) alSourceQueueBuffers(s, 1, &id);
  }
  alSourcePlay(s);
  if (alGetError() != AL_NO_ERROR) {
    alSourcei(s, AL_BUFFER, 0);
    alDeleteSources(1, &s);
    return false;
  }
  voices_.push_back({s, buffer});
  return true;
}

void Path::Stop() {
  for (Voice& v : voices_) Delete(v);
  voices_.clear();
}

// The pointer is only compared, never followed. Null matches nothing, as Play accepts no null
// buffer.
void Path::StopBuffer(const Buffer* buffer) {
  for (auto it = voices_.begin(); it != voices_.end();) {
    if (it->Buf.get() == buffer) {
      Delete(*it);
      it = voices_.erase(it);
    } else {
      ++it;
    }
  }
}

bool Path::IsPlaying(const Buffer* buffer) {
  // Without this a finished voice would still count as playing. Looping ones do not stop by
  // themselves and so remain.
  Reap();
  for (const Voice& v : voices_)
    if (v.Buf.get() == buffer) return true;
  return false;
}

int Path::LiveSources() {
  Reap();
  return int(voices_.size());
}

} // namespace audio
