// Small files through the song and video openers: opened, a little decoded, closed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/audio/song.h"
#include "platform/video/video.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  // Opened once and kept for later inputs. Manual loopback is chosen before the context is opened;
  // if opening fails, the song half is skipped and the video half still runs.
  static std::shared_ptr<audio::Context> context = [] {
    audio::SetManualLoopback(true);
    std::string error;
    return audio::OpenContext(error);
  }();
  WriteInput("F.media", data, size);
  const std::string path = (FuzzFolder() / "F.media").string();
  std::string error;
  if (context) {
    audio::Song song(context);
    if (song.Open(path, error)) {
      song.Run();
      for (int k = 0; k < 3; ++k) song.Service();
      song.Seek(song.Duration() / 2);
      song.Service();
      song.Close();
    }
  }
  // The same file goes to the video decoder whether or not it opened as a song.
  video::Decoder video;
  if (video.Open(path, error)) {
    // The condition itself decodes, so the loop ends after three frames or at the first failure.
    for (int k = 0; k < 3 && video.NextFrame(); ++k) {
    }
    video.Rewind();
    video.NextFrame();
  }
  return 0;
}
