#pragma once
// Video files decoded frame by frame into BGRA pixels (FFmpeg + libswscale, loaded by the first
// open).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace video {

class Decoder {
public:
  Decoder();
  ~Decoder();
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // path is opened as given (callers resolve it). False (and error) when it holds no video
  // stream that can be decoded.
  bool Open(const std::string& path, std::string& error);
  void Close();
  bool IsOpen() const;
  int Width() const;
  int Height() const;

  // Decodes the next frame into Pixels; false at the end of the stream.
  bool NextFrame();
  // Presentation time of the last decoded frame, seconds from the start of the stream.
  double FrameTime() const;
  // Back to the first frame; the next NextFrame decodes it.
  bool Rewind();
  // Width x Height pixels, top row first, 4 bytes each in the order B, G, R, A (A = 255).
  const std::vector<uint8_t>& Pixels() const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Writes a short clip of generated frames (for tests and demo data): frame i is filled by
// paint(i, bgra) with width x height BGRA pixels. codec is an FFmpeg encoder name ("mpeg4",
// "mjpeg"); false (and error) when it is not available.
bool WriteClip(const std::string& path, const std::string& codec, int width, int height, int fps,
               int frames,
               void (*paint)(int frame, int width, int height, uint8_t* bgra, void* user),
               void* user, std::string& error);

} // namespace video
