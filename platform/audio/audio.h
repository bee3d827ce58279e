#pragma once
// Sound output on OpenAL Soft: the one device and context of the process, sound buffers decoded
// from files, and audio paths (groups of live sources that share gain, pitch and position).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace audio {

// Something the audio thread refills (a streamed song).
class Stream {
public:
  virtual ~Stream() = default;
  virtual void Service() = 0;
};

class Context {
public:
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // True when no device opened and the loopback device stands in (a silent sink).
  bool Loopback() const { return loopback_; }
  int Frequency() const { return frequency_; }
  // Manual loopback only: services the streams and mixes frames of interleaved stereo 16-bit
  // samples into out (out must hold frames * 2 values).
  void Render(int16_t* out, int frames);
  void SetListenerPosition(float x, float y, float z);
  // Moves on whenever the loopback device may have mixed, so sources may have stopped, since it
  // was last read; 0 when that cannot be known (a real device mixes on its own, or a mix runs).
  uint64_t MixStamp() const;

  void AddStream(Stream* s);
  void RemoveStream(Stream* s); // once it returns the audio thread no longer touches s

  struct Impl;

private:
  explicit Context(std::unique_ptr<Impl> impl);
  friend std::shared_ptr<Context> OpenContext(std::string& error);
  std::unique_ptr<Impl> impl_;
  bool loopback_ = false;
  int frequency_ = 0;
};

// The shared context, opened on first use; nullptr (and error) when not even the loopback
// device opens.
std::shared_ptr<Context> OpenContext(std::string& error);
// Starts opening the shared context on a thread of its own (opening a device takes a while), so
// that it is ready when first asked for; OpenContext waits for it. Call it while no other thread
// reads the environment, as the sound libraries' settings are written there first.
void PrepareContext();
// Tests: the next context opened uses the loopback device and mixes only inside Render.
void SetManualLoopback(bool on);
// Tests: the next context opened uses the loopback device as if no device had opened (the
// silent sink, mixed in real time by the audio thread).
void SetForceSilentSink(bool on);

// Hundredths of a decibel to a linear gain; -10000 and below are silent.
float MillibelsToGain(int32_t millibels);

// Decoded size (16-bit samples, every channel) beyond which a sound file is refused unread: a
// sound effect is seconds long, and ten minutes of silence pack into a few kilobytes.
constexpr uint64_t kMaxSoundBytes = uint64_t(32) << 20;

// A decoded sound file: mono (stereo and more are downmixed at load), 16-bit.
class Buffer {
public:
  ~Buffer();
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  // path is opened as given (callers resolve it); nullptr and error on failure.
  static std::shared_ptr<Buffer> Load(const std::shared_ptr<Context>& context,
                                      const std::string& path, std::string& error);
  // Decodes a sound file to mono 16-bit samples without touching the device (the first half of
  // Load); false and error on failure.
  static bool Decode(const std::string& path, std::vector<int16_t>& samples, int& rate,
                     int& channels, std::string& error);
  // What decoding the file would take, from its header: frames x channels x 2 bytes before the
  // downmix, and the mono samples kept after it. False and error when it cannot be read.
  static bool Measure(const std::string& path, uint64_t& decodedBytes, uint64_t& keptBytes,
                      std::string& error);
  // Mono 16-bit samples already in memory (decoded files, tests, generated sounds): the upload
  // to the device.
  static std::shared_ptr<Buffer> FromSamples(const std::shared_ptr<Context>& context,
                                             const std::vector<int16_t>& samples, int rate,
                                             std::string& error);

  uint32_t Id() const { return id_; }
  int Frames() const { return frames_; }
  int Rate() const { return rate_; }
  int SourceChannels() const { return sourceChannels_; } // channels of the file before downmix
  void SetSourceChannels(int channels) { sourceChannels_ = channels; }

private:
  Buffer() = default;
  std::shared_ptr<Context> context_;
  uint32_t id_ = 0;
  int frames_ = 0, rate_ = 0, sourceChannels_ = 1;
};

enum class PathKind { Positional, Mono, Stereo };

// An audio path: every play is a new source on a shared buffer, so plays overlap; the path's
// gain, pitch and position apply to everything still sounding on it.
class Path {
public:
  Path(std::shared_ptr<Context> context, PathKind kind);
  ~Path();
  Path(const Path&) = delete;
  Path& operator=(const Path&) = delete;

  PathKind Kind() const { return kind_; }
  void SetGain(float gain);
  void SetPitch(float pitch);
  // Positional paths: world position (x, y, z), left-handed as the engine keeps it.
  void SetPosition(float x, float y, float z);
  // Mono and stereo paths: -1 (left) to 1 (right).
  void SetPan(float pan);
  // repeats: extra plays after the first, -1 forever. False when no source could be made.
  bool Play(const std::shared_ptr<Buffer>& buffer, int32_t repeats);
  void Stop();
  void StopBuffer(const Buffer* buffer);
  bool IsPlaying(const Buffer* buffer);
  int LiveSources();

private:
  struct Voice {
    uint32_t Source = 0;
    std::shared_ptr<Buffer> Buf;
    bool Playing = false; // seen playing at the mix stamp of the last look at every voice
  };
  void Reap();
  void Apply(uint32_t source);
  void Delete(Voice& v);

  std::shared_ptr<Context> context_;
  PathKind kind_;
  float gain_ = 1, pitch_ = 1, x_ = 0, y_ = 0, z_ = 0, pan_ = 0;
  std::vector<Voice> voices_;
  uint64_t reaped_ = 0; // the mix stamp of the last look at every voice
};

} // namespace audio
