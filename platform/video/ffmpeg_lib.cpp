/*
 * Opens the five FFmpeg libraries and looks up each listed function once, keeping the table or the
 * first error in a function-local static. Threads that arrive during that first call wait for it
 * to finish. A failure is final: later calls return the same error without trying again.
 */
#include "platform/video/ffmpeg_lib.h"

#include <dlfcn.h>

namespace ff {

namespace {

// The versions the platform was built against.
const char* const kSonames[LibraryCount] = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
    "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
    "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
};

struct State {
  bool Ok = false;
  std::string Error;
  Functions F;
};

const State& Instance() {
  // The libraries stay loaded until the process ends.
  static const State state = [] {
    State s;
    void* lib[LibraryCount] = {};
    for (int i = 0; i < LibraryCount; ++i) {
      lib[i] = dlopen(kSonames[i], RTLD_LAZY | RTLD_LOCAL);
      if (!lib[i]) {
        // Read once, since dlerror clears its message when called; it may be null, hence the
        // fallback to the file name.
        const char* why = dlerror();
        s.Error = std::string("FFmpeg is not available: ") + (why ? why : kSonames[i]);
        return s;
      }
    }
#define TARN_FF_RESOLVE(l, name)                                                                   \
  s.F.name = reinterpret_cast<decltype(s.F.name)>(dlsym(lib[l], #name));                           \
  if (!s.F.name) {                                                                                 \
    s.Error = std::string("FFmpeg lacks ") + #name;                                                \
    return s;                                                                                      \
  }
    TARN_FF_FUNCTIONS(TARN_FF_RESOLVE)
#undef TARN_FF_RESOLVE
    s.Ok = true;
    return s;
  }();
  return state;
}

} // namespace

bool Load(std::string& error) {
  const State& s = Instance();
  // On success the caller's string keeps its old content.
  if (!s.Ok) error = s.Error;
  return s.Ok;
}

const Functions& Get() {
  return Instance().F;
}

} // namespace ff
