// The map's "{?SCRIPT" sections through the engine: read, compiled with every host routine,
// main blocks run, and a few frames of RUN calls, then the scene cleared.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Vessa3DScripts.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  static TVessa3D_Engine& engine = FuzzEngine();
  std::string text = "{?SCRIPT\r\nF\r\nlevelscript\r\n" +
                     std::string(reinterpret_cast<const char*>(data), size) + "\r\n\r\nEND}\r\n";
  engine.ScriptList->ReadScriptSection(text);
  for (auto& s : engine.ScriptList->Scripts) s->PSScript->StepLimit = 20000;
  engine.ScriptList->StartLevelScripts();
  for (int frame = 0; frame < 3; ++frame) {
    for (auto& s : engine.ScriptList->Scripts) s->PSScript->StepLimit = 20000;
    engine.ScriptList->UpdateScripts(0.016f);
  }
  engine.Clear();
  engine.ScriptList->RemoveScripts(true);
  Vessa3DLogForm->Clear();
  return 0;
}
