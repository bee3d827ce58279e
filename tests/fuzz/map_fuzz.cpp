// Whole map files through the engine's loader on the null device, with a clear after each.
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TVessa3D_Engine* engine = [] {
    TVessa3D_Engine* e = &FuzzEngine();
    e->RunScriptsOnLoad = true; // level scripts may load maps and scripts
    // Meshes the inputs may name.
    const char mesh[] = "distance=0\r\n{?MESH\r\nvector=(0,0,0);(100000,0,0);(0,100000,0);\r\n"
                        "vertex=V0(0,0);V1(0,0);V2(0,0);\r\nEND}\r\n";
    WriteInput("Meshes/A.mesh", reinterpret_cast<const uint8_t*>(mesh), sizeof mesh - 1);
    return e;
  }();
  WriteInput("Maps/F.map", data, size);
  engine->LoadMap("Maps\\F.map");
  engine->Clear();
  Vessa3DLogForm->Clear(); // keep memory flat over a long run
  return 0;
}
