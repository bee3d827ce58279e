// Developer tool: checks a script file against a headless engine. Compiles it as a main
// script, runs its main block, then calls RUN with 1/60 s per frame until it stops or FRAMES
// frames have passed, and prints the log.
//   tarn-script FILE [FRAMES]     (--help for more)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "engine/Vessa3DEngine.h"
#include "engine/Vessa3DLog.h"
#include "engine/Vessa3DScripts.h"
#include "platform/app/app.h"
#include "platform/app/msgbox.h"
#include "platform/gfx/null_device.h"
#include "platform/rtl/strconv.h"

namespace {
constexpr int32_t kDefaultFrames = 600;

void Usage(FILE* to, const char* self) {
  std::fprintf(to,
               "usage: %s FILE [FRAMES]\n"
               "Compiles FILE as a map's main script on a headless engine, runs its main block,\n"
               "then calls RUN every 1/60 s until it stops or FRAMES frames (default %d) have\n"
               "passed, and prints the log. Exit code 0: it compiled and did not fail.\n",
               self, int(kDefaultFrames));
}
} // namespace

int main(int argc, char** argv) {
  for (int a = 1; a < argc; ++a) {
    std::string arg = argv[a];
    if (arg == "--help" || arg == "-h") {
      Usage(stdout, argv[0]);
      return 0;
    }
  }
  if (argc < 2 || argc > 3) {
    Usage(stderr, argv[0]);
    return 2;
  }
  int32_t frames = kDefaultFrames;
  if (argc == 3 && (!rtl::TryStrToInt(argv[2], frames) || frames < 0)) {
    std::fprintf(stderr, "%s: FRAMES must be a number of frames, not \"%s\"\n", argv[0], argv[2]);
    return 2;
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(argv[1], ec)) {
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1],
                 std::filesystem::exists(argv[1], ec) ? "not a file" : "no such file");
    return 2;
  }
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  app::SetMessageBoxSink([](const app::MessageBoxRequest& r) {
    std::fprintf(stderr, "%s\n", r.Text.c_str());
    return app::MsgResult::Ok;
  });
  TDravoScreen::SetDeviceFactory([](TDravoScreen& s) {
    gfx::PresentParams p;
    p.Width = s.Width;
    p.Height = s.Height;
    auto dev = std::make_unique<gfx::NullDevice>(p);
    dev->Record = false; // a long-running script must not fill memory with the call list
    return dev;
  });

  // The log window copies every line to standard error; the log is printed once, at the end.
  int savedErr = dup(2);
  int devNull = open("/dev/null", O_WRONLY);
  if (devNull >= 0) dup2(devNull, 2);

  std::filesystem::path file = std::filesystem::absolute(argv[1]);
  auto form = std::make_unique<app::Form>(nullptr, "tarn-script", 640, 480);
  auto logForm = std::make_unique<TVessa3DLogForm>(nullptr);
  Vessa3DLogForm = logForm.get();
  auto engine = std::make_unique<TVessa3D_Engine>(form.get(), file.parent_path().string());
  Engine = engine.get();

  TVessa3D_ScriptList& list = *engine->ScriptList;
  std::string name = file.filename().string();
  TVessa3D_Script* s = list.Scripts[list.AddScript(name)].get();
  int32_t id = s->ID;
  bool ok = s->LoadFromFile(name, true);
  int32_t frame = 0;
  for (; ok && frame < frames && !app::App().Terminated(); ++frame) {
    int32_t i = list.IndexOfID(id);
    if (i < 0 || list.Scripts[i]->State != ssRunning || !list.Scripts[i]->HasRun) break;
    list.UpdateScripts(1.0f / 60.0f);
  }
  int32_t i = list.IndexOfID(id);
  TVessa3D_Script* last = i < 0 ? nullptr : list.Scripts[i].get();
  // A failed main block or RUN: the script compiled, and its error has a position.
  bool runtimeError = last && last->State == ssFailed;
  bool failed = !ok || !last || runtimeError;

  if (savedErr >= 0) dup2(savedErr, 2);
  for (const std::string& line : logForm->Memo1) std::printf("%s\n", line.c_str());
  std::printf("%d frame(s)\n", frame);
  // The engine's error lines do not say which file; a checker's output must.
  const std::string errorTag = "LOG> Error in script: ";
  for (const std::string& line : logForm->Memo1)
    if (line.rfind(errorTag, 0) == 0)
      std::fprintf(stderr, "%s: %s\n", argv[1], line.substr(errorTag.size()).c_str());
  if (runtimeError) {
    std::string error = last->PSScript->LastError(); // "[Runtime error] (line:col): text"
    const std::string tag = "[Runtime error] ";
    if (error.rfind(tag, 0) == 0) error.erase(0, tag.size());
    std::fprintf(stderr, "%s: run-time error %s\n", argv[1], error.c_str());
  } else if (!ok) {
    std::fprintf(stderr, "%s: the script did not compile\n", argv[1]);
  }
  list.RemoveScripts(true);
  engine.reset();
  Engine = nullptr;
  Vessa3DLogForm = nullptr;
  return failed ? 1 : 0;
}
