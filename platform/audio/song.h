#pragma once
// A streamed song, decoded into a streaming OpenAL source that the audio thread refills, so it
// keeps playing while the game thread is busy (map loads, modal boxes). The sound file library
// decodes WAV, AIFF, FLAC and Ogg songs of one or two channels; FFmpeg (loaded by the first such
// open) the rest.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/audio.h"

namespace audio {

class Song : public Stream {
public:
  explicit Song(std::shared_ptr<Context> context);
  ~Song() override;
  Song(const Song&) = delete;
  Song& operator=(const Song&) = delete;

  // path is opened as given (callers resolve it). Stands at the start, not running.
  bool Open(const std::string& path, std::string& error);
  void Close();
  bool IsOpen() const;

  void Run();  // plays from the current position; at the end it stops by itself
  void Stop(); // stops and keeps the position
  bool Running() const;
  bool Seek(double seconds); // exact; clamped to 0..duration
  double Position() const;   // seconds; equal to Duration at the end
  double Duration() const;   // seconds
  void SetGain(float gain);
  // Hundredths of a decibel taken off the right (balance < 0) or the left (> 0) channel.
  void SetBalance(int32_t balance);

  void Service() override;

private:
  bool OpenLocked(const std::string& path, std::string& error);
  bool OpenSource(std::string& error); // the OpenAL side, once the decoder stands
  struct Impl;
  std::shared_ptr<Context> context_;
  std::unique_ptr<Impl> impl_;
};

} // namespace audio
